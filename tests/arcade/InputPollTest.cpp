// The input poll: the fixed key bindings into ControlState, once-per-press keys, Escape on
// the high-score screen, the keys the poll acts on itself, the joystick thresholds and the
// full-screen mouse steering. Keys arrive as the window procedure's events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/InputPoll.h"
#include "arcade/ScreenConfig.h"
#include "platform/Window.h"

namespace {

// What the faked devices answer, and a record of what the poll asked of them. With joystickAnswers
// false the first read fails, so the joystick drops out after one poll unless a test turns it on.
struct Devices {
    bool joystickAnswers = false;
    platform::JoystickPosition joystick;
    int joystickReads = 0;
    platform::MouseState mouse;
    std::vector<std::pair<int, int>> warps;
    bool ship = false;
    bool sceneObjectsEmpty = true;
    std::vector<int> weapons;
    int clears = 0;
};
// The hooks reach the running test's Devices through this pointer. It is valid only between SetUp
// and TearDown, so no poll may run with these hooks outside a test.
Devices* devices = nullptr;

// Leaves clientSize and choosePack as InputPollHooks sets them; the tests that need those add
// their own before installing the hooks.
InputPollHooks FakeHooks() {
    InputPollHooks h;
    h.readJoystick = [](platform::JoystickPosition& out) {
        ++devices->joystickReads;
        out = devices->joystick;
        return devices->joystickAnswers;
    };
    h.mouseState = [] { return devices->mouse; };
    h.warpMouse = [](int x, int y) { devices->warps.emplace_back(x, y); };
    h.shipPresent = [] { return devices->ship; };
    h.giveWeapon = [](int powerUp) { devices->weapons.push_back(powerUp); };
    h.sceneObjectsEmpty = [] { return devices->sceneObjectsEmpty; };
    h.clearStage = [] { ++devices->clears; };
    return h;
}

class InputPoll : public ::testing::Test {
protected:
    Devices fake;
    ControlRecord state;

    void SetUp() override {
        ResetAppShell();
        ResetInputPoll();
        ResetScreenConfig();
        devices = &fake;
        // Installed after the resets, so that the poll starts from its initial state with the
        // fakes in place.
        SetInputPollHooks(FakeHooks());
        GamePaused = 0;
        GameEndTime = 0;
        // In a window the mouse does not steer, which keeps it out of all tests but the
        // full-screen one.
        IsWindowed = 1;
    }
    void TearDown() override {
        devices = nullptr;
        ResetInputPoll();
        ResetAppShell();
        ResetScreenConfig();
        GamePaused = 0;
        GameEndTime = 0;
        AppState = APP_START;
    }

