/*
 * Carries the program from start to end: display choice, window, game set-up, event and frame
 * loop, shutdown. PelliwhirlMain reads the saved settings, lets the dialog change DisplayChoice,
 * opens the window and the renderer, and then stays in the message loop. There MainWndProc turns
 * platform events into key marks and state flags, and a frame runs only while IsActive and IsReady
 * are both set, with InitApp done before the first one. Closing is merely requested by a flag and
 * carried out between events or after a frame, so that no frame loses its lists or renderer
 * midway.
 */
#include "arcade/App.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arcade/ArenaLists.h"
#include "arcade/Audio.h"
#include "arcade/Font.h"
#include "arcade/FrameLoop.h"
#include "arcade/HighScores.h"
#include "arcade/ImageCache.h"
#include "arcade/InputPoll.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Packs.h"
#include "arcade/Random.h"
#include "arcade/ScreenConfig.h"
#include "arcade/Starfield.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Input.h"
#include "platform/Joystick.h"
#include "platform/ProgramFolder.h"
#include "render3d/DeviceAccess.h"
#include "render3d/ErrorText.h"
#include "render3d/GameClock.h"
#include "render3d/Lights.h"
#include "render3d/Matrix.h"
#include "render3d/MessageBox.h"
#include "render3d/ResourceArchive.h"
#include "render3d/SmoothStretch.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

DisplayChoiceRecord DisplayChoice;
// Filled by ModeInfo for the entry in DisplayChoice; 0 leads to the software warning and to the
// offer of half resolution on a resize.
std::int32_t ChoiceIsHardware = 0;
std::int32_t HighDetail = 1;
std::int32_t IsWindowed = 0;
// The window can be drawn to; events set and clear it.
std::int32_t IsActive = 0;
// The renderer can take a frame; 0 before the message loop starts and while a resize is under way.
std::int32_t IsReady = 0;
// Makes the message loop call InitApp once, on the first pass with an active window.
std::int32_t IsInitialised = 0;
std::int32_t ExitRequested = 0;
std::int32_t FrameBuffersChanged = 0;
void* MainWindow = nullptr;
SongEntry* CurrentSong = nullptr;
CursorList<PlayerRecord> PlayerList;
std::int32_t ScreenWidth = 0, ScreenHeight = 0;
// SourceRect is the rendered size starting at 0, 0; WindowRect is the client area's place on the
// screen. They differ in size when a window is rendered at half resolution.
R3dRect SourceRect, WindowRect;
int LoadingSurface = -1;
// Must be filled before the dialog runs, since the list helpers read it without a check.
std::unique_ptr<DisplayNameTables> DisplayNames;

namespace {

// Win32 numbers for the virtual keys and the button bits of mouse messages, which the key table
// entries follow.
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kMkLeft = 0x1, kMkRight = 0x2, kMkShift = 0x4, kMkControl = 0x8, kMkMiddle = 0x10;

// Set once the main window has been torn down; it ends the message loop and keeps the teardown
// from running twice.
bool quitPosted = false;
int quitCode = 0;
bool closeRequested = false;  // WM_CLOSE waits for the end of the running frame
// The message loop turns this into APP_ENTER after it has drained the events.
bool screenReadyPosted = false;

// Lowest byte first, independent of the machine: bytes 1, 2, 0, 0 give 513. The caller must make
// sure that four bytes follow offset.
std::uint32_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

void PutWord(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool NameEmpty(const char* name) {
    return name[0] == '\0';
}

int ModeInfo(const DisplayChoiceRecord& c, int* width, int* height, int* hardware) {
    return r3d_GetModeInfo(c.driver, c.device, c.mode, width, height, nullptr, hardware);
}

void (*debugSink)(const char*) = nullptr;

}  // namespace

namespace {
// -1 until the first line: then read from PELLIWHIRL_DEBUG.
int debugOutputState = -1;
// Keeps the warning about the folder to one per run, though the settings are written more than
// once.
bool unwritableReported = false;
}  // namespace

// The environment variable is looked up at the first line and the answer kept. Unset, empty or
// exactly "0" means off; other text switches the output on.
void DebugOutput(const char* text) {
    if (debugOutputState < 0) {
        const char* v = std::getenv(kDebugOutputVariable);
        debugOutputState = (v && *v && std::strcmp(v, "0") != 0) ? 1 : 0;
    }
    if (debugOutputState == 1)
        LogWarning(text);
}

// Written whatever the debug switch says; the switch is tested only in DebugOutput.
void LogWarning(const char* text) {
    if (debugSink)
        debugSink(text);
    else
        std::fputs(text, stderr);
}

void SetDebugOutputSink(void (*sink)(const char* text)) {
    debugSink = sink;
}

void SetDebugOutputEnabled(int enabled) {
    // A negative value forgets the answer, so the next debug line reads the environment variable
    // again.
    debugOutputState = enabled < 0 ? -1 : (enabled ? 1 : 0);
}

void ReportUnwritableFolder(const std::string& path) {
    if (unwritableReported)
        return;
    unwritableReported = true;
    LogWarning(("Pelliwhirl: can not write \"" + path +
                "\"; the program folder is not writable, so settings and high scores are not "
                "saved.\n")
                   .c_str());
}

// ---- display.dat ----

bool ParseDisplaySettings(std::span<const std::uint8_t> bytes, DisplayChoiceRecord& saved,
                          std::int32_t& highDetail) {
    // Whole words only, and no more than the record holds. A file of 10 bytes gives two words, so
    // driver and device are set and the mode keeps its value.
    const std::size_t words = std::min<std::size_t>(bytes.size(), kDisplaySettingsSize) / 4;
    std::int32_t* targets[3] = {&saved.driver, &saved.device, &saved.mode};
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t value = ReadWord(bytes, i * 4);
        // The indices are taken as they come, without a range check; ChooseDefaultDisplay compares
        // them with the name tables before use. The fourth word is reduced to 0 or 1.
        if (i < 3)
            *targets[i] = static_cast<std::int32_t>(value);
        else
            highDetail = value != 0 ? 1 : 0;
    }
    return words > 0;
}

