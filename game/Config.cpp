/*
 * Fills the global Settings from the game's INI file and writes them back as text in the same
 * sections and keys. LoadConfig takes each entry on its own, so a missing one falls back to its
 * default while the others are still read. The two volumes bypass Settings: they are handed to the
 * sound and music layers on loading and asked from them again on saving. A new entry has to be
 * added to both LoadConfig and ConfigText, or SaveConfig drops it from the file.
 */
#include "game/Config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "game/Startup.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

GameSettings Settings;

// In the order of kKeyNames: jump, fire, next and map have codes 0 to 3, and the four directions
// hold 0 as well. The leading 1 sets these apart from key bindings, which LoadConfig makes with 0.
const ActionBinding JoystickBindings[kActionCount] = {{1, 0}, {1, 0}, {1, 0}, {1, 0},
                                                      {1, 0}, {1, 1}, {1, 2}, {1, 3}};

namespace {

constexpr const char* kKeyNames[kActionCount] = {"left", "right", "up",   "down",
                                                 "jump", "fire",  "next", "map"};
// Same order as kKeyNames. These apply only to entries missing from a file that was opened.
constexpr int kDefaultKeys[kActionCount] = {203, 205, 200, 208, 57, 29, 44, 15};
constexpr int kAddressChars = 256;  // a web address read from the file, with its terminator

void AppendLine(std::string& out, const char* format, auto... args) {
    // Longer lines are cut here and would lose their newline, so this suits short number lines;
    // names and addresses are appended without it.
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

// "key = text" for a 32-byte text field (at most 31 characters are used).
void AppendText(std::string& out, const char* prefix, const char (&text)[32]) {
    out += prefix;
    // The bounded length keeps the read inside the field even if no terminator is there.
    out.append(text, strnlen(text, sizeof text - 1));
    out += '\n';
}

}  // namespace

// Returns 1 even when the file can't be opened; the settings then keep their earlier values, apart
// from Fullscreen and Direct3DEnabled.
int LoadConfig() {
    Settings.Fullscreen = 1;
    IniFile ini;
    if (ini.Open(kConfigFileName)) {
        // When low detail is forced, the file's entry is ignored and DetailLevel stays as it was
        // set before.
        if (!ForceLowDetail) {
            // The detail level names three entries elsewhere; anything else is clamped.
            Settings.DetailLevel = std::clamp(ini.GetInt("Settings", "Detail level", 1), 0, 2);
        }
        Settings.SoundEnabled = ini.GetInt("Settings", "Sound enable", 1);
        Settings.MusicEnabled = ini.GetInt("Settings", "Music enable", 1);
        // The sound and music layers own their volumes.
        FXSetSoundVolume(ini.GetInt("Settings", "Sound volume", 100));
        FXSetMusicVolume(ini.GetInt("Settings", "Music volume", 50));
        Settings.ChildMode = ini.GetInt("Settings", "Parent option", 0);

        ini.GetString("User", "name", "", Settings.UserName, sizeof Settings.UserName);
        ini.GetString("User", "email", "", Settings.UserEmail, sizeof Settings.UserEmail);
        ini.GetString("User", "age", "", Settings.UserAge, sizeof Settings.UserAge);
        ini.GetString("User", "country", "", Settings.UserCountry, sizeof Settings.UserCountry);

        for (int i = 0; i < kEpisodeCount; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "Episode %d", i + 1);
            Settings.EpisodeProgress[i] = ini.GetInt("Progress", key, 0);
        }

        // One buffer serves both addresses, so the first is copied out before the second is read.
        char address[kAddressChars];
        ini.GetString("Online", "score server", kDefaultScoreServerUrl, address, sizeof address);
        Settings.ScoreServerUrl = address;
        ini.GetString("Online", "score page", kDefaultHighScorePageUrl, address, sizeof address);
        Settings.HighScorePageUrl = address;

        Settings.Gamepad = ini.GetInt("Keys", "gamepad", 0);
        for (int i = 0; i < kActionCount; ++i) {
            // Key codes index 256-entry tables: a code outside 1..255 leaves the action unbound.
            const int code = ini.GetInt("Keys", kKeyNames[i], kDefaultKeys[i]);
            // For example "fire = 300" gives {0, 0}. It is saved as "fire = 0", which loads as
            // unbound again and not as the default 29.
            Settings.KeyBindings[i] =
                code >= 1 && code <= 255 ? ActionBinding{0, code} : ActionBinding{0, 0};
        }
    }
    // Derived on every load, with or without a file: level 0 gives 0, levels 1 and 2 give 1. It is
    // not saved.
    Settings.Direct3DEnabled = Settings.DetailLevel != 0 ? 1 : 0;
    return 1;
}

namespace {

// The exact text SaveConfig writes.
std::string ConfigText() {
    const GameSettings& s = Settings;
    std::string out;
    out += "[Settings]\n";
    AppendLine(out, "Detail level = %d\n", s.DetailLevel);
    AppendLine(out, "Sound enable = %d\n", s.SoundEnabled);
    AppendLine(out, "Music enable = %d\n", s.MusicEnabled);
    AppendLine(out, "Sound volume = %d\n", FXGetSoundVolume());
    AppendLine(out, "Music volume = %d\n", FXGetMusicVolume());
    AppendLine(out, "Parent option = %d\n", s.ChildMode);
    out += "\n[User]\n";
    AppendText(out, "name = ", s.UserName);
    AppendText(out, "email = ", s.UserEmail);
    AppendText(out, "age = ", s.UserAge);
    AppendText(out, "country = ", s.UserCountry);
    out += "\n[Keys]\n";
    AppendLine(out, "gamepad = %d\n", s.Gamepad);
    // The words before the equals signs must stay those of kKeyNames, in the same order, or
    // LoadConfig won't find the entries.
    static constexpr const char* kKeyLines[kActionCount] = {
        "left = %d\n", "right= %d\n", "up   = %d\n", "down = %d\n",
        "jump = %d\n", "fire = %d\n", "next = %d\n", "map  = %d\n"};
    for (int i = 0; i < kActionCount; ++i) AppendLine(out, kKeyLines[i], s.KeyBindings[i].code);
    out += "\n[Progress]\n";
    for (int i = 0; i < kEpisodeCount; ++i)
        AppendLine(out, "Episode %d = %d\n", i + 1, s.EpisodeProgress[i]);
    // The score post's addresses only when they were changed, so a file of the defaults
    // keeps the plain layout.
    if (s.ScoreServerUrl != kDefaultScoreServerUrl ||
        s.HighScorePageUrl != kDefaultHighScorePageUrl) {
        // If either address differs, both are written. The cut to 255 characters matches what
        // LoadConfig's buffer holds beside the terminator.
        out += "\n[Online]\n";
        out += "score server = " + s.ScoreServerUrl.substr(0, kAddressChars - 1) + "\n";
        out += "score page = " + s.HighScorePageUrl.substr(0, kAddressChars - 1) + "\n";
    }
    return out;
}

}  // namespace

int SaveConfig() {
    // Written back under the spelling found on disk ("kestrunde2.ini" from elsewhere).
    const std::string path = platform::ResolveForWrite(kConfigFileName);
    // An empty path fails before any text is built or written.
    if (path.empty() || !platform::WriteFileAtomic(path, ConfigText())) {
        LogPrint("Can't write Kestrunde2.ini\n");
        return 0;
    }
    LogPrint("Config saved\n");
    return 1;
}
