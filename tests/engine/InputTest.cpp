/*
 * Drives the input layer one frame at a time through a fake backend whose key, joystick and
 * failure values the tests change between polls. Start hands the fake to the next InitInput and
 * keeps a plain pointer to it. PollInput then copies the device state into the tables and
 * accessors that the tests read. One test uses the SDL backend with a scripted session instead, to
 * check the translation of keys to DirectInput codes. Messages are checked in the captured log or
 * on stderr.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Input.h"
#include "GraphicsTestSupport.h"
#include "platform/Script.h"
#include "platform/Window.h"

namespace {

using platform::DD_OK;
using platform::DxResult;

// A scripted DirectInput: keys and joysticks set by the test, failures on demand.
class FakeInput : public platform::InputBackend {
public:
    // Indexed by key code; the tests store 0x80 for a key that is down.
    std::uint8_t keys[256] = {};
    // This and the next two lists are indexed by device number, so Start grows them together.
    std::vector<platform::JoystickInfo> sticks;
    std::vector<platform::JoystickReading> readings;
    std::vector<bool> pollFails;
    DxResult createResult = DD_OK;
    DxResult keyboardResult = DD_OK;
    DxResult mouseResult = DD_OK;
    DxResult mouseCoopResult = DD_OK;
    // Counts down by one per failed read, so 1 means one failure followed by success.
    int mouseLostReads = 0;  // this many reads answer "input lost"
    int mouseReads = 0;
    int acquiredMice = 0;

    DxResult Create() override { return createResult; }
    DxResult CreateKeyboard() override { return keyboardResult; }
    DxResult ReadKeyboard(std::uint8_t state[256]) override {
        std::memcpy(state, keys, 256);
        return DD_OK;
    }
    DxResult CreateMouse() override { return mouseResult; }
    DxResult SetMouseCooperativeLevel(bool) override { return mouseCoopResult; }
    DxResult AcquireMouse() override {
        ++acquiredMice;
        return DD_OK;
    }
    // Lost reads are counted too, which lets a test measure the number of attempts in one poll.
    DxResult ReadMouse() override {
        ++mouseReads;
        if (mouseLostReads > 0) {
            --mouseLostReads;
            return platform::DIERR_INPUTLOST;
        }
        return DD_OK;
    }
    std::vector<platform::JoystickInfo> EnumerateJoysticks() override { return sticks; }
    DxResult CreateJoystick(int) override { return DD_OK; }
    // A device without an entry in pollFails polls successfully.
    DxResult PollJoystick(int device) override {
        return (device < static_cast<int>(pollFails.size()) && pollFails[device])
                   ? platform::DIERR_INPUTLOST
                   : DD_OK;
    }
    // There is no range check here, so readings needs an entry for each device that gets read.
    DxResult ReadJoystick(int device, platform::JoystickReading& out) override {
        out = readings[static_cast<std::size_t>(device)];
        return DD_OK;
    }
};

// Builds a fake with the given number of joysticks and starts the input on it. The backend owns
// itself through the input layer from then on; the returned pointer is borrowed, and null means
// that InitInput failed.
FakeInput* Start(int sticks = 0) {
    auto fake = std::make_unique<FakeInput>();
    for (int i = 0; i < sticks; ++i) {
        fake->sticks.push_back({"Pad " + std::to_string(i), 0x10214, 12});
        fake->readings.emplace_back();
        fake->pollFails.push_back(false);
    }
    // Taken before the move, which leaves fake empty.
    FakeInput* raw = fake.get();
    SetInputBackendForNextInit(std::move(fake));
    return InitInput(1) ? raw : nullptr;
}

struct InputSession : ::testing::Test {
    gfxtest::LoggedFolder folder;
};

// KeyState follows the key while it is held, but KeyPressed is 1 just for the poll that sees it go
// down. One poll with the key up is enough to arm it again.
TEST_F(InputSession, HeldKeyIsPressedOnlyInItsFirstFrame) {
    FakeInput* in = Start();
    ASSERT_NE(in, nullptr);
    in->keys[57] = 0x80;
    const int expected[] = {1, 0, 0};
    for (int frame = 0; frame < 3; ++frame) {
        PollInput();
        EXPECT_EQ(KeyState[57], 0x80) << frame;
        EXPECT_EQ(KeyPressed[57], expected[frame]) << frame;
    }
    in->keys[57] = 0;
    PollInput();
    EXPECT_EQ(KeyPressed[57], 0);
    in->keys[57] = 0x80;
    PollInput();
    EXPECT_EQ(KeyPressed[57], 1);
}

TEST_F(InputSession, FirstKeyPressedIsTheLowestCode) {
    FakeInput* in = Start();
    ASSERT_NE(in, nullptr);
    PollInput();
    // 256 lies one past the last key code, 255, and means that no key was pressed.
    EXPECT_EQ(FirstKeyPressed(), 256);
    in->keys[57] = 0x80;
    in->keys[28] = 0x80;
    PollInput();
    EXPECT_EQ(FirstKeyPressed(), 28);
}

// Clearing the pressed table must not make a held key look new. The next poll still gives 0 for
// key 200, and it takes a poll with the key up before a press counts again.
TEST_F(InputSession, ClearedPressedTableIgnoresHeldKeysUntilPressedAgain) {
    FakeInput* in = Start();
    ASSERT_NE(in, nullptr);
    in->keys[200] = 0x80;
    PollInput();
    ClearPressedKeys();  // screen switch
    EXPECT_EQ(FirstKeyPressed(), 256);
    PollInput();
    EXPECT_EQ(KeyPressed[200], 0);
    in->keys[200] = 0;
    PollInput();
    in->keys[200] = 0x80;
    PollInput();
    EXPECT_EQ(KeyPressed[200], 1);
}

// Three pads are offered and two are kept, so the name of the third must not even reach the log.
TEST_F(InputSession, JoysticksBeyondTwoAreIgnored) {
    FakeInput* in = Start(3);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(JoystickCount, 2);
    EXPECT_EQ(JoystickFound, 1);
    EXPECT_NE(folder.log().find("    Joystick has been found: Pad 0\n"), std::string::npos);
    EXPECT_NE(folder.log().find("    Joystick's type: 0x10214\n"), std::string::npos);
    EXPECT_NE(folder.log().find("    12 buttons available\n"), std::string::npos);
    EXPECT_EQ(folder.log().find("Pad 2"), std::string::npos);
    in->readings[0].x = -7;
    in->readings[0].y = 10;
    in->readings[0].buttons[3] = 0x80;
    in->readings[1].x = 4;
    PollInput();
    int x = 0, y = 0;
    GetJoystickAxes(0, &x, &y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(GetJoystickButton(0, 3), 1);
    EXPECT_EQ(GetJoystickButton(0, 2), 0);
    // Button numbers run from 0 to 31, and 32 reads as not pressed.
    EXPECT_EQ(GetJoystickButton(0, 32), 0);
    GetJoystickAxes(1, &x, &y);
    EXPECT_EQ(x, 4);
    // A failed poll keeps the last values.
    in->pollFails[0] = true;
    // The device now reports 9, but its poll fails before the reading is taken, so -7 remains.
    in->readings[0].x = 9;
    PollInput();
    GetJoystickAxes(0, &x, &y);
    EXPECT_EQ(x, -7);
    // The raw reading still has button 3 down; clearing affects the stored state until another
    // poll succeeds.
    ClearJoystickButtons();
    EXPECT_EQ(GetJoystickButton(0, 3), 0);
}

TEST_F(InputSession, NoJoystickReadsZero) {
    ASSERT_NE(Start(0), nullptr);
    PollInput();
    // Starting from 5 proves that the zeros are written by the call.
    int x = 5, y = 5;
    GetJoystickAxes(0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    for (int b = 0; b < 32; ++b) {
        EXPECT_EQ(GetJoystickButton(0, b), 0);
    }
}

// With 1000 lost reads queued, one poll gives up after exactly 4 attempts. With a single lost read
// the retry succeeds, the poll goes on to the joysticks and x becomes 3.
TEST_F(InputSession, LostMouseIsRetriedABoundedNumberOfTimes) {
    FakeInput* in = Start(1);
    ASSERT_NE(in, nullptr);
    in->readings[0].x = 3;
    in->mouseLostReads = 1000;
    // Leaves out any reads made while starting, so the count belongs to the next poll alone.
    in->mouseReads = 0;
    PollInput();
    EXPECT_EQ(in->mouseReads, 4);
    int x = 0, y = 0;
    GetJoystickAxes(0, &x, &y);
    EXPECT_EQ(x, 0);  // the poll stopped before the joysticks
    in->mouseLostReads = 1;
    PollInput();
    GetJoystickAxes(0, &x, &y);
    EXPECT_EQ(x, 3);
}

// Walks through the start-up steps with a new fake for each, since the previous one has been moved
// away. A failed Create, keyboard or mouse makes InitInput return 0; a refused mouse cooperative
// level is logged and the start still succeeds.
TEST_F(InputSession, StartFailures) {
    auto fake = std::make_unique<FakeInput>();
    fake->createResult = platform::DDERR_GENERIC;
    SetInputBackendForNextInit(std::move(fake));
    EXPECT_EQ(InitInput(1), 0);
    EXPECT_NE(folder.log().find("\nInit input devices...\n"), std::string::npos);
    EXPECT_NE(folder.log().find("Failed to Init DirectInput\n"), std::string::npos);

    // The keyboard and mouse errors are looked for on stderr, unlike the DirectInput failure
    // above, which goes to the log.
    testing::internal::CaptureStderr();
    fake = std::make_unique<FakeInput>();
    fake->keyboardResult = platform::DDERR_GENERIC;
    SetInputBackendForNextInit(std::move(fake));
    EXPECT_EQ(InitInput(1), 0);
    fake = std::make_unique<FakeInput>();
    fake->mouseResult = platform::DDERR_GENERIC;
    SetInputBackendForNextInit(std::move(fake));
    EXPECT_EQ(InitInput(1), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("aKeyboard Initialize Error!"), std::string::npos);
    EXPECT_NE(err.find("Mouse Initialize Error!"), std::string::npos);

    fake = std::make_unique<FakeInput>();
    fake->mouseCoopResult = platform::DDERR_INVALIDPARAMS;
    SetInputBackendForNextInit(std::move(fake));
    EXPECT_EQ(InitInput(1), 1);
    EXPECT_NE(folder.log().find("Mouse Change Cooperative Level DDERR_INVALIDPARAMS\n"),
              std::string::npos);
}

// One frame of the window's event pump, as the main loop runs it.
void PumpFrame() {
    // The events themselves are dropped. The scripted test pumps before each PollInput, so the
    // keys due in a frame have been delivered when the tables are filled.
    platform::Event e;
    while (platform::PollEvent(e)) {
    }
}

TEST_F(InputSession, ScriptedKeyOnSdlReachesTablesAsDirectInputCode) {
    platform::Script script;
    std::string error;
    ASSERT_TRUE(
        platform::ParseScript("0 keydown PrintScreen\n2 keyup PrintScreen\n"
                              "3 press Keypad Enter\n",
                              script, error))
        << error;
    platform::BeginScriptedSession(script);
    SetInputBackendForNextInit(platform::CreateSdlInputBackend());
    ASSERT_EQ(InitInput(1), 1);
    struct Frame {
        int held;
        int pressed;
    };
    // The key goes down in frame 0 and up in frame 2, so it is held for two frames and pressed in
    // the first of them.
    const Frame printScreen[] = {{0x80, 1}, {0x80, 0}, {0, 0}, {0, 0}};
    for (int frame = 0; frame < 4; ++frame) {
        PumpFrame();
        PollInput();
        EXPECT_EQ(KeyState[0xB7], printScreen[frame].held) << frame;
        EXPECT_EQ(KeyPressed[0xB7], printScreen[frame].pressed) << frame;
    }
    // The loop ended on frame 3, in which the script presses Keypad Enter; one more frame shows it
    // released.
    EXPECT_EQ(KeyPressed[156], 1);
    EXPECT_EQ(KeyState[28], 0);  // the main Enter stays apart
    PumpFrame();
    PollInput();
    EXPECT_EQ(KeyState[156], 0);
    platform::EndScriptedSession();
}

}  // namespace
