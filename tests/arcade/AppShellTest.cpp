// The application shell: display.dat, the default display choice, the display-settings
// dialog's linked lists, and the key table kept by the window procedure.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ArcadeFixture.h"
#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/HighScores.h"
#include "arcade/KeyTable.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/FileIO.h"
#include "platform/Script.h"
#include "platform/Window.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Spells out each word as four bytes, lowest first, whatever the byte order of the machine. The
// value 55 becomes 55, 0, 0, 0. The expected file contents are thus fixed independently of the
// code that writes them.
Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return out;
}

// ---- display.dat ----

TEST(DisplaySettingsFile, TakesEachWholeWordTheFileSupplies) {
    // The choice and the detail value here are what must be found after parsing, and read is the
    // expected return value. It is true as soon as one whole word was there, even if the rest was
    // missing.
    struct Case {
        const char* name;
        Bytes bytes;
        DisplayChoiceRecord choice;
        std::int32_t highDetail;
        bool read;
    };
    // The starting values differ from the words in the cases below, so a field the file did not
    // supply is recognised by its 7, 8 or 9.
    const DisplayChoiceRecord start{7, 8, 9};
    // Three words and two bytes make 14 bytes. The half word is not put together from what is
    // there: the detail value stays at its starting 1.
    Bytes threeAndAHalf = Words({1, 2, 3});
    threeAndAHalf.insert(threeAndAHalf.end(), {1, 0});
    // The fifth word lies beyond the record and is ignored, while the fourth is still taken, which
    // turns the detail value from 1 to 0.
    Bytes longer = Words({1, 2, 3, 0, 55});
    const Case cases[] = {
        {"empty", {}, start, 1, false},
        {"three bytes", {1, 2, 3}, start, 1, false},
        {"driver only", Words({2}), {2, 8, 9}, 1, true},
        {"no detail word", Words({1, 2, 3}), {1, 2, 3}, 1, true},
        {"half a detail word", threeAndAHalf, {1, 2, 3}, 1, true},
        {"whole", Words({4, 0, 12, 0}), {4, 0, 12}, 0, true},
        {"detail not 0 or 1", Words({0, 1, 2, 7}), {0, 1, 2}, 1, true},
        {"longer than 16 bytes", longer, {1, 2, 3}, 0, true},
    };
    for (const Case& c : cases) {
        // The targets are set afresh for each case, because the parser leaves fields alone that
        // the file does not cover, and values from the case before would otherwise remain.
        DisplayChoiceRecord choice = start;
        std::int32_t highDetail = 1;
        EXPECT_EQ(ParseDisplaySettings(c.bytes, choice, highDetail), c.read) << c.name;
        EXPECT_EQ(choice, c.choice) << c.name;
        EXPECT_EQ(highDetail, c.highDetail) << c.name;
    }
}

TEST(DisplaySettingsFile, RoundTripsAndFailsQuietly) {
    testsupport::TempDir dir;
    const std::string path = dir / "display.dat";
    ASSERT_TRUE(WriteDisplaySettings(path, {1, 2, 3}, 0));
    const auto bytes = platform::ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    // The file is exactly four words long: driver, device, mode and the detail flag, in that order
    // and without a header.
    EXPECT_EQ(*bytes, Words({1, 2, 3, 0}));

    DisplayChoiceRecord choice;
    std::int32_t highDetail = 1;
    ASSERT_TRUE(ReadDisplaySettings(path, choice, highDetail));
    EXPECT_EQ(choice, (DisplayChoiceRecord{1, 2, 3}));
    EXPECT_EQ(highDetail, 0);

    // Missing file: nothing changes. Unwritable place: false, and nothing is left behind.
    DisplayChoiceRecord untouched{5, 5, 5};
    EXPECT_FALSE(ReadDisplaySettings(dir / "none.dat", untouched, highDetail));
    EXPECT_EQ(untouched, (DisplayChoiceRecord{5, 5, 5}));
    // Byte 12 is the lowest byte of the fourth word. A detail value of 5 is written as 1, so the
    // file holds a plain flag whatever non-zero number was passed.
    EXPECT_EQ(FormatDisplaySettings({0, 0, 0}, 5)[12], 1);
}

