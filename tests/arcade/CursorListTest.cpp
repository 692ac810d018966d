#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/CursorList.h"

namespace {

struct Record {
    Record* next;
    Record* prev;
    int value = 0;
};

// A record whose destructor is counted, and a type derived from a listed type that links
// through a second pair of its own, as the game objects do.
int destroyed = 0;
struct Counted {
    Counted* next;
    Counted* prev;
    int value = 0;
    ~Counted() { ++destroyed; }
};
struct Derived : Counted {
    Derived* ownNext;
    Derived* ownPrev;
    int extra = 7;
};
// An element holding a list of its own type, as a game object holds its children.
struct Node {
    Node* next;
    Node* prev;
    CursorList<Node> children;
};

// A record whose allocation always fails.
struct Unallocatable {
    Unallocatable* next;
    Unallocatable* prev;
    static void* operator new(std::size_t, const std::nothrow_t&) noexcept { return nullptr; }
    static void operator delete(void*) noexcept {}
};

using Records = CursorList<Record>;

void Append(Records& list, std::initializer_list<int> values) {
    for (int v : values) {
        ASSERT_TRUE(list.AddTail());
        list.current->value = v;
    }
}

// Values front to back, checked against the walk back to front through the prev links and
// the head's invariants.
std::vector<int> Contents(const Records& list) {
    std::vector<int> forward;
    std::vector<int> backward;
    for (const Record* r = list.first; r != nullptr; r = r->next) {
        forward.push_back(r->value);
        EXPECT_LE(forward.size(), 1000u) << "loop in the chain";
        if (forward.size() > 1000) {
            break;
        }
    }
    for (const Record* r = list.last; r != nullptr && backward.size() <= 1000; r = r->prev) {
        backward.insert(backward.begin(), r->value);
    }
    EXPECT_EQ(forward, backward);
    const bool empty = list.current == nullptr;
    EXPECT_EQ(empty, list.first == nullptr);
    EXPECT_EQ(empty, list.last == nullptr);
    if (!empty) {
        EXPECT_EQ(list.first->prev, nullptr);
        EXPECT_EQ(list.last->next, nullptr);
        bool member = false;
        for (const Record* r = list.first; r != nullptr; r = r->next) {
            member = member || r == list.current;
        }
        EXPECT_TRUE(member) << "cursor off the list";
    }
    EXPECT_EQ(list.count, static_cast<int>(forward.size()));
    return forward;
}

// The walk idiom of the game: visit current while GoNext says there is more.
std::vector<int> Walk(Records& list) {
    std::vector<int> seen;
    if (list.GoHead()) {
        do {
            seen.push_back(list.current->value);
        } while (list.GoNext() && seen.size() < 1000);
    }
    return seen;
}

TEST(CursorList, EmptyHeadIsAllZeroAndRefusesEveryMove) {
    Records list;
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(list.GoHead());
    EXPECT_FALSE(list.GoNext());
    EXPECT_FALSE(list.RemoveCurrent());
    EXPECT_FALSE(list.DeleteCurrent());
    list.Clear();
    EXPECT_TRUE(Contents(list).empty());
}

TEST(CursorList, AddTailAppendsAndMovesTheCursorToTheNewLast) {
    Records list;
    ASSERT_TRUE(list.AddTail());
    EXPECT_EQ(list.current, list.first);
    EXPECT_EQ(list.current, list.last);
    EXPECT_EQ(list.current->value, 0) << "new elements carry their type's defaults";
    list.current->value = 1;
    Append(list, {2, 3});
    EXPECT_EQ(list.current, list.last);
    EXPECT_EQ(list.current->value, 3);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3}));
}

TEST(CursorList, WalkVisitsInOrderAndEndsOnTheFirst) {
    Records list;
    Append(list, {1, 2, 3});
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.current, list.first);

    Records single;
    Append(single, {9});
    EXPECT_FALSE(single.GoNext());
    EXPECT_EQ(single.current, single.first);
}

