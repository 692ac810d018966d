// Scene objects: angle wrap, the pointer's arena position, hovering with the load scale,
// swelling, the link actions and their texts, the menu link's timing and the exit link.
#include <gtest/gtest.h>

#include <cmath>

#include "ArenaFixture.h"
#include "platform/Clock.h"

namespace {

using arenatest::ArenaFake;

// The cursor hook installed in SetUp hands these out, so a test moves the cursor by assigning them
// before it ticks the pointer object. SetUp does not reset them, so a test that depends on the
// position sets it first.
int cursorX = 0, cursorY = 0;
bool cursorInside = true;

class SceneObjects : public ArenaFake {
protected:
    void SetUp() override {
        ArenaFake::SetUp();
        SetSceneObjectHooks({[](int& x, int& y) {
            x = cursorX;
            y = cursorY;
            return cursorInside;
        }});
        ScreenWidth = 640;
        ScreenHeight = 480;
        IsWindowed = 0;
        ModelRegistryCount = 2;
        for (int i = 0; i < 2; ++i) {
            ModelRegistry[i].model = -1;
            ModelRegistry[i].scaleFactor = 1.0f;
            ModelRegistry[i].loadScale = 2.0f;
        }
        SoundVolume = kStartSoundVolume;
        MusicVolume = kStartMusicVolume;
    }
    void TearDown() override {
        // The menu link test leaves the virtual clock running, so it is ended here, and only when
        // it was started.
        if (platform::VirtualTimeEnabled())
            platform::DisableVirtualTime();
        ModelRegistryCount = 0;
        ScreenWidth = ScreenHeight = 0;
        IsWindowed = 0;
        WindowRect = {};
        DifficultyFactor = kDifficultyNormal;
        ArenaFake::TearDown();
    }
    // Appends an object and returns it through the list's current entry. Tests keep several of
    // these references while adding more, so entries have to stay where they are until the list is
    // cleared.
    static GameObject& Button(int link, int model = 0) {
        SceneObjectList.AddTail();
        GameObject& o = *SceneObjectList.current;
        o.link = link;
        o.model = model;
        o.boxMin[0] = o.boxMin[1] = -0.5f;
        o.boxMax[0] = o.boxMax[1] = 0.5f;
        return o;
    }
};

TEST_F(SceneObjects, AnglesWrapIntoTheCircle) {
    struct Row {
        float angle, speed, expected;
    };
    // 359 + 2 = 361 wraps to 1 and 0 - 1 wraps to 359. 10 + 725 = 735 needs two full turns taken
    // off to reach 15, so subtracting 360 once would not do.
    for (const Row& row : {Row{359, 2, 1}, Row{0, -1, 359}, Row{10, 725, 15}}) {
        GameObject o;
        o.angle[1] = row.angle;
        o.angleSpeed[1] = row.speed;
        o.TickSceneObject();
        EXPECT_NEAR(o.angle[1], row.expected, 1e-3f) << row.angle << " + " << row.speed;
        EXPECT_GE(o.angle[1], 0.0f);
        EXPECT_LT(o.angle[1], 360.0f);
    }
}

TEST_F(SceneObjects, ThePointerMapsTheCursorFullScreenAndInAHalvedWindow) {
    GameObject pointer;
    pointer.pointer = 1;
    struct Row {
        int windowed, x, y;
        float mx, my;
    };
    WindowRect = {100, 50, 100 + 1280, 50 + 1000};  // the back buffer shown twice as large
    // The windowed rows are first scaled from client size to screen size: 320 of 1280 becomes 160
    // of 640 and 250 of 1000 becomes 120 of 480. That point is halfway between corner and centre,
    // so its results are half those of the corner row. Arena y grows upwards, which is why the top
    // of the screen gives a positive MouseY.
    const Row rows[] = {{0, 320, 240, 0, 0},
                        {0, 0, 0, -7.6736264f, 5.774741f},
                        {1, 640, 500, 0, 0},
                        {1, 320, 250, -3.836813f, 2.887370f}};
    for (const Row& row : rows) {
        IsWindowed = row.windowed;
        cursorX = row.x;
        cursorY = row.y;
        pointer.TickSceneObject();
        EXPECT_NEAR(MouseX, row.mx, 1e-3f) << row.x << "," << row.y;
        EXPECT_NEAR(MouseY, row.my, 1e-3f) << row.x << "," << row.y;
    }
    // IsWindowed is still 1 from the last row. In a window x 0 already counts as outside, although
    // full screen 0,0 was mapped like any other point.
    for (const auto& [x, y] : {std::pair{0, 10}, std::pair{1280, 10}, std::pair{5, 1000}}) {
        cursorX = x;
        cursorY = y;
        pointer.TickSceneObject();
        EXPECT_EQ(MouseX, 20.0f) << "outside the client area " << x << "," << y;
    }
}

TEST_F(SceneObjects, HoveringUsesTheLoadScaleSwellsToALimitAndSkipsObjectsWithoutAModel) {
    GameObject& a = Button(LINK_MORE_GAMES);
    GameObject& b = Button(LINK_MORE_GAMES);  // shares model 0
    struct Row {
        float mouseX;
        int highlight;
    };
    // The half-unit box times the load scale of 2 reaches one unit each way, and the edge itself
    // is not part of it: 0.9 and -0.99 hit while 1.0 misses.
    for (const Row& row : {Row{0.9f, 1}, Row{1.0f, 0}, Row{-0.99f, 1}}) {
        MouseX = row.mouseX;
        MouseY = 0.0f;
        a.TickSceneObject();
        EXPECT_EQ(a.highlight, row.highlight) << row.mouseX;
    }
    MouseX = 0.0f;
    for (int t = 0; t < 400; ++t) TickSceneObjects();
    // The limit holds for the model's factor and not for each object, and the bounds leave room
    // for the last step to pass 1.33 slightly.
    EXPECT_GE(ModelRegistry[0].scaleFactor, 1.33f);
    EXPECT_LT(ModelRegistry[0].scaleFactor, 1.34f) << "both objects swell the one model";
    EXPECT_EQ(b.highlight, 1);
    MouseX = 5.0f;
    for (int t = 0; t < 400; ++t) TickSceneObjects();
    EXPECT_LE(ModelRegistry[0].scaleFactor, 1.0f);
    EXPECT_GT(ModelRegistry[0].scaleFactor, 0.99f);

    ModelRegistry[1].loadScale = 0.0f;
    GameObject& point = Button(LINK_MORE_GAMES, 1);
    GameObject& none = Button(LINK_TO_MENU, -1);
    MouseX = 0.0f;
    point.TickSceneObject();
    none.TickSceneObject();
    EXPECT_EQ(point.highlight, 0) << "load scale 0: the box is a point";
    EXPECT_EQ(none.highlight, 0);
    ControlState.escape = 1;
    // Zero stands for no activation yet, so a changed value shows that the link acted although it
    // was not hovered.
    LastMenuLinkTime = 0;
    none.TickSceneObject();
    EXPECT_NE(LastMenuLinkTime, 0u) << "escape still activates the menu link";
}

TEST_F(SceneObjects, TheVolumeAndDifficultyLinksCycleWithTheirTexts) {
    GameObject& sound = Button(LINK_VOLUME_UP);
    GameObject& music = Button(LINK_MUSIC_UP);
    GameObject& difficulty = Button(LINK_DIFFICULTY);
    struct Row {
        GameObject* button;
        std::int32_t* value;
        std::int32_t from, to;
        const char* text;
    };
    // From 45 and from 90 a click goes round to 1. In the third row the value stays at 35 but the
    // text is still replaced, and 25 and 35 share the word MEDIUM.
    const Row rows[] = {
        {&sound, &SoundVolume, 45, 1, "SOUND VOLUME` QUIET"},
        {&sound, &SoundVolume, 10, 25, "SOUND VOLUME` MEDIUM"},
        {&sound, &SoundVolume, 35, 35, "SOUND VOLUME` MEDIUM"},
        {&music, &MusicVolume, 90, 1, "MUSIC VOLUME` QUIET"},
        {&music, &MusicVolume, 50, 90, "MUSIC VOLUME` HIGH"},
    };
    MouseX = MouseY = 0.0f;
    for (const Row& row : rows) {
        // Two stray entries go in first, so a count of 1 afterwards proves that the link emptied
        // the list before adding its own text.
        TextList.AddTail();
        TextList.AddTail();
        *row.value = row.from;
        MarkKeyDown(1);
        row.button->TickSceneObject();
        EXPECT_EQ(*row.value, row.to) << row.text;
        ASSERT_EQ(TextList.count, 1) << "the other texts are gone";
        EXPECT_STREQ(TextList.first->text, row.text);
        MarkKeyUp(1);
        row.button->TickSceneObject();
        EXPECT_EQ(*row.value, row.to) << "once per click";
    }
    // Three clicks go once round the cycle and end at normal. The blanks after EASY belong to the
    // text, since the comparison is exact.
    const char* words[] = {"DIFFICULTY` HARD", "DIFFICULTY` EASY  ", "DIFFICULTY` NORMAL"};
    for (const char* word : words) {
        MarkKeyDown(1);
        difficulty.TickSceneObject();
        MarkKeyUp(1);
        ASSERT_EQ(TextList.count, 1);
        EXPECT_STREQ(TextList.first->text, word);
    }
    EXPECT_EQ(DifficultyFactor, kDifficultyNormal);
}

TEST_F(SceneObjects, TheMenuLinkReturnsHomeTwiceThenEndsAndTheExitLinkStopsTheTick) {
    platform::EnableVirtualTime(5000);
    GameObject& menu = Button(LINK_TO_MENU);
    MouseX = MouseY = 0.0f;
    struct Row {
        std::uint32_t after;
        int atHome;
    };
    // The advances add up, so the clicks come at clock readings 5000, 5500 and 7500. Each one sets
    // escape, but only the last, 2000 after the click before it, sets AtHome. Both are cleared
    // before each click so that a row sees only its own effect.
    for (const Row& row : {Row{0, 0}, Row{500, 0}, Row{2000, 1}}) {
        platform::AdvanceVirtualTime(row.after);
        AtHome = 0;
        ControlState.escape = 0;
        MarkKeyDown(1);
        menu.TickSceneObject();
        MarkKeyUp(1);
        EXPECT_EQ(ControlState.escape, 1) << row.after;
        EXPECT_EQ(AtHome, row.atHome) << row.after;
    }

    SceneObjectList.Clear();
    Button(LINK_EXIT);
    // This object stands behind the exit link in the list and has a speed, so a tick that reached
    // it would move posX away from 0.
    GameObject& later = Button(0);
    later.speed[0] = 1.0f;
    ControlState.escape = 1;
    EXPECT_EQ(TickSceneObjects(), 0);
    EXPECT_EQ(ExitRequested, 1);
    EXPECT_EQ(*later.posX, 0.0f) << "not ticked";
    ExitRequested = 0;

    // A pack model's link is marked as a key, within the table.
    SceneObjectList.Clear();
    // Both boxes lie under the pointer, which is still at 0,0, so one click reaches them in the
    // same tick.
    Button(0x72);
    Button(400);
    ControlState.escape = 0;
    MarkKeyDown(1);
    TickSceneObjects();
    EXPECT_TRUE(KeyHeld(0x72));
}

}  // namespace