TEST(DisplaySettingsFile, AnUnwritableFolderIsReportedOnce) {
    // The message is given once per run of the shell, and the reset makes it due again. Settings
    // and score files share that state: three failed writes below produce a single message, and it
    // names display.dat because that write failed first.
    ResetAppShell();
    testsupport::TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteDisplaySettings(dir / "no/such/folder/display.dat", {1, 1, 1}, 1));
    EXPECT_FALSE(WriteDisplaySettings(dir / "no/such/folder/display.dat", {1, 1, 1}, 1));
    EXPECT_EQ(WriteScoreFile((dir / "no/such/folder/pack1.hs").c_str(), DefaultScoreTable()), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto first = log.find("not writable");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("not writable", first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("display.dat"), std::string::npos) << log;

    // The score files say so too, when they are the first.
    ResetAppShell();
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteScoreFile((dir / "no/such/folder/pack1.hs").c_str(), DefaultScoreTable()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("pack1.hs"), std::string::npos);
    ResetAppShell();
}

// ---- default choice ----

class DefaultChoice : public ArcadeFake {};

// The fake's display: "Window", then 640 x 480 x 16, 640 x 480 x 32, 1024 x 768 x 32.
TEST_F(DefaultChoice, ProposesTheFirst640x480ModeWithoutASavedChoice) {
    ASSERT_EQ(Enumerate(), 1);
    // The entry for playing in a window takes index 0, so the first real mode is index 1, and that
    // is the mode expected in the choice below.
    ASSERT_STREQ(DisplayNames->Mode(0, 0, 0), "Window");
    ChooseDefaultDisplay(*DisplayNames, {});
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{0, 0, 1}));
    EXPECT_EQ(ChoiceIsHardware, 1);
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(DefaultChoice, ASavedChoiceStandsOnlyWhenEveryIndexIsListed) {
    ASSERT_EQ(Enumerate(), 1);
    struct Case {
        DisplayChoiceRecord saved;
        DisplayChoiceRecord expected;
    };
    // A stale or damaged display.dat gets the first 640 x 480 mode, never a stray entry.
    const Case cases[] = {
        {{0, 0, 3}, {0, 0, 3}},    {{0, 0, 9}, {0, 0, 1}},  // that mode is gone
        {{0, 0, 4000}, {0, 0, 1}},                          // outside the tables
        {{5, 0, 2}, {0, 0, 1}},                             // a driver that is gone
        {{-3, 70, 2}, {0, 0, 1}},                           // negative and huge indices
        {{0, 4, 1}, {0, 0, 1}},                             // a device that is gone
        {{99, 99, 99}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDefaultDisplay(*DisplayNames, c.saved), 1);
        EXPECT_EQ(DisplayChoice, c.expected)
            << c.saved.driver << "," << c.saved.device << "," << c.saved.mode;
    }
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(DefaultChoice, WithoutA640x480ModeTheFirstModeIsProposed) {
    // The fake is changed before Enumerate because that is where the name lists are built. A later
    // change would not show until the next Enumerate.
    fake.displays[0].modes = {{1024, 768, 32, 0xFF0000, 0x00FF00, 0x0000FF, 60}};
    ASSERT_EQ(Enumerate(), 1);
    ChooseDefaultDisplay(*DisplayNames, {});
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{0, 0, 0}));
}

TEST_F(DefaultChoice, NoDriverAtAllAbortsBeforeAnyLookUp) {
    fake.displays.clear();
    // The return value is not checked here; what counts is that the list is left with no driver
    // name in it, which the next line confirms.
    Enumerate();
    ASSERT_STREQ(DisplayNames->Driver(0), "");
    // The saved choice would be valid on the usual fake, but there is nothing to check it against.
    // The 0 tells the caller to stop, and the message box is the only one shown.
    EXPECT_EQ(ChooseDefaultDisplay(*DisplayNames, {0, 0, 2}), 0);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].caption, "Program Aborting");
    EXPECT_EQ(ShownBoxes()[0].text, "No usable 3D display device was found.");
}

TEST_F(DefaultChoice, WithoutHardwareWarnsAndIgnoresTheSavedChoice) {
    fake.displays[0].devices[0].hardware = false;
    fake.displays[0].devices[0].name = "RGB Emulation";
    ASSERT_EQ(Enumerate(), 1);
    // Mode 3 is listed, so the saved choice would stand on a machine with 3D hardware. Here it
    // gives way to mode 0, the window.
    ChooseDefaultDisplay(*DisplayNames, {0, 0, 3});
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{0, 0, 0}));
    EXPECT_EQ(ChoiceIsHardware, 0);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].caption, "Warning");
    EXPECT_EQ(ShownBoxes()[0].text,
              "Pelliwhirl can not detect any 3D hardware for this PC.  You can try the software "
              "renderer, but it will probably perform poorly.");
    EXPECT_STREQ(DisplayNames->Mode(0, 0, 0), "Window");
}