// Writes the word order that ParseDisplaySettings reads: driver, device, mode, high detail.
std::array<std::uint8_t, kDisplaySettingsSize> FormatDisplaySettings(
    const DisplayChoiceRecord& choice, std::int32_t highDetail) {
    std::array<std::uint8_t, kDisplaySettingsSize> out{};
    PutWord(out.data(), static_cast<std::uint32_t>(choice.driver));
    PutWord(out.data() + 4, static_cast<std::uint32_t>(choice.device));
    PutWord(out.data() + 8, static_cast<std::uint32_t>(choice.mode));
    PutWord(out.data() + 12, highDetail != 0 ? 1u : 0u);
    return out;
}

bool ReadDisplaySettings(const std::string& path, DisplayChoiceRecord& saved,
                         std::int32_t& highDetail) {
    const auto bytes = platform::ReadWholeFile(path);
    // With no readable file, both outputs keep the caller's values, so defaults set beforehand
    // remain in force.
    return bytes && ParseDisplaySettings(*bytes, saved, highDetail);
}

bool WriteDisplaySettings(const std::string& path, const DisplayChoiceRecord& choice,
                          std::int32_t highDetail) {
    const auto bytes = FormatDisplaySettings(choice, highDetail);
    // The atomic write keeps a failed save from leaving half a record behind.
    if (platform::WriteFileAtomic(path, bytes))
        return true;
    ReportUnwritableFolder(path);
    return false;
}

namespace {
std::string settingsPathOverride;
}  // namespace

void SetDisplaySettingsPath(const std::string& path) {
    settingsPathOverride = path;
}

// Looks for a path in this order: the override, the program folder, and the bare file name, which
// is then relative to the working folder.
std::string DisplaySettingsPath() {
    if (!settingsPathOverride.empty())
        return settingsPathOverride;
    const std::string folder = platform::ProgramFolder();
    if (folder.empty())
        return kDisplaySettingsFileName;
    // A folder that already ends in a slash, such as the root, gets no second one.
    return folder + (folder.back() == '/' ? "" : "/") + kDisplaySettingsFileName;
}

// ---- name tables ----

int DisplayNameTables::Enumerate() {
    return r3d_Enumerate(drivers, devices, modes);
}

namespace {
// Guards the flat tables: an index outside the list yields an empty name, which loops take for the
// end of the list. They can therefore step one past the last entry.
bool InList(int index) {
    return index >= 0 && index < kR3dListEntries;
}
}  // namespace

const char* DisplayNameTables::Driver(int driver) const {
    return InList(driver) ? drivers[driver] : "";
}

const char* DisplayNameTables::Device(int driver, int device) const {
    // One row of kR3dListEntries devices per driver: driver 1, device 2 lies at kR3dListEntries +
    // 2.
    return InList(driver) && InList(device) ? devices[driver * kR3dListEntries + device] : "";
}