TEST(CursorList, InsertBeforeCurrent) {
    Records list;
    ASSERT_TRUE(list.InsertBeforeCurrent());
    list.current->value = 5;
    EXPECT_EQ(Contents(list), (std::vector<int>{5}));

    // With the cursor on the first element the new one goes in front.
    ASSERT_TRUE(list.InsertBeforeCurrent());
    list.current->value = 4;
    EXPECT_EQ(list.current, list.first);
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 5}));

    // In the middle and in front of the last.
    Append(list, {7});
    ASSERT_TRUE(list.InsertBeforeCurrent());
    list.current->value = 6;
    EXPECT_EQ(list.current->next, list.last);
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 5, 6, 7}));
}

// Where the cursor lands after removing the element under it, from each position.
TEST(CursorList, RemovalMovesTheCursorOnThenBackFromTheEnd) {
    struct Case {
        int removeAt;
        std::vector<int> left;
        int cursorAfter;
    };
    const Case cases[] = {
        {0, {2, 3}, 2},  // the first: the cursor goes to the new first
        {1, {1, 3}, 3},  // the middle: to the element that followed
        {2, {1, 2}, 2},  // the last: to the new last, not to the first
    };
    for (const Case& c : cases) {
        for (bool destroy : {false, true}) {
            SCOPED_TRACE("remove at " + std::to_string(c.removeAt) + (destroy ? " delete" : ""));
            Records list;
            Append(list, {1, 2, 3});
            list.GoHead();
            for (int i = 0; i < c.removeAt; ++i) {
                list.GoNext();
            }
            EXPECT_TRUE(destroy ? list.DeleteCurrent() : list.RemoveCurrent());
            EXPECT_EQ(Contents(list), c.left);
            EXPECT_EQ(list.current->value, c.cursorAfter);
        }
    }
}

TEST(CursorList, DeleteThenGoNextStepsPastTheFollower) {
    Records list;
    Append(list, {1, 2, 3, 4});
    list.GoHead();
    list.GoNext();  // on 2
    list.DeleteCurrent();
    EXPECT_EQ(list.current->value, 3);
    EXPECT_TRUE(list.GoNext());
    EXPECT_EQ(list.current->value, 4);
}

TEST(CursorList, DrainingRemovesEverythingAndEmptiesTheHead) {
    Records list;
    Append(list, {1, 2, 3, 4, 5});
    list.GoHead();
    list.GoNext();
    list.GoNext();
    int calls = 0;
    while (list.DeleteCurrent()) {
        ++calls;
        ASSERT_LE(calls, 5);
        Contents(list);
    }
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
}

// Removing elements during the walk, as the game's update passes do: every element is seen
// once, and the list keeps its shape.
TEST(CursorList, RemovingWhileWalking) {
    Records list;
    Append(list, {1, 2, 3, 4, 5, 6});
    std::vector<int> seen;
    bool more = list.GoHead();
    while (more) {
        const int v = list.current->value;
        seen.push_back(v);
        if (v % 2 == 0) {
            const bool wasLast = list.current == list.last;
            list.DeleteCurrent();
            // The cursor already stands on the follower; after the last it stands on the new
            // last, which has been seen.
            more = !wasLast && list.current != nullptr;
        } else {
            more = list.GoNext();
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 5}));
}

