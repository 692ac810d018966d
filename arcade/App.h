#pragma once
// Pelliwhirl's application shell: display enumeration, the default display choice, the
// display-settings dialog and its settings file "display.dat", the window and its event
// handling (the window procedure), the message loop, and the one-time start-up InitApp.
//
// Everything runs on the one window thread. The frame itself is FrameLoop.h.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "arcade/CursorList.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "render3d/Device.h"
#include "render3d/Display.h"

// Driver, 3D-device and mode index into the enumeration's tables.
struct DisplayChoiceRecord {
    std::int32_t driver = 0;
    std::int32_t device = 0;
    std::int32_t mode = 0;
    bool operator==(const DisplayChoiceRecord&) const = default;
};

struct SongEntry;

extern DisplayChoiceRecord DisplayChoice;
extern std::int32_t ChoiceIsHardware;     // hardware flag of the last choice looked at
extern std::int32_t HighDetail;           // "High Detail Graphics", start value 1
extern std::int32_t IsWindowed;           // the chosen mode is the "Window" entry
extern std::int32_t IsActive;             // frames run only while set
extern std::int32_t IsReady;              // the message loop runs; cleared during a resize
extern std::int32_t IsInitialised;        // InitApp has run
extern std::int32_t ExitRequested;        // AppFrame runs no more frames
extern std::int32_t FrameBuffersChanged;  // set after a windowed resize
extern void* MainWindow;
extern std::int32_t ScreenWidth, ScreenHeight;  // back-buffer size in pixels
extern R3dRect SourceRect;                      // the back-buffer area shown (windowed mode)
extern R3dRect WindowRect;  // the client area in desktop coordinates (windowed mode)
extern int LoadingSurface;  // the loading picture's surface handle (-1: none)
// The running configuration's song (Audio.h), or null.
extern SongEntry* CurrentSong;