const char* DisplayNameTables::Mode(int driver, int device, int mode) const {
    if (!InList(driver) || !InList(device) || !InList(mode))
        return "";
    // The device's flat index times the list length, plus the mode, so each pair of driver and
    // device has its own run of modes.
    return modes[(driver * kR3dListEntries + device) * kR3dListEntries + mode];
}

namespace {

// The index names an entry of its list as the dialog shows it: the list runs from its first
// name up to the first empty one.
bool Listed(int index, const auto& name) {
    if (index < 0 || index >= kR3dListEntries)
        return false;
    // Every name up to the index must be filled, not just its own: with A, B, empty, D the index 1
    // is listed and 3 is not.
    for (int i = 0; i <= index; ++i)
        if (NameEmpty(name(i)))
            return false;
    return true;
}

// Goes from driver to device to mode, because the later lists are chosen by the earlier indices,
// which must be valid first.
bool SavedChoiceListed(const DisplayNameTables& names, const DisplayChoiceRecord& c) {
    return Listed(c.driver, [&](int i) { return names.Driver(i); }) &&
           Listed(c.device, [&](int i) { return names.Device(c.driver, i); }) &&
           Listed(c.mode, [&](int i) { return names.Mode(c.driver, c.device, i); });
}

}  // namespace

// Fills the global DisplayChoice with the first hardware device of driver 0 and then takes the
// saved choice or looks for a 640 x 480 mode. It returns 0 only when there is no driver at all.
int ChooseDefaultDisplay(const DisplayNameTables& names, const DisplayChoiceRecord& saved) {
    DisplayChoiceRecord& c = DisplayChoice;
    c = DisplayChoiceRecord{};
    if (NameEmpty(names.Driver(0))) {
        r3d_MessageBox("No usable 3D display device was found.", "Program Aborting", 0);
        return 0;
    }
    int width = 0, height = 0;
    // Sets ChoiceIsHardware for the first device, which the loop tests before it moves on.
    ModeInfo(c, &width, &height, &ChoiceIsHardware);
    while (!NameEmpty(names.Device(c.driver, c.device)) && ChoiceIsHardware == 0) {
        ++c.device;
        // The new index may be one past the last device, so the name is tested before its mode is
        // asked for.
        if (!NameEmpty(names.Device(c.driver, c.device)))
            ModeInfo(c, &width, &height, &ChoiceIsHardware);
    }
    // The search ran off the list without finding hardware; the first device serves as the
    // software choice.
    if (NameEmpty(names.Device(c.driver, c.device)))
        c.device = 0;

    if (ChoiceIsHardware == 0) {
        r3d_MessageBox(
            "Pelliwhirl can not detect any 3D hardware for this PC.  You can try the software "
            "renderer, but it will probably perform poorly.",
            "Warning", 0);
        // Leaves device and mode at 0; on this way the saved choice is not looked at.
        return 1;
    }
    // A saved choice stands only if every index still names a listed entry; a stale or
    // damaged display.dat gets the 640 x 480 default instead.
    if (saved != DisplayChoiceRecord{} && SavedChoiceListed(names, saved)) {
        // ChoiceIsHardware still describes the device found above; PelliwhirlMain asks again once
        // the dialog has closed.
        c = saved;
    } else {
        ModeInfo(c, &width, &height, nullptr);
        while (!NameEmpty(names.Mode(c.driver, c.device, c.mode)) &&
               !(width == 640 && height == 480)) {
            ++c.mode;
            if (!NameEmpty(names.Mode(c.driver, c.device, c.mode)))
                ModeInfo(c, &width, &height, nullptr);
        }
    }
    // No 640 x 480 mode in the list, so the first mode is used.
    if (NameEmpty(names.Mode(c.driver, c.device, c.mode)))
        c.mode = 0;
    return 1;
}

// ---- the dialog ----