// The safe walk: every element is visited once while every second one is deleted, and the
// cursor ends on the first.
TEST(CursorList, TheSafeWalkVisitsEachOnceWhileDeleting) {
    Records list;
    Append(list, {1, 2, 3, 4, 5, 6, 7});
    std::vector<int> seen;
    list.WalkDeleting([&](Record& r) {
        seen.push_back(r.value);
        return r.value % 2 != 0;
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(list.current, list.first);
    list.WalkDeleting([](Record&) { return false; });
    EXPECT_EQ(Contents(list), std::vector<int>{});
    list.WalkDeleting([](Record&) { return false; });  // an empty list: nothing to do
}

// A destructor may still walk on from where its element stood: the links are left as they
// were until it has run.
struct Watcher {
    Watcher* next;
    Watcher* prev;
    int value = 0;
    static inline int nextSeen = 0;
    ~Watcher() { nextSeen = next != nullptr ? next->value : -1; }
};

TEST(CursorList, TheDestructorSeesTheElementsOwnLinks) {
    CursorList<Watcher> list;
    for (int v : {1, 2, 3}) {
        list.AddTail();
        list.current->value = v;
    }
    list.GoHead();
    list.GoNext();
    Watcher::nextSeen = 0;
    list.DeleteCurrent();
    EXPECT_EQ(Watcher::nextSeen, 3);
    EXPECT_EQ(list.current->value, 3);
}

// A non-owning list links elements of a fixed pool: taking them out, clearing or destroying
// the list frees nothing (ASan would see a stack element deleted), and an element comes back
// unlinked, ready to be linked again.
TEST(CursorList, ANonOwningListOnlyLinks) {
    Record pool[4] = {};
    for (int i = 0; i < 4; ++i) {
        pool[i].value = i;
    }
    {
        CursorList<Record, nullptr, nullptr, ListOwnership::kLinksOnly> list;
        list.AddTail(pool[0]);
        list.AddTail(pool[1]);
        list.GoHead();
        list.InsertBeforeCurrent(pool[2]);
        EXPECT_EQ(list.first, &pool[2]);
        EXPECT_EQ(list.count, 3);
        list.GoHead();
        list.GoNext();
        ASSERT_EQ(list.current, &pool[0]);
        EXPECT_TRUE(list.DeleteCurrent());
        EXPECT_EQ(pool[0].next, nullptr);
        EXPECT_EQ(pool[0].prev, nullptr);
        EXPECT_EQ(list.current, &pool[1]);
        list.AddTail(pool[0]);
        list.AddTail(pool[3]);
        list.WalkDeleting([](Record& r) { return r.value != 0; });
        EXPECT_EQ(list.count, 3);
        list.Clear();
        EXPECT_TRUE(list.Empty());
        list.AddTail(pool[1]);
    }
    EXPECT_EQ(pool[1].value, 1) << "the list's end left the element alone";
    EXPECT_EQ(pool[1].next, nullptr);
}

TEST(CursorList, DestructorsRunOnDeleteClearAndListEnd) {
    destroyed = 0;
    {
        CursorList<Counted> list;
        for (int i = 0; i < 4; ++i) {
            list.AddTail();
        }
        list.DeleteCurrent();
        EXPECT_EQ(destroyed, 1);
        list.Clear();
        EXPECT_EQ(destroyed, 4);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.current, nullptr);
        list.AddTail();
        list.AddTail();
    }
    EXPECT_EQ(destroyed, 6);
}

TEST(CursorList, DerivedTypesLinkThroughTheirOwnPair) {
    destroyed = 0;
    {
        CursorList<Derived, &Derived::ownNext, &Derived::ownPrev> list;
        list.AddTail();
        Derived* a = list.current;
        list.AddTail();
        Derived* b = list.current;
        EXPECT_EQ(a->ownNext, b);
        EXPECT_EQ(b->ownPrev, a);
        EXPECT_EQ(b->extra, 7);
        // The base pair is free for a list of the base type.
        EXPECT_EQ(a->next, nullptr);
        EXPECT_EQ(b->prev, nullptr);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(CursorList, ElementsOwnListsOfTheirOwnType) {
    CursorList<Node> roots;
    roots.AddTail();
    roots.current->children.AddTail();
    roots.current->children.current->children.AddTail();
    EXPECT_EQ(roots.current->children.count, 1);
    // Leak checking in the sanitized build shows the nested lists are freed.
}

TEST(CursorListDeathTest, OutOfMemoryEndsTheProgramWithCodeOne) {
    EXPECT_EXIT(
        {
            CursorList<Unallocatable> list;
            list.AddTail();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            CursorList<Unallocatable> list;
            list.InsertBeforeCurrent();
        },
        testing::ExitedWithCode(1), "");
}

TEST(CursorList, TakeChainMovesWithoutCopying) {
    Records stage;
    Append(stage, {1, 2});
    Record* firstMoved = stage.first;
    Records global;
    global.TakeChain(stage);
    EXPECT_EQ(global.first, firstMoved);
    EXPECT_EQ(Contents(global), (std::vector<int>{1, 2}));
    EXPECT_EQ(stage.current, nullptr);
    EXPECT_EQ(Contents(stage), std::vector<int>{});

    // Into a list that still holds elements: appended, nothing lost.
    Append(stage, {3, 4});
    global.GoHead();
    global.TakeChain(stage);
    EXPECT_EQ(Contents(global), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(global.current->value, 1);
    global.TakeChain(stage);  // empty source: nothing changes
    EXPECT_EQ(Contents(global), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
