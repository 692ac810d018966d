#pragma once
// The game's one list type: an intrusive doubly linked list whose head also holds a cursor,
// the current element. Lists are walked through the cursor (GoHead, then GoNext until it
// returns false), grown at the tail or in front of the cursor, and shrunk at the cursor.
//
// Every element type brings its own link pair {next, prev} of pointers to its own type, null
// at the ends. Plain records name them `next` and `prev` (the defaults below); a type derived
// from another listed type declares a second pair of its own and names it:
//
//     CursorList<Alien, &Alien::alienNext, &Alien::alienPrev> aliens;
//
// With the default pair the element type may still be incomplete where the list is declared
// (a GameObject holds the list of the ChainLinks derived from it); it must be complete
// wherever the list's operations are used.
//
// Ownership is the list's policy. An owning list (the default) allocates its elements one
// by one in AddTail and InsertBeforeCurrent, and deleting an element, clearing or destroying
// the list destroys and frees them; running out of memory while adding ends the program at
// once with exit code 1. A non-owning list (ListOwnership::kLinksOnly) links elements that
// live elsewhere (a fixed pool): it adds the element it is given, and removing, clearing or
// destroying the list only unlinks.
//
// An element taken out keeps its own next and prev until its destructor has run, so a
// destructor may still walk on from where the element stood. Destructors that walk other
// lists need those lists alive: global lists are emptied by the shutdown sequence in a fixed
// order, not left to static destruction.
//
// Invariants: current, first and last are all null (empty list) or all non-null; first's
// prev and last's next are null; the cursor always points at a member. count is kept up to
// date by the operations but nothing in the game decides on it.
//
// One game thread uses the lists; nothing is locked.
#include <cstdint>
#include <new>
#include <type_traits>

// Ends the program with exit code 1: an element could not be allocated.
[[noreturn]] void CursorListOutOfMemory();

enum class ListOwnership { kOwning, kLinksOnly };

template <typename T, auto Next = nullptr, auto Prev = nullptr,
          ListOwnership Ownership = ListOwnership::kOwning>
struct CursorList {
    static constexpr bool kOwning = Ownership == ListOwnership::kOwning;

    T* current = nullptr;  // the cursor; null exactly when the list is empty
    T* first = nullptr;
    T* last = nullptr;
    std::int32_t count = 0;  // elements added minus removed through this head

    CursorList() = default;
    CursorList(const CursorList&) = delete;
    CursorList& operator=(const CursorList&) = delete;
    ~CursorList() { Clear(); }

    bool Empty() const { return current == nullptr; }

    // Creates an element with its type's defaults, appends it and makes it current.
    bool AddTail() requires kOwning { return Append(Create()); }
    // Appends an element that lives elsewhere and makes it current (non-owning lists).
    bool AddTail(T& element) requires(!kOwning) { return Append(&element); }

    // Creates an element, links it in front of the cursor and makes it current. With the
    // cursor on the first element (where every complete walk leaves it) the new element
    // becomes the first.
    bool InsertBeforeCurrent() requires kOwning { return LinkBeforeCurrent(Create()); }
    // Links an element that lives elsewhere in front of the cursor (non-owning lists).
    bool InsertBeforeCurrent(T& element) requires(!kOwning) { return LinkBeforeCurrent(&element); }

    // Cursor to the first element; false on an empty list.
    bool GoHead() {
        if (current == nullptr) {
            return false;
        }
        current = first;
        return true;
    }

    // Cursor to the next element and true; on the last element the cursor wraps to the
    // first and the result is false, so a walk ends with the cursor on the first element.
    bool GoNext() {
        if (current == nullptr) {
            return false;
        }
        if (NextOf(current) != nullptr) {
            current = NextOf(current);
            return true;
        }
        current = first;
        return false;
    }

    // Unlinks the current element and frees it without any teardown of its own, for plain
    // records whose destruction has nothing to do (the compiler holds callers to that; a
    // non-owning list only unlinks). The cursor moves to the element that followed, or to
    // the new last element when the last one went. False on an empty list.
    bool RemoveCurrent() {
        static_assert(!kOwning || std::is_trivially_destructible_v<T>,
                      "RemoveCurrent frees without teardown; use DeleteCurrent for this type");
        return DeleteCurrent();
    }