namespace {

// Rows go in by table order without gaps, so a row number is also a table index, which the Play
// button relies on. The first entry is added even when empty, so the list has at least one row.
void FillList(platform::DialogState& dialog, int id, int count,
              const char* (*name)(const DisplayNameTables&, int)) {
    dialog.ListAddString(id, name(*DisplayNames, 0));
    for (int i = 1; i < count && !NameEmpty(name(*DisplayNames, i)); ++i)
        dialog.ListAddString(id, name(*DisplayNames, i));
}

void FillDrivers(platform::DialogState& dialog) {
    FillList(dialog, kDialogDriverList, kR3dListEntries,
             [](const DisplayNameTables& n, int i) { return n.Driver(i); });
}

// Reads the driver from DisplayChoice, so that must be set before the list is filled; FillModes
// needs the device as well.
void FillDevices(platform::DialogState& dialog) {
    FillList(dialog, kDialogDeviceList, kR3dListEntries,
             [](const DisplayNameTables& n, int i) { return n.Device(DisplayChoice.driver, i); });
}

void FillModes(platform::DialogState& dialog) {
    FillList(dialog, kDialogModeList, kR3dListEntries, [](const DisplayNameTables& n, int i) {
        return n.Mode(DisplayChoice.driver, DisplayChoice.device, i);
    });
}

// Shows the current indices as the lists' selections: each list takes the text of the
// entry at the current index and selects the first entry, from the top, whose text begins
// with it (case ignored). Of two equal names the first is selected.
void SelectByText(platform::DialogState& dialog, int id, int index) {
    std::string text;
    dialog.ListGetText(id, index, text);
    dialog.ListSelectString(id, -1, text);
}

void SelectCurrent(platform::DialogState& dialog) {
    SelectByText(dialog, kDialogDriverList, DisplayChoice.driver);
    SelectByText(dialog, kDialogDeviceList, DisplayChoice.device);
    SelectByText(dialog, kDialogModeList, DisplayChoice.mode);
}

// A list without a selection counts as its first entry.
int Selection(const platform::DialogState& dialog, int id) {
    // Turns the negative answer for no selection into row 0, so DisplayChoice does not get a
    // negative index.
    const int sel = dialog.ListGetCurSel(id);
    return sel < 0 ? 0 : sel;
}

}  // namespace

const platform::DialogTemplate& DisplaySettingsDialog() {
    using K = platform::DialogControlKind;
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    static const platform::DialogTemplate dialog = [] {
        platform::DialogTemplate t;
        t.width = 275;
        t.height = 136;
        t.controls = {
            {K::Picture, -1, "", 5, 4, 264, 26, ""},
            {K::Label, -1, "Display Device", 7, 34, 80, 8, ""},
            {K::ListBox, kDialogDriverList, "", 7, 44, 84, 60, ""},
            {K::Label, -1, "3D Device", 96, 34, 80, 8, ""},
            {K::ListBox, kDialogDeviceList, "", 96, 44, 84, 60, ""},
            {K::Label, -1, "Video Mode", 185, 34, 80, 8, ""},
            {K::ListBox, kDialogModeList, "", 185, 44, 84, 60, "Window"},
            {K::CheckBox, kDialogHighDetail, "High Detail Graphics", 7, 114, 100, 10, ""},
            {K::DefaultButton, kDialogPlay, "Play", 165, 112, 50, 16, ""},
            {K::Button, kDialogExit, "Exit", 219, 112, 50, 16, ""},
        };
        // Drawn in code, because the dialog comes up before InitApp loads the archive.
        t.picture = MakeBannerPicture();
        return t;
    }();
    return dialog;
}

bool DisplaySettingsDlgProc(platform::DialogState& dialog, unsigned message, int id,
                            int /*notification*/) {
    if (!DisplayNames)
        return false;
    // The lists must be filled before SelectCurrent, which looks up the text of the current rows.
    if (message == platform::kDialogInit) {
        dialog.SetTitle(kAppTitle);
        FillDrivers(dialog);
        FillDevices(dialog);
        FillModes(dialog);
        SelectCurrent(dialog);
        dialog.CheckButton(kDialogHighDetail, HighDetail != 0);
        return false;
    }
    if (message != platform::kDialogCommand)
        return false;
    switch (id) {
        case kDialogPlay:
            // Row numbers are stored directly as table indices. Exit leaves DisplayChoice as the
            // list clicks have made it, but the program then ends without saving.
            DisplayChoice.driver = Selection(dialog, kDialogDriverList);
            DisplayChoice.device = Selection(dialog, kDialogDeviceList);
            DisplayChoice.mode = Selection(dialog, kDialogModeList);
            HighDetail = dialog.IsButtonChecked(kDialogHighDetail) ? 1 : 0;
            dialog.EndDialog(1);
            return true;
        case kDialogExit:
            dialog.EndDialog(0);
            return true;
        case kDialogDriverList: {
            const int sel = dialog.ListGetCurSel(kDialogDriverList);
            // Choosing the same driver again changes nothing, so the device and mode already
            // picked are kept.
            if (sel >= 0 && sel != DisplayChoice.driver) {
                // Devices and modes belong to a driver, so both start over at 0, and this must
                // come before the refills, which read DisplayChoice.
                DisplayChoice = {sel, 0, 0};
                dialog.ListResetContent(kDialogDeviceList);
                dialog.ListResetContent(kDialogModeList);
                FillDevices(dialog);
                FillModes(dialog);
                // The refilled lists have lost their selection, so it is set again from
                // DisplayChoice.
                SelectCurrent(dialog);
            }
            return false;
        }
        case kDialogDeviceList: {
            const int sel = dialog.ListGetCurSel(kDialogDeviceList);
            if (sel >= 0 && sel != DisplayChoice.device) {
                // The driver stays; only the mode list depends on the device and is rebuilt.
                DisplayChoice.device = sel;
                DisplayChoice.mode = 0;
                dialog.ListResetContent(kDialogModeList);
                FillModes(dialog);
                SelectCurrent(dialog);
            }
            return false;
        }
        default:
            return false;
    }
}

