#pragma once
// The game's settings, the player's details, the key bindings and the finished episodes,
// kept in "Kestrunde2.ini" in the working directory. LoadConfig reads it once at start;
// SaveConfig rewrites it whole at exit and when an episode is completed. The options
// screen changes the values in memory only.

#include <string>

constexpr int kActionCount = 8;
constexpr int kEpisodeCount = 16;

inline constexpr const char* kDefaultScoreServerUrl = "http://localhost";
// No public high-score page is known, so none is offered until the file names one.
inline constexpr const char* kDefaultHighScorePageUrl = "";

// The eight game actions, in the order of the binding tables.
enum Action {
    ActionLeft,
    ActionRight,
    ActionUp,
    ActionDown,
    ActionJump,
    ActionFire,
    ActionNext,
    ActionMap
};

// Device 0: the keyboard, code a DirectInput key code (1..255; {0, 0} is unbound). Any
// other device: the first joystick, code a button number for jump, fire, next and map
// (the directions come from the stick's axes).
struct ActionBinding {
    int device = 0;
    int code = 0;
};

struct GameSettings {
    int DetailLevel = 1;  // 0 low (no Direct3D effects), 1 normal, 2 high
    int SoundEnabled = 1;
    int MusicEnabled = 1;
    // The sample and music volumes (0..100, kept as read) live in the sound and music
    // layers: FXSetSoundVolume/FXGetSoundVolume, FXSetMusicVolume/FXGetMusicVolume.
    int ChildMode = 0;
    char UserName[32] = {};
    char UserEmail[32] = {};
    char UserAge[32] = {};
    char UserCountry[32] = {};
    int EpisodeProgress[kEpisodeCount] = {};  // 1 when the episode was finished
    int Gamepad = 0;                          // non-zero: actions read the joystick table
    ActionBinding KeyBindings[kActionCount] = {{0, 203}, {0, 205}, {0, 200}, {0, 208},
                                               {0, 57},  {0, 29},  {0, 44},  {0, 15}};
    int Direct3DEnabled = 1;  // derived: DetailLevel != 0
    int Fullscreen = 1;       // always 1
    // The online score post's server ("http://host[:port]") and the high-score web page
    // offered after a post (empty: no page is opened).
    std::string ScoreServerUrl = kDefaultScoreServerUrl;
    std::string HighScorePageUrl = kDefaultHighScorePageUrl;
};

extern GameSettings Settings;

// The fixed joystick table: device 1 for all eight actions, buttons 0..3 for jump, fire,
// next and map.
extern const ActionBinding JoystickBindings[kActionCount];

constexpr const char* kConfigFileName = "Kestrunde2.ini";

// Reads "Kestrunde2.ini" (a loose file only) into Settings; keys that are missing keep their
// defaults, a missing file leaves Settings as it is. Key codes outside 1..255 become
// unbound and the detail level is clamped to 0..2. Always returns 1.
int LoadConfig();
// Writes Settings to "Kestrunde2.ini" (under the spelling found on disk), replacing the
// file atomically. 1 and "Config saved" logged; 0 and "Can't write Kestrunde2.ini" logged
// when the file cannot be written.
int SaveConfig();