    // Unlinks the current element, then (owning lists) destroys and frees it; the cursor
    // moves as in RemoveCurrent. False on an empty list. Draining a list is calling this
    // until false.
    bool DeleteCurrent() {
        T* element = Unlink();
        if (element == nullptr) {
            return false;
        }
        if constexpr (kOwning) {
            // The element's own links still name its old neighbours while its destructor runs.
            delete element;
        } else {
            NextOf(element) = nullptr;
            PrevOf(element) = nullptr;
        }
        return true;
    }

    // Deletes (or, non-owning, unlinks) every element, from the front.
    void Clear() {
        if (current == nullptr) {
            return;
        }
        current = first;
        while (current != nullptr) {
            DeleteCurrent();
        }
    }

    // The safe walk: visits every element once, front to back, taking the next element
    // before each visit. An element for which visit returns false is deleted (unlinked, for a
    // non-owning list) and the walk goes on with the element that followed it. visit may use
    // the cursor but must not remove any other element. The cursor ends on the first element.
    template <typename Visit>
    void WalkDeleting(Visit&& visit) {
        for (T* element = first; element != nullptr;) {
            T* following = NextOf(element);
            if (!visit(*element)) {
                current = element;
                DeleteCurrent();
            }
            element = following;
        }
        current = first;
    }

    // Moves source's whole chain to this list and leaves source empty: with this list empty
    // its current, first and last become source's; otherwise the chain is appended behind
    // the last element and the cursor stays where it was. No element is copied or freed.
    void TakeChain(CursorList& source) {
        if (source.current == nullptr) {
            return;
        }
        if (current == nullptr) {
            current = source.current;
            first = source.first;
            last = source.last;
        } else {
            NextOf(last) = source.first;
            PrevOf(source.first) = last;
            last = source.last;
        }
        count += source.count;
        source.current = source.first = source.last = nullptr;
        source.count = 0;
    }

private:
    // The element's link pair: the named members, or next and prev by default.
    static T*& NextOf(T* element) {
        if constexpr (std::is_null_pointer_v<decltype(Next)>) {
            return element->next;
        } else {
            return element->*Next;
        }
    }
    static T*& PrevOf(T* element) {
        if constexpr (std::is_null_pointer_v<decltype(Prev)>) {
            return element->prev;
        } else {
            return element->*Prev;
        }
    }

    static T* Create() {
        T* element = new (std::nothrow) T();
        if (element == nullptr) {
            CursorListOutOfMemory();
        }
        return element;
    }

    bool Append(T* element) {
        if (current == nullptr) {
            NextOf(element) = nullptr;
            PrevOf(element) = nullptr;
            first = last = current = element;
        } else {
            PrevOf(element) = last;
            NextOf(element) = nullptr;
            NextOf(last) = element;
            last = current = element;
        }
        ++count;
        return true;
    }

    bool LinkBeforeCurrent(T* element) {
        if (current != nullptr) {
            T* before = PrevOf(current);
            NextOf(element) = current;
            PrevOf(element) = before;
            PrevOf(current) = element;
            if (before != nullptr) {
                NextOf(before) = element;
            }
        } else {
            NextOf(element) = nullptr;
            PrevOf(element) = nullptr;
        }
        current = element;
        if (NextOf(element) == nullptr) {
            last = element;
        }
        if (PrevOf(element) == nullptr) {
            first = element;
        }
        ++count;
        return true;
    }

    // Takes the current element out of the chain and returns it (null on an empty list).
    // The element's own links are left as they were.
    T* Unlink() {
        T* element = current;
        if (element == nullptr) {
            return nullptr;
        }
        T* next = NextOf(element);
        T* prev = PrevOf(element);
        if (prev != nullptr && next != nullptr) {
            NextOf(prev) = next;
            PrevOf(next) = prev;
            current = next;
        } else if (next != nullptr) {
            PrevOf(next) = nullptr;
            current = first = next;
        } else if (prev != nullptr) {
            NextOf(prev) = nullptr;
            current = last = prev;
        } else {
            current = first = last = nullptr;
        }
        --count;
        return element;
    }
};