// The player: lives and score. PlayerList holds exactly one record after start-up.
inline constexpr std::int32_t kPlayerStartLives = 3;
struct PlayerRecord {
    PlayerRecord* next = nullptr;
    PlayerRecord* prev = nullptr;
    std::int32_t lives = kPlayerStartLives;
    std::int32_t score = 0;
};
extern CursorList<PlayerRecord> PlayerList;
// score + points, held to the int32 range: points come from the configuration files.
inline void AddScore(PlayerRecord& player, std::int32_t points) {
    const std::int64_t sum = std::int64_t{player.score} + points;
    player.score = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

inline constexpr char kAppTitle[] = "Pelliwhirl v1.51c";
inline constexpr char kDisplaySettingsFileName[] = "display.dat";
inline constexpr float kFarClip = 184800.0f;
inline constexpr float kFieldOfView = 75.0f;
// The window's client area (a 640 x 500 frame held about 640 x 480 of client area).
inline constexpr int kWindowedWidth = 640;
inline constexpr int kWindowedHeight = 480;
inline constexpr int kMinTrackWidth = 320;
inline constexpr int kMinTrackHeight = 260;

// ---- the settings file ----

// display.dat: driver, device, mode and HighDetail as four little-endian 32-bit words.
inline constexpr std::size_t kDisplaySettingsSize = 16;

// Takes what the file's bytes supply: each whole word present replaces its value (a
// short file leaves the rest as they are; HighDetail is 1 for any non-zero word). False
// when there is nothing to read.
bool ParseDisplaySettings(std::span<const std::uint8_t> bytes, DisplayChoiceRecord& saved,
                          std::int32_t& highDetail);
std::array<std::uint8_t, kDisplaySettingsSize> FormatDisplaySettings(
    const DisplayChoiceRecord& choice, std::int32_t highDetail);
// Reads the file at path into saved and highDetail; a missing or unreadable file changes
// nothing. False when nothing was read.
bool ReadDisplaySettings(const std::string& path, DisplayChoiceRecord& saved,
                         std::int32_t& highDetail);
// Replaces the file whole and atomically; false when it cannot be written (the first such
// failure of the run is reported on stderr, ReportUnwritableFolder).
bool WriteDisplaySettings(const std::string& path, const DisplayChoiceRecord& choice,
                          std::int32_t highDetail);
// Where the program keeps display.dat: its own folder (the working directory when the
// program's folder cannot be found).
std::string DisplaySettingsPath();
// Another place for display.dat ("" for the program's folder; tests).
void SetDisplaySettingsPath(const std::string& path);

// ---- the enumeration's name tables ----

// The three tables r3d_Enumerate fills: 32 driver names, 32 device names per driver and
// 32 mode names per device, each list ended by an empty name.
struct DisplayNameTables {
    char drivers[kR3dListEntries][kR3dNameLength] = {};
    char devices[kR3dListEntries * kR3dListEntries][kR3dNameLength] = {};
    char modes[kR3dListEntries * kR3dListEntries * kR3dListEntries][kR3dNameLength] = {};

    int Enumerate();  // r3d_Enumerate into the tables
    // The names; "" for indices outside the tables.
    const char* Driver(int driver) const;
    const char* Device(int driver, int device) const;
    const char* Mode(int driver, int device, int mode) const;
};
extern std::unique_ptr<DisplayNameTables> DisplayNames;

// Steps 3 to 5 of the start: the first hardware device of driver 0, then the saved choice
// (when each of its indices names a listed entry) or the first 640 x 480 mode. Shows the
// "Warning" box when there is no hardware device. Leaves DisplayChoice and ChoiceIsHardware
// set; 1. Without any driver: the "Program Aborting" box and 0.
int ChooseDefaultDisplay(const DisplayNameTables& names, const DisplayChoiceRecord& saved);

// ---- the display-settings dialog (resource 102) ----

inline constexpr int kDialogPlay = 1;
inline constexpr int kDialogExit = 2;
inline constexpr int kDialogDriverList = 1003;
inline constexpr int kDialogDeviceList = 1004;
inline constexpr int kDialogModeList = 1005;
inline constexpr int kDialogHighDetail = 1007;

// The dialog's template; a scripted run picks the "Window" mode (platform/Script.md).
const platform::DialogTemplate& DisplaySettingsDialog();
// The banner across the top of the dialog (resource 112).
platform::RgbaImage MakeBannerPicture();
// The dialog procedure over DisplayNames, DisplayChoice and HighDetail.
bool DisplaySettingsDlgProc(platform::DialogState& dialog, unsigned message, int id,
                            int notification);

// ---- window, loop, start-up ----

// The whole run (WinMain): 0 on every early end, otherwise the quit message's code.
int PelliwhirlMain();
// The window procedure for one event of the window's pump.
void MainWndProc(const platform::Event& event);
// WM_CLOSE: asks for the window to be destroyed. What the leave actions of the level stage
// and the scene objects call after setting ExitRequested; the request is carried out by
// the message loop once the running frame is over (HandleCloseRequest), never inside it.
void CloseMainWindow();
bool CloseRequested();
// Carries out a pending close request (WM_DESTROY: the 3D layer shuts down, the settings
// are written, sound stops and CurrentSong becomes null, the quit message is posted).
// Whether the quit message is posted.
bool HandleCloseRequest();
// The loader's screen-ready message (WM_USER, lParam 2): handled by the next pass of the
// message loop, before its frame.
void PostScreenReadyMessage();
// Whether the window has been destroyed (the quit message is posted).
bool QuitPosted();

int InitApp();   // 1; 0 (after a message) when the resource archive cannot be read
int AppFrame();  // RunFrame unless ExitRequested; 1
void LoadLoadingImage();
void ShowLoadingScreen();
void NoOp();

// The debugger-output lines ("PAUSED\n", "RESUMED\n", the loader's tag names, ...) go to
// stderr (or the sink below) when the environment variable PELLIWHIRL_DEBUG is set and not
// "0".
inline constexpr char kDebugOutputVariable[] = "PELLIWHIRL_DEBUG";
void DebugOutput(const char* text);
// 1 on, 0 off, -1 back to the environment's choice (tests).
void SetDebugOutputEnabled(int enabled);
// A line about something wrong in the data or the files (a damaged file, a section left
// out): always on stderr, or the sink, whatever the debug setting.
void LogWarning(const char* text);
// Where the debug and warning lines go instead of stderr (fuzzing keeps them out of its own
// output); none puts stderr back.
void SetDebugOutputSink(void (*sink)(const char* text));
// Says once per run, on stderr, that a file of the program folder could not be written.
void ReportUnwritableFolder(const std::string& path);

// Back to the start values of every global here (tests).
void ResetAppShell();