TEST_F(DefaultChoice, SkipsSoftwareDevicesToTheFirstHardwareOne) {
    platform::DeviceCaps3D soft = fake.displays[0].devices[0];
    soft.hardware = false;
    soft.name = "RGB Emulation";
    // The software device goes in front, which moves the hardware device from index 0 to 1. Taking
    // simply the first device would therefore give the wrong result.
    fake.displays[0].devices.insert(fake.displays[0].devices.begin(), soft);
    ASSERT_EQ(Enumerate(), 1);
    ChooseDefaultDisplay(*DisplayNames, {});
    EXPECT_EQ(DisplayChoice.device, 1);
    EXPECT_EQ(ChoiceIsHardware, 1);
}

// ---- the dialog ----

class SettingsDialog : public ArcadeFake {
protected:
    // The second display is a changed copy of the first. Its name, its single mode and its extra
    // device make it visible in the lists which driver they were filled from. Enumerate runs last,
    // since it builds the names the dialog shows.
    void SetUp() override {
        ArcadeFake::SetUp();
        // Two displays; the second has two devices with modes of their own.
        platform::Display3D second = fake.displays[0];
        second.description = "Second Display";
        second.name = "display1";
        second.primary = false;
        second.modes = {{800, 600, 32, 0xFF0000, 0x00FF00, 0x0000FF, 60}};
        platform::DeviceCaps3D other = second.devices[0];
        other.name = "Reference Rasterizer";
        second.devices.push_back(other);
        fake.displays.push_back(second);
        ASSERT_EQ(Enumerate(), 1);
    }

    std::vector<std::string> Items(int id) {
        std::vector<std::string> out;
        std::string text;
        for (int i = 0; i < dialog.ListCount(id); ++i) {
            dialog.ListGetText(id, i, text);
            out.push_back(text);
        }
        return out;
    }

    // Setting the selection from code sends no notification, unlike a user's click, so the dialog
    // procedure is called by hand with the matching message. The assertion catches an index that
    // is not in the list.
    void Select(int id, int index) {
        ASSERT_EQ(dialog.ListSetCurSel(id, index), index);
        DisplaySettingsDlgProc(dialog, platform::kDialogCommand, id,
                               platform::kListSelectionChange);
    }

    // This is built from the template alone and has empty lists until a test sends kDialogInit. A
    // test can thus set DisplayChoice and HighDetail beforehand and see them taken up.
    platform::DialogState dialog{DisplaySettingsDialog()};
};

TEST_F(SettingsDialog, ListsFollowTheChosenDriverAndDevice) {
    const std::vector<std::string> primaryModes = {"Window", "640 x 480 x 16", "640 x 480 x 32",
                                                   "1024 x 768 x 32"};
    DisplayChoice = {0, 0, 2};
    HighDetail = 0;
    // The init message fills the three lists and selects the entries that DisplayChoice names. The
    // check box follows HighDetail, which was set to 0 above.
    DisplaySettingsDlgProc(dialog, platform::kDialogInit, 0, 0);
    EXPECT_EQ(dialog.Title(), "Pelliwhirl v1.51c");
    EXPECT_EQ(Items(kDialogDriverList),
              (std::vector<std::string>{"Fake Display", "Second Display"}));
    EXPECT_EQ(Items(kDialogDeviceList), (std::vector<std::string>{"3D Hardware Acceleration"}));
    EXPECT_EQ(Items(kDialogModeList), primaryModes);
    EXPECT_EQ(dialog.ListGetCurSel(kDialogModeList), 2);
    EXPECT_FALSE(dialog.IsButtonChecked(kDialogHighDetail));

    // Another driver: device and mode go back to 0, both lists are refilled.
    Select(kDialogDriverList, 1);
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{1, 0, 0}));
    EXPECT_EQ(Items(kDialogDeviceList),
              (std::vector<std::string>{"3D Hardware Acceleration", "Reference Rasterizer"}));
    EXPECT_EQ(Items(kDialogModeList), (std::vector<std::string>{"800 x 600 x 32"}));
    EXPECT_EQ(dialog.ListGetCurSel(kDialogDriverList), 1);
    EXPECT_EQ(dialog.ListGetCurSel(kDialogDeviceList), 0);
    EXPECT_EQ(dialog.ListGetCurSel(kDialogModeList), 0);

    // Another device: only the mode list changes.
    Select(kDialogDeviceList, 1);
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{1, 1, 0}));
    EXPECT_EQ(Items(kDialogModeList), (std::vector<std::string>{"800 x 600 x 32"}));
    EXPECT_EQ(dialog.ListGetCurSel(kDialogDeviceList), 1);

    // The same driver again changes nothing.
    Select(kDialogDriverList, 1);
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{1, 1, 0}));

    Select(kDialogDriverList, 0);
    EXPECT_EQ(Items(kDialogModeList), primaryModes);
    EXPECT_FALSE(dialog.Ended());
}