platform::RgbaImage MakeBannerPicture() {
    // A night sky over a violet horizon, with a few stars set by a fixed pattern.
    platform::RgbaImage image;
    image.width = 264;
    image.height = 42;
    image.pixels.resize(std::size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
            // Runs from 0 in the top row to 255 in the bottom one. In row 20 it is 20 * 255 / 41 =
            // 124, which makes red 10 + 53 = 63.
            const int t = y * 255 / (image.height - 1);
            p[0] = static_cast<std::uint8_t>(10 + t * 110 / 255);
            p[1] = static_cast<std::uint8_t>(8 + t * 20 / 255);
            p[2] = static_cast<std::uint8_t>(40 + t * 120 / 255);
            p[3] = 255;
            // Unsigned products wrap in a defined way, so the stars fall on the same pixels every
            // time, roughly one in 97. Pixel 0, 0 hashes to 0 and is a star; the last eight rows
            // stay free.
            const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
            if (hash % 97 == 0 && y < image.height - 8)
                p[0] = p[1] = p[2] = 230;
        }
    }
    return image;
}

// ---- window ----

namespace {

// Sets SourceRect to the full client size again, which also undoes an earlier halving.
void RecomputeRects() {
    int x = 0, y = 0, width = 0, height = 0;
    platform::WindowClientArea(x, y, width, height);
    SourceRect = {0, 0, width, height};
    WindowRect = {x, y, x + width, y + height};
}

void WindowedResize() {
    // Stays 0 until the new size is in force, so a move or size event handled meanwhile does not
    // touch the rectangles.
    IsReady = 0;
    RecomputeRects();
    if (ChoiceIsHardware == 0 &&
        r3d_MessageBox(
            "Would you like to optimize rendering performance at the expense of visual quality?",
            kAppTitle, platform::kMbYesNo) == platform::kIdYes) {
        // Half of each side: an 800 x 600 window is rendered at 400 x 300, a quarter of the
        // pixels, and stretched to the window.
        SourceRect.right /= 2;
        SourceRect.bottom /= 2;
    }
    const int r =
        r3d_WindowSize(WindowRect.left, WindowRect.top, WindowRect.right, WindowRect.bottom,
                       SourceRect.left, SourceRect.top, SourceRect.right, SourceRect.bottom);
    // Neither failure ends the program; the user is told, and the size is then read back from the
    // renderer.
    if (r == 2) {
        r3d_MessageBox(
            "Insufficient video memory available for new window size. Reverting to previous "
            "window size.",
            kAppTitle, 0);
    } else if (r == 0) {
        r3d_MessageBox(r3d_GetErrorText(), "r3d_WindowSize", 0);
    }
    // Asked of the renderer instead of taken from the rectangles, since the change may have been
    // refused.
    r3d_GetScreenInfo(&ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
    FrameBuffersChanged = 1;
    IsReady = 1;
}

// WM_DESTROY.
void DestroyMainWindow() {
    // The game lists go first, while the renderer and the sound are still up.
    ReleaseGameLists();
    r3d_Shutdown();
    WriteDisplaySettings(DisplaySettingsPath(), DisplayChoice, HighDetail);
    if (SoundFlag)
        ShutdownSound();
    CurrentSong = nullptr;  // the songs are gone with the sound
    platform::CloseFirstJoystick();
    FreeLoadingFont();
    // From here on HandleCloseRequest reports the end and does not come back into this function.
    // The platform window itself is closed by PelliwhirlMain after the loop.
    quitPosted = true;
    quitCode = 0;
}

// The button-state word of a mouse message: buttons down, Shift and Ctrl.
int ButtonStateWord() {
    // The platform's mask has the middle button as 2 and the right one as 4, so the bits are
    // translated. The right button with Ctrl held gives 2 + 8 = 10.
    const platform::MouseState mouse = platform::GetMouseState();
    int word = 0;
    if (mouse.buttons & 0x1)
        word |= kMkLeft;
    if (mouse.buttons & 0x4)
        word |= kMkRight;
    if (mouse.buttons & 0x2)
        word |= kMkMiddle;
    if (KeyHeld(kVkShift))
        word |= kMkShift;
    if (KeyHeld(kVkControl))
        word |= kMkControl;
    return word;
}

}  // namespace

void MainWndProc(const platform::Event& event) {
    using T = platform::EventType;
    switch (event.type) {
        case T::Activate:
            if (event.active) {
                if (CurrentSong)
                    CurrentSong->Resume();
                // In full screen this event does not set IsActive; the size event does.
                if (IsWindowed)
                    IsActive = 1;
                DebugOutput("RESUMED\n");
            } else {
                if (CurrentSong)
                    CurrentSong->Pause();
                DebugOutput("PAUSED\n");
                IsActive = 0;
            }
            // A key released while another window has the focus sends no release here and would
            // otherwise stay marked as held.
            ClearKeyTable();
            break;
        case T::Move:
            if (IsReady && IsActive) {
                // Coordinates are narrowed to signed 16 bits, so 65535 is read as -1, a window
                // reaching past the left or top border.
                r3d_WindowMoved(static_cast<std::int16_t>(event.x),
                                static_cast<std::int16_t>(event.y));
                RecomputeRects();
            }
            break;
        case T::Size:
            // Updated before the test below, so a size event that reports an inactive window
            // causes no resize.
            IsActive = event.active ? 1 : 0;
            if (IsWindowed && IsReady && IsActive)
                WindowedResize();
            break;
        case T::KeyDown:
            // The key table is indexed by virtual-key code, so the platform's scancode and keycode
            // are translated first.
            MarkKeyDown(platform::VirtualKeyForKey(event.scancode, event.keycode));
            break;
        case T::KeyUp:
            MarkKeyUp(platform::VirtualKeyForKey(event.scancode, event.keycode));
            break;
        case T::MouseDown:
            // The entry of the message's button-state word: 1 left, 2 right, plus 4 with
            // Shift and 8 with Ctrl held, so a Shift-click marks entry 5.
            if (event.button == 1 || event.button == 3)
                MarkKeyDown(ButtonStateWord());
            break;
        case T::MouseUp:
            // Either button's release clears entry 1 only.
            if (event.button == 1 || event.button == 3)
                MarkKeyUp(1);
            break;
        case T::Close:
        case T::Quit:
            CloseMainWindow();
            break;
        case T::Char:
        case T::MouseMove:
            break;
    }
}

void CloseMainWindow() {
    closeRequested = true;
}

bool CloseRequested() {
    return closeRequested;
}

// Called after each event and after each frame, the points where nothing uses the lists or the
// renderer. The teardown happens at most once; later calls just report it.
bool HandleCloseRequest() {
    if (closeRequested && !quitPosted)
        DestroyMainWindow();
    return quitPosted;
}

void PostScreenReadyMessage() {
    screenReadyPosted = true;
}

bool QuitPosted() {
    return quitPosted;
}

// ---- start-up ----

namespace {

// Windowed mode opens at a fixed size and can be resized down to a minimum; full screen takes the
// size of the chosen mode. On 0 the caller shows the platform's error text.
int OpenMainWindow(bool windowed) {
    platform::WindowSettings settings;
    settings.title = kAppTitle;
    settings.opengl = true;
    if (windowed) {
        settings.width = kWindowedWidth;
        settings.height = kWindowedHeight;
        settings.fullscreen = false;
        settings.resizable = true;
        settings.minWidth = kMinTrackWidth;
        settings.minHeight = kMinTrackHeight;
    } else {
        int width = 0, height = 0;
        ModeInfo(DisplayChoice, &width, &height, nullptr);
        settings.width = width;
        settings.height = height;
        settings.fullscreen = true;
    }
    if (!platform::OpenWindow(settings))
        return 0;
    // Needed before r3d_Initialize, which is given this handle.
    MainWindow = platform::NativeWindow();
    // The window is shown and not minimised: what the first WM_SIZE says.
    IsActive = 1;
    if (windowed) {
        platform::ShowMouseCursor(true);
        RecomputeRects();
        // The renderer learns the rectangles of a window before it is initialised; full screen
        // passes none.
        r3d_SetWindowRects(WindowRect.left, WindowRect.top, WindowRect.right, WindowRect.bottom,
                           SourceRect.left, SourceRect.top, SourceRect.right, SourceRect.bottom);
    } else {
        platform::ShowMouseCursor(false);
    }
    platform::KeepDisplayAwake();  // SC_SCREENSAVE and SC_MONITORPOWER are refused
    return 1;
}

// Returns the program's exit code: quitCode after a close, 1 when InitApp fails.
int RunMessageLoop() {
    IsReady = 1;
    while (true) {
        platform::Event event;
        // All waiting events are handled before a frame, with a close check after each, so no
        // event reaches a window already torn down.
        while (platform::PollEvent(event)) {
            MainWndProc(event);
            if (HandleCloseRequest())
                return quitCode;
        }
        // Applied after the events and before the frame, so the frame already sees the new state.
        if (screenReadyPosted) {
            screenReadyPosted = false;
            AppState = APP_ENTER;
        }
        if (IsActive && IsReady) {
            if (!IsInitialised) {
                if (!InitApp())
                    return 1;
                IsInitialised = 1;
            }
            if (CurrentSong)
                CurrentSong->Resume();
            AppFrame();
            // A leave action of the frame asked for the close: the window goes now that
            // the frame is over.
            if (HandleCloseRequest())
                return quitCode;
        } else {
            platform::WaitEvent();  // nothing runs until the window is active again
        }
    }
}

}  // namespace

// Each stage needs the one before it: names for the choice, the choice for the window, the window
// for the renderer. A failure or Exit ends the run with 0.
int PelliwhirlMain() {
    DisplayNames = std::make_unique<DisplayNameTables>();
    if (!DisplayNames->Enumerate()) {
        r3d_MessageBox(r3d_GetErrorText(), "Program Aborting", 0);
        return 0;
    }
    DisplayChoiceRecord saved;
    // The result can be ignored: without a file, saved keeps its default values, which
    // ChooseDefaultDisplay takes as no saved choice.
    ReadDisplaySettings(DisplaySettingsPath(), saved, HighDetail);
    if (!ChooseDefaultDisplay(*DisplayNames, saved))
        return 0;
    if (platform::RunDialog(DisplaySettingsDialog(), DisplaySettingsDlgProc) == 0)
        return 0;
    int width = 0, height = 0;
    // Asked again because the dialog may have changed the choice; this also brings
    // ChoiceIsHardware up to date.
    ModeInfo(DisplayChoice, &width, &height, &ChoiceIsHardware);
    // Saved before the window opens, so the choice is kept even if the start fails further on.
    WriteDisplaySettings(DisplaySettingsPath(), DisplayChoice, HighDetail);

    // A mode of size 0 x 0 stands for running in a window.
    IsWindowed = (width == 0 && height == 0) ? 1 : 0;
    if (!OpenMainWindow(IsWindowed != 0)) {
        r3d_MessageBox(platform::LastWindowError().c_str(), "Fatal Error - Program Aborting", 0);
        return 0;
    }
    if (!r3d_Initialize(MainWindow, kFarClip, kFieldOfView, DisplayChoice.driver,
                        DisplayChoice.device, DisplayChoice.mode)) {
        r3d_MessageBox(r3d_GetErrorText(), "Fatal Error - Program Aborting", 0);
        // The message loop never ran, so its teardown did not either; renderer and window are
        // closed here.
        r3d_Shutdown();
        platform::CloseWindow();
        return 0;
    }
    const int result = RunMessageLoop();
    platform::CloseWindow();
    return result;
}

int InitApp() {
    // Must come before the archive is loaded, so that relative file names lead to the program
    // folder.
    platform::SetWorkingFolder(platform::ProgramFolder());
    // Without its archive the game has nothing to show: one message naming the file, then
    // the end, instead of a box for every picture and an empty game.
    wad_LoadArchive();
    if (!_wad_Archive().problem.empty()) {
        const std::string text = "Can't start: " + _wad_Archive().problem + ".";
        r3d_MessageBox(text.c_str(), "Fatal Error - Program Aborting", 0);
        return 0;
    }
    // LoadLoadingImage scales by ScreenWidth, so the size has to be known before it is called.
    r3d_GetScreenInfo(&ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
    r3d_SetTime(0);
    BuildSinCosTables();
    SetScoreFileName(kDefaultScoreFileName);
    WriteDefaultScoreFiles();
    ClearModelRegistry();
    r3d_MatrixIdentity(&CameraMatrix);
    r3d_MatrixIdentity(&PanelMatrix);
    r3d_MatrixIdentity(&SpareMatrix);
    r3d_EnableSpecular(1);
    r3d_SetLightLocationColor(1.2f, 1.2f, -9.0f, 1.0f, 1.0f, 1.0f);
    r3d_LightSetAmbient(0.0f, 0.0f, 0.0f);
    r3d_SetFilteringAndMipMapOptions(3);
    // Moves the camera back 10 units along z; this has to follow the identity call, which would
    // overwrite it.
    CameraMatrix.pz = -10.0f;
    CameraMatrix.py = 0.0f;
    TransitionOffset = 0.0f;
    // Seeded from the clock, so the random draws differ from run to run.
    SeedRuntimeRand(platform::TimeMs());
    InitStars();
    InitSound();
    // The cache comes before the loading picture, which is looked up in it, and the picture before
    // the screen that shows it.
    LoadImageCache();
    LoadLoadingImage();
    ShowLoadingScreen();
    SetNextConfigName(kHomeConfigName);
    PlayerList.AddTail();
    // The present hooks are fetched and only two entries replaced, so hooks set elsewhere survive.
    FrameLoopHooks frameHooks = GetFrameLoopHooks();
    frameHooks.pollControls = PollControlState;
    frameHooks.loadScreenConfig = LoadScreenConfigHook;
    SetFrameLoopHooks(frameHooks);
    ConnectLevelStages();
    ConnectHighScores();
    ConnectPacks();
    ConnectArena();
    return 1;
}

int AppFrame() {
    // Once an exit is requested no further frame runs, though the message loop goes on until the
    // close is handled.
    if (!ExitRequested)
        RunFrame();
    return 1;
}

void LoadLoadingImage() {
    // A square that grows with the screen width: 256 pixels at 640, 320 at 800, 409 at 1024.
    const int side = ScreenWidth * 256 / 640;
    if (side <= 0 || !r3d_SurfaceCreate(&LoadingSurface, side, side)) {
        // -1 tells ShowLoadingScreen that there is nothing to draw, so a failure here does not
        // stop the start.
        LoadingSurface = -1;
        return;
    }
    // A missing or empty picture leaves the (black) surface as it is.
    const int picture = FindCachedImage("loading.bmp");
    const _R3D_SURFACE* source = picture >= 0 ? _r3d_SurfaceRecord(picture) : nullptr;
    if (source && source->width > 0 && source->height > 0)
        _r3d_SmoothStretch(picture, LoadingSurface);
}

void ShowLoadingScreen() {
    const _R3D_SURFACE* surface =
        LoadingSurface >= 0 ? _r3d_SurfaceRecord(LoadingSurface) : nullptr;
    if (!surface)
        return;
    // Centred, with inclusive right and bottom edges: a 256-pixel square on 640 x 480 covers
    // columns 192 to 447 and rows 112 to 367.
    const int left = ScreenWidth / 2 - surface->width / 2;
    const int top = ScreenHeight / 2 - surface->height / 2;
    const int right = left + surface->width - 1;
    const int bottom = top + surface->height - 1;
    auto blit = [&] {
        r3d_2DBlit(LoadingSurface, 0, surface->width - 1, 0, surface->height - 1, left, right, top,
                   bottom, 1);
    };
    blit();
    if (!r3d_PageFlip(1, 1))
        r3d_MessageBox(r3d_GetErrorText(), "Error", 0);
    // Drawn once more after the flip, so the page that is now being drawn to holds the picture as
    // well.
    blit();
}

void NoOp() {}

// Puts the shell's variables back to their starting values without closing anything: window and
// surface handles are just forgotten, so their owners must be shut down separately. The debug sink
// and the display name tables stay as they are.
void ResetAppShell() {
    DisplayChoice = {};
    ChoiceIsHardware = 0;
    HighDetail = 1;
    IsWindowed = IsActive = IsReady = IsInitialised = ExitRequested = FrameBuffersChanged = 0;
    MainWindow = nullptr;
    ScreenWidth = ScreenHeight = 0;
    SourceRect = WindowRect = {};
    LoadingSurface = -1;
    unwritableReported = false;
    debugOutputState = -1;
    settingsPathOverride.clear();
    quitPosted = false;
    quitCode = 0;
    closeRequested = false;
    screenReadyPosted = false;
    CurrentSong = nullptr;
    PlayerList.Clear();
    ClearKeyTable();
}