    // A key event through the window procedure, by its SDL key name.
    static void Key(const char* name, bool down) {
        platform::Event e;
        e.type = down ? platform::EventType::KeyDown : platform::EventType::KeyUp;
        e.scancode = platform::ScancodeFromName(name);
        // A misspelt key name would give scancode 0. The assertion ends only this helper, so the
        // event is not sent but the test itself goes on.
        ASSERT_NE(e.scancode, 0) << name;
        MainWndProc(e);
    }
    void Poll() { PollControls(state); }
};

TEST_F(InputPoll, EveryBoundKeyReachesItsFieldAndNoOther) {
    struct Binding {
        const char* key;
        std::size_t offset;  // of the field in ControlRecord
    };
    const Binding bindings[] = {
        {"Left", offsetof(ControlRecord, left)},
        {"Right", offsetof(ControlRecord, right)},
        {"Up", offsetof(ControlRecord, up)},
        {"Down", offsetof(ControlRecord, down)},
        {"Space", offsetof(ControlRecord, fire)},
        {"Left Ctrl", offsetof(ControlRecord, fire)},
        {"Insert", offsetof(ControlRecord, screenshot)},
        {"F3", offsetof(ControlRecord, difficulty)},
        {"Delete", offsetof(ControlRecord, statistics)},
        {"F1", offsetof(ControlRecord, start)},
        {"F2", offsetof(ControlRecord, highScores)},
        {"Escape", offsetof(ControlRecord, escape)},
        {"PageUp", offsetof(ControlRecord, musicUp)},
        {"PageDown", offsetof(ControlRecord, musicDown)},
        {"Home", offsetof(ControlRecord, soundUp)},
        {"End", offsetof(ControlRecord, soundDown)},
    };
    for (const Binding& b : bindings) {
        SCOPED_TRACE(b.key);
        Key(b.key, true);
        Poll();
        std::uint32_t words[16];
        // Reads the record as 16 four-byte words, so the field at offset 8 is word 2. Copying the
        // bytes lets float and integer fields be tested for non-zero in the same way.
        std::memcpy(words, &state, sizeof words);
        for (std::size_t i = 0; i < 16; ++i) {
            const bool expected = i * 4 == b.offset;
            EXPECT_EQ(words[i] != 0, expected) << "field " << i;
        }
        // The steering fields lie before fire and are floats, so a held key must give 1.0 there
        // and not the integer 1. This relies on the member order of ControlRecord.
        if (b.offset < offsetof(ControlRecord, fire)) {
            float value = 0;
            std::memcpy(&value, reinterpret_cast<const char*>(&state) + b.offset, 4);
            EXPECT_EQ(value, 1.0f);
        }
        // Released before the next row, or this key's field would count as an unexpected one
        // there.
        Key(b.key, false);
        Poll();
        EXPECT_EQ(state.left + state.right + state.up + state.down, 0.0f);
        EXPECT_EQ(state.fire + state.escape + state.difficulty, 0);
    }
}

TEST_F(InputPoll, HeldKeysRepeatButOncePerPressKeysActOnlyInTheFirstPoll) {
    Key("F3", true);
    Key("Left", true);
    Key("P", true);
    Poll();
    EXPECT_EQ(state.difficulty, 1);
    EXPECT_EQ(GamePaused, 1);
    for (int frame = 0; frame < 5; ++frame) {
        Poll();
        EXPECT_EQ(state.difficulty, 0);
        EXPECT_EQ(state.left, 1.0f);
        EXPECT_EQ(GamePaused, 1);
    }
    // Release and press arrive with no poll between them and still count as a new press: the poll
    // goes by the events it was sent, not by comparing the state of two polls. P therefore flips
    // GamePaused from 1 back to 0.
    Key("F3", false);
    Key("P", false);
    Key("F3", true);
    Key("P", true);
    Poll();
    EXPECT_EQ(state.difficulty, 1);
    EXPECT_EQ(GamePaused, 0);
}

TEST_F(InputPoll, EscapeFiresOnTheHighScoreScreenAndAfterTheGameEnded) {
    Key("Escape", true);
    Poll();
    EXPECT_EQ(state.escape, 1);
    EXPECT_EQ(state.fire, 0);

    // Escape is held from the first poll on. It is no once-per-press key, so the same press now
    // turns up as fire.
    CurrentConfigName = "highscores.xml";
    Poll();
    EXPECT_EQ(state.escape, 0);
    EXPECT_EQ(state.fire, 1);

    CurrentConfigName.clear();
    // Any non-zero GameEndTime means the game has ended; the value itself does not matter here.
    GameEndTime = 77;
    Poll();
    EXPECT_EQ(state.escape, 0);
    EXPECT_EQ(state.fire, 1);
}

TEST_F(InputPoll, F8WithF9ClearsTheStageOncePerPressOfThePair) {
    Key("F8", true);
    Poll();
    EXPECT_EQ(fake.clears, 0);
    Key("F9", true);
    Poll();
    Poll();
    EXPECT_EQ(fake.clears, 1);
    // F9 stays down. Letting go of one key of the pair is enough to arm it again, so the second
    // clear needs only a new F8.
    Key("F8", false);
    Poll();
    Key("F8", true);
    Poll();
    EXPECT_EQ(fake.clears, 2);
}

TEST_F(InputPoll, WeaponKeysNeedAShipAndWaitForIt) {
    Key("R", true);
    Poll();
    EXPECT_TRUE(fake.weapons.empty());
    // The press was not taken while there was no ship.
    fake.ship = true;
    Key("T", true);
    Key("G", true);
    Key("B", true);
    Poll();
    Poll();
    // Two polls with four held keys give four weapons, so each press is used up once. R was
    // pressed while there was no ship and is honoured now without being pressed again.
    EXPECT_EQ(fake.weapons, (std::vector<int>{20, 18, 19, 21}));
}

TEST_F(InputPoll, TheJoystickSteersInItsOuterFifthsAndIsDroppedWhenItFails) {
    fake.joystickAnswers = true;
    struct Case {
        std::uint32_t x, y, buttons;
        float left, right, up;
        std::int32_t fire;
    };
    // The limits themselves are still neutral: 13999 steers left but 14000 does not, 50001 steers
    // right but 50000 does not. The button bits go into fire unchanged, so 0x5 gives 5.
    const Case cases[] = {
        {32768, 32768, 0, 0, 0, 0, 0},   {13999, 32768, 0, 1, 0, 0, 0},
        {14000, 32768, 0, 0, 0, 0, 0},   {50001, 32768, 0, 0, 1, 0, 0},
        {50000, 32768, 0, 0, 0, 0, 0},   {32768, 100, 0, 0, 0, 1, 0},
        {32768, 65535, 0x5, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        fake.joystick = {c.x, c.y, c.buttons};
        Poll();
        EXPECT_EQ(state.left, c.left);
        EXPECT_EQ(state.right, c.right);
        EXPECT_EQ(state.up, c.up);
        EXPECT_EQ(state.fire, c.fire);
    }
    // Up held and the stick up: the values add (any non-zero value means up).
    Key("Up", true);
    fake.joystick = {32768, 100, 0};
    Poll();
    // 1.0 from the key plus 1.0 from the stick.
    EXPECT_EQ(state.up, 2.0f);

    fake.joystickAnswers = false;
    const int reads = fake.joystickReads;
    Poll();
    Poll();
    // The first poll makes the failing read and sets JoystickDisabled; the second no longer asks.
    EXPECT_EQ(fake.joystickReads, reads + 1);
    EXPECT_EQ(JoystickDisabled, 1);
}

TEST_F(InputPoll, InFullScreenTheMouseSteersFromTheCentreColumn) {
    // The client size the mouse is read in: as large as the back buffer, or a 640 x 480 back
    // buffer stretched over a 1280 x 960 desktop (steering counts back-buffer pixels).
    static int scale = 1;
    InputPollHooks h = FakeHooks();
    // scale is static, so the lambda can use it without a capture and follows each change made by
    // the loop below.
    h.clientSize = [](int& width, int& height) {
        width = 640 * scale;
        height = 480 * scale;
    };
    SetInputPollHooks(h);
    IsWindowed = 0;
    AppState = APP_RUN;
    ScreenWidth = 640;
    ScreenHeight = 480;
    struct Case {
        int x;  // back-buffer pixels
        float left, right;
        bool warped;
    };
    // Each pixel from column 320 counts one sixteenth, up to 2.0: 8 pixels give 0.5, 32 give 2.0,
    // and 200 would give 12.5 but stay at 2.0. On the column itself there is nothing to steer and
    // no warp.
    const Case cases[] = {
        {320 + 8, 0, 0.5f, true}, {320 + 32, 0, 2.0f, true}, {320 + 200, 0, 2.0f, true},
        {320 - 8, 0.5f, 0, true}, {320, 0, 0, false},
    };
    for (const int s : {1, 2}) {
        scale = s;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << " at scale " << s);
            fake.warps.clear();
            // The mouse reports client pixels. At scale 2 column 328 arrives as 656 and must still
            // steer by 0.5.
            fake.mouse = {c.x * s, 100, 0};
            Poll();
            EXPECT_EQ(state.left, c.left);
            EXPECT_EQ(state.right, c.right);
            EXPECT_EQ(fake.warps.size(), c.warped ? 1u : 0u);
            if (c.warped) {
                // The warp goes back to client pixels: the centre is 320, 240 at scale 1 and 640,
                // 480 at scale 2.
                EXPECT_EQ(fake.warps[0], (std::pair<int, int>{320 * s, 240 * s}));
            }
        }
    }
    scale = 1;
    // The cursor stays where it is while scene objects (menus) want it.
    fake.sceneObjectsEmpty = false;
    fake.warps.clear();
    fake.mouse = {400, 100, 0x1 | 0x4};
    Poll();
    EXPECT_TRUE(fake.warps.empty());
    EXPECT_EQ(state.fire, 1);
    EXPECT_EQ(state.up, 1.0f);