TEST_F(SettingsDialog, PlayTakesTheSelectionsAndExitEndsWithZero) {
    DisplayChoice = {0, 0, 1};
    DisplaySettingsDlgProc(dialog, platform::kDialogInit, 0, 0);
    EXPECT_TRUE(dialog.IsButtonChecked(kDialogHighDetail));
    dialog.ListSetCurSel(kDialogModeList, 3);  // a click that sends no change
    dialog.CheckButton(kDialogHighDetail, false);
    // Play reads the lists and the check box themselves and does not rely on change messages.
    // DisplayChoice still holds mode 1 at this point and becomes 3.
    DisplaySettingsDlgProc(dialog, platform::kDialogCommand, kDialogPlay, 0);
    ASSERT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{0, 0, 3}));
    EXPECT_EQ(HighDetail, 0);

    platform::DialogState second(DisplaySettingsDialog());
    DisplaySettingsDlgProc(second, platform::kDialogInit, 0, 0);
    // Exit gives 0 where Play gives 1, so the caller can tell from the result alone whether to
    // start.
    DisplaySettingsDlgProc(second, platform::kDialogCommand, kDialogExit, 0);
    EXPECT_TRUE(second.Ended());
    EXPECT_EQ(second.Result(), 0);
}

TEST_F(SettingsDialog, ListsSelectTheCurrentEntryByItsText) {
    // Two displays of one model: the search by text lands on the first of them.
    fake.displays[1].description = "Fake Display";
    ASSERT_EQ(Enumerate(), 1);
    DisplayChoice = {1, 0, 0};
    DisplaySettingsDlgProc(dialog, platform::kDialogInit, 0, 0);
    EXPECT_EQ(dialog.ListGetCurSel(kDialogDriverList), 0);
    // Play takes the driver from the list's selection, which is the first entry with that text.
    // The choice therefore goes from 1 to 0.
    DisplaySettingsDlgProc(dialog, platform::kDialogCommand, kDialogPlay, 0);
    EXPECT_EQ(DisplayChoice.driver, 0);

    // A name that begins with the current one's text ("Fake Display 2") comes after it, so
    // the current entry stays selected.
    fake.displays[1].description = "Fake Display 2";
    ASSERT_EQ(Enumerate(), 1);
    platform::DialogState second(DisplaySettingsDialog());
    DisplayChoice = {0, 0, 2};
    DisplaySettingsDlgProc(second, platform::kDialogInit, 0, 0);
    EXPECT_EQ(second.ListGetCurSel(kDialogDriverList), 0);
    EXPECT_EQ(second.ListGetCurSel(kDialogModeList), 2);
}

TEST_F(SettingsDialog, AnUnattendedRunPicksTheWindowAndPlays) {
    DisplayChoice = {0, 0, 1};
    EXPECT_EQ(platform::RunDialogUnattended(DisplaySettingsDialog(), DisplaySettingsDlgProc), 1);
    EXPECT_EQ(DisplayChoice, (DisplayChoiceRecord{0, 0, 0}));
    // The sizes start at -1 so that the zeros below must have been written by the call. The window
    // entry has no screen size of its own and reports 0 by 0.
    int width = -1, height = -1;
    r3d_GetModeInfo(0, 0, 0, &width, &height, nullptr, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

// ---- the key table ----

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override { ResetAppShell(); }
    // The scripted session ends before the reset, and the reset then empties the key table, which
    // is shared by the tests in this process.
    void TearDown() override {
        platform::EndScriptedSession();
        ResetAppShell();
    }

    // Plays script lines through the window's pump into the window procedure, frame by
    // frame, up to and including frame `last`.
    void Play(const std::string& text, std::uint32_t last) {
        // A script that does not parse fails the test with the parser's message. The session is
        // left open at the end, so a test that plays a second script has to end the first one
        // itself.
        platform::Script script;
        std::string error;
        ASSERT_TRUE(platform::ParseScript(text, script, error)) << error;
        platform::BeginScriptedSession(script);
        // The frame number moves on through the polling alone, as nothing else in the loop
        // advances it. The inner loop runs until no event is left for the moment, then the frame
        // is looked at again.
        while (platform::ScriptFrame() <= last) {
            platform::Event e;
            while (platform::PollEvent(e)) MainWndProc(e);
        }
    }
};

TEST_F(WindowKeys, KeysArePressedOnceAndTakenUntilReleased) {
    Play("0 keydown Left\n0 keydown Space\n", 0);
    // The table is indexed by the Windows virtual key code: 0x25 is the left arrow and 0x20 the
    // space bar.
    EXPECT_EQ(KeyTable[0x25], kKeyPressed);
    EXPECT_EQ(KeyTable[0x20], kKeyPressed);
    // Asking for a single press changes the entry from pressed to taken, so the second question
    // gets false although the key is still down. KeyHeld accepts the taken state as well.
    EXPECT_TRUE(KeyPressedOnce(0x25));
    EXPECT_FALSE(KeyPressedOnce(0x25));
    EXPECT_TRUE(KeyHeld(0x25));
    // A repeat of the held key leaves it taken.
    MarkKeyDown(0x25);
    EXPECT_EQ(KeyTable[0x25], kKeyTaken);
    EXPECT_FALSE(KeyHeld(255));
    EXPECT_FALSE(KeyPressedOnce(-1));
    MarkKeyDown(255);  // outside the table: ignored
}

TEST_F(WindowKeys, ReleasesAndFocusLossClearTheTable) {
    Play("0 keydown Left Ctrl\n0 keydown F3\n1 keyup F3\n", 1);
    EXPECT_EQ(KeyTable[0x72], kKeyUp);
    EXPECT_EQ(KeyTable[0x11], kKeyPressed);
    // The table is not reset here, so Ctrl is still marked as pressed from the first script.
    // Losing the focus has to clear it, because the key's release then goes to another window and
    // would not arrive here.
    platform::EndScriptedSession();
    Play("0 keydown Left Ctrl\n0 focus gained\n1 focus lost\n", 1);
    EXPECT_EQ(KeyTable[0x11], kKeyUp);
    EXPECT_EQ(IsActive, 0);
}

TEST_F(WindowKeys, MouseButtonsMarkTheirButtonStateWord) {
    // The entry is the button-state word of the mouse message: left is 1, right 2, Shift 4 and
    // Ctrl 8. A left click with Shift held marks entry 1 + 4 = 5 and not entry 1.
    struct Case {
        const char* script;
        int entry;
    };
    const Case cases[] = {
        {"0 mousedown left\n", 1},
        {"0 mousedown right\n", 2},
        {"0 keydown Left Shift\n0 mousedown left\n", 1 | 4},
        {"0 keydown Left Ctrl\n0 mousedown right\n", 2 | 8},
    };
    for (const Case& c : cases) {
        ResetAppShell();
        Play(c.script, 0);
        EXPECT_EQ(KeyTable[c.entry], kKeyPressed) << c.script;
        platform::EndScriptedSession();
        // Everything up again for the next case: the pump keeps the mouse and key state.
        Play("0 mouseup left\n0 mouseup right\n0 keyup Left Shift\n0 keyup Left Ctrl\n", 0);
        platform::EndScriptedSession();
    }
}

TEST_F(WindowKeys, AnyButtonReleaseClearsEntryOneOnly) {
    // The right button marks entry 2, and its release clears entry 1: entry 2 stays.
    Play("0 mousedown right\n1 mouseup right\n", 1);
    EXPECT_EQ(KeyTable[2], kKeyPressed);
    EXPECT_EQ(KeyTable[1], kKeyUp);
    platform::EndScriptedSession();
    ResetAppShell();
    Play("0 keydown Left Shift\n0 mousedown left\n1 mouseup left\n1 keyup Left Shift\n", 1);
    EXPECT_EQ(KeyTable[5], kKeyPressed) << "a Shift-click marks entry 5, which stays";
    platform::EndScriptedSession();
    ResetAppShell();
    // The second click arrives with both buttons down, so its word is 1 + 2 = 3 and entry 3 is
    // marked besides entry 1. The release then clears entry 1 and leaves entry 3.
    Play("0 mousedown left\n1 mousedown right\n2 mouseup right\n", 2);
    EXPECT_EQ(KeyTable[1], kKeyUp) << "the right button's release clears the left's entry";
    EXPECT_EQ(KeyTable[3], kKeyPressed) << "both buttons down: word 3";
}

TEST_F(WindowKeys, EveryVirtualKeyCodeHasItsEntry) {
    // 255 is the last index and goes through the full cycle of pressed, taken and up. 256 and -1
    // are its nearest neighbours outside the table and must neither be stored nor read.
    MarkKeyDown(255);
    EXPECT_EQ(KeyTable[255], kKeyPressed);
    EXPECT_TRUE(KeyPressedOnce(255));
    EXPECT_EQ(KeyTable[255], kKeyTaken);
    MarkKeyUp(255);
    EXPECT_FALSE(KeyHeld(255));
    // Beyond the table: ignored.
    MarkKeyDown(256);
    MarkKeyDown(-1);
    EXPECT_FALSE(KeyHeld(256));
    EXPECT_FALSE(KeyPressedOnce(-1));
}

// ---- closing and the loading picture ----

class ShellFake : public ArcadeFake {};

TEST_F(ShellFake, AClosingAskedForInsideAFrameWaitsForTheLoop) {
    StartWindowed();
    // The song lives on the stack and is never played. It serves as an address, to show when
    // CurrentSong is cleared.
    SongEntry song;
    CurrentSong = &song;
    // This merely records the request. The window, the song pointer and the 3D layer stay usable
    // until HandleCloseRequest runs, so the rest of a frame can still draw and flip.
    CloseMainWindow();
    EXPECT_TRUE(CloseRequested());
    EXPECT_FALSE(QuitPosted()) << "nothing is destroyed while the frame goes on";
    EXPECT_EQ(CurrentSong, &song);
    EXPECT_EQ(r3d_PageFlip(1, 1), 1) << "the 3D layer is still up";

    testsupport::TempDir dir;
    // Closing writes the settings, so the path is pointed into the temporary folder first;
    // otherwise the test would write to the usual place.
    SetDisplaySettingsPath(dir / "display.dat");
    EXPECT_TRUE(HandleCloseRequest());
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(CurrentSong, nullptr) << "no pointer to a freed song is left";
    EXPECT_TRUE(HandleCloseRequest()) << "a second pass destroys nothing twice";
    EXPECT_TRUE(platform::ReadWholeFile(dir / "display.dat")) << "the settings are written";
}

TEST_F(ShellFake, WithoutARequestTheLoopCarriesOn) {
    EXPECT_FALSE(CloseRequested());
    EXPECT_FALSE(HandleCloseRequest());
    EXPECT_FALSE(QuitPosted());
}

TEST_F(ShellFake, TheLoadingSquareGrowsWithTheScreenAndIsCentred) {
    StartWindowed(640, 480);
    struct Case {
        int width, side;
    };
    // The side is two fifths of the screen width, rounded down: 640 gives 256, 800 gives 320, and
    // 1024 gives 409 from 409.6.
    for (const Case c : {Case{640, 256}, Case{800, 320}, Case{1024, 409}}) {
        // The table is emptied for each width, so every round loads its picture into a fresh table
        // and does not find the square of the round before.
        _r3d_SurfaceTableReset();
        ScreenWidth = c.width;
        LoadLoadingImage();
        const _R3D_SURFACE* surface = _r3d_SurfaceRecord(LoadingSurface);
        ASSERT_NE(surface, nullptr) << c.width;
        EXPECT_EQ(surface->width, c.side);
        EXPECT_EQ(surface->height, c.side);
        // No "loading.bmp" in the cache: the square stays black.
        EXPECT_EQ(surface->pixels[0] & 0xFFFFFFu, 0u);
    }
    // The first surface of the table is slot 0, a surface like any other.
    _r3d_SurfaceTableReset();
    ScreenWidth = 640;
    ScreenHeight = 480;
    LoadLoadingImage();
    // Slot 0 is a valid surface, so ShowLoadingScreen must not take a handle of 0 to mean that
    // there is no picture.
    ASSERT_EQ(LoadingSurface, 0);
    // Throws away what the fake has recorded so far, so the flips counted below come from
    // ShowLoadingScreen alone.
    fake.Take();
    ShowLoadingScreen();
    EXPECT_EQ(Flips(), 1) << "the picture is shown in both buffers";
}

}  // namespace