    // Outside the running state, and in a window, the mouse does nothing.
    for (int windowed : {0, 1}) {
        // Each pass breaks just one condition: first full screen but not running, then running but
        // in a window. The mouse still stands at 400 with its buttons down, so either condition
        // alone must silence it.
        IsWindowed = windowed;
        AppState = windowed ? APP_RUN : APP_LEAVE;
        Poll();
        EXPECT_EQ(state.right, 0.0f);
        EXPECT_EQ(state.fire, 0);
        EXPECT_EQ(state.up, 0.0f);
    }
}

TEST_F(InputPoll, ThePackChoiceRunsLastAndPackChosenStartsAtZero) {
    static ControlRecord seen;
    InputPollHooks h = FakeHooks();
    h.choosePack = [](ControlRecord& s) {
        seen = s;
        s.packChosen = 1;
    };
    SetInputPollHooks(h);
    // A value left from an earlier poll. The poll clears it before the hook runs, so the hook sees
    // 0, and the 1 the hook writes is the one that remains.
    state.packChosen = 1;
    Key("Space", true);
    Poll();
    EXPECT_EQ(seen.packChosen, 0);
    // Fire is already set when the hook looks, so the pack choice can act on this poll's keys.
    EXPECT_EQ(seen.fire, 1);
    EXPECT_EQ(state.packChosen, 1);
}

}  // namespace
