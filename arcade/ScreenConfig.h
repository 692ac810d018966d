#pragma once
// The screen configuration loader. Every screen of the game is a configuration file: a flat
// run of tags (MarkupTag.h) between WAVE and its closing "/WAVE". LoadScreenConfig reads the
// file NextConfigName names, turns each top-level tag into game state and tells the window
// that the screen is ready.
//
// On disk a configuration is "<name>.lev": a packed block (render3d/PackedBlock.h) whose
// every byte, header included, has been passed through the byte scramble ScrambleLevBytes.
// `pwdata lev-pack` writes such files from readable text.
//
// A section reader (ALIEN, SHIP, FONTS, ...) reads its child tags on its own from the
// loader's position; the loader's position does not move with it, so the loader then meets
// the same child tags again and passes over them (their names are not top-level names).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "arcade/MarkupTag.h"

inline constexpr char kHomeConfigName[] = "config.xml";
inline constexpr char kHighScoresConfigName[] = "highscores.xml";
inline constexpr char kConfigFileSuffix[] = ".lev";
inline constexpr char kRemoteConfigPrefix[] = "http:";
inline constexpr std::size_t kRemoteConfigBuffer = 128000;
inline constexpr std::size_t kRemoteConfigCapacity = 64000;

// The configuration to load next ("config.xml" at start). The load appends ".lev" to it;
// the name keeps that suffix until a NEXT_CONFIG tag or the game sets another name. Names
// come from the files and are kept whole, whatever their length.
extern std::string NextConfigName;
// Copy of NextConfigName taken at the start of each load, before the suffix is added.
extern std::string CurrentConfigName;
extern std::int32_t AtHome;        // 1 while the loaded configuration is the home one
extern std::int32_t LevelCounter;  // -1 after a home load; each stage activation adds 1
extern std::int32_t StarsShown;    // WAVE's STARS: the starfield is drawn when not 0
extern std::int32_t ScoreShown;    // WAVE's SCORE, read by the panel

// Sets NextConfigName.
void SetNextConfigName(std::string_view name);

// The section readers and set-up steps of other modules. An unset entry passes its tag over
// (the tag's name still reaches the debug output). `position` is the text after the tag.
struct ScreenConfigHandlers {
    // LEVEL: appends a LevelStage to StageList with the tag's fonts and perspective flag.
    void (*level)(const MarkupTag& tag) = nullptr;
    // ALIEN: appends an Alien to the current stage and reads its definition.
    void (*alien)(std::string_view position, MarkupTag& tag) = nullptr;
    // SHIP: appends a PlayerShip to ShipList and reads its definition.
    void (*ship)(std::string_view position, MarkupTag& tag) = nullptr;
    // OBJECT: appends a GameObject to SceneObjectList and reads its definition.
    void (*object)(MarkupTag& tag) = nullptr;
    void (*fonts)(std::string_view position, MarkupTag& tag) = nullptr;  // ReadFontList
    // TEXT: appends a TextEffect to the current stage's text list and reads it.
    void (*text)(std::string_view position, MarkupTag& tag) = nullptr;
    void (*buildPackList)() = nullptr;                                      // PROCESS_PACKS
    void (*addScoreProcess)(int kind) = nullptr;                            // 0, 1, 2
    void (*powerUps)(std::string_view position, MarkupTag& tag) = nullptr;  // ReadPowerUpList
    void (*models)(std::string_view position, MarkupTag& tag) = nullptr;    // ReadModelList
    // At "/WAVE" (or the end of the text): the model load pass, when no FONTS section ran it.
    void (*endOfConfig)() = nullptr;
    // After the screen-ready message: BuildExplosionBanks(0) and the debris model "ed0".
    void (*afterLoad)() = nullptr;
};
void SetScreenConfigHandlers(const ScreenConfigHandlers& handlers);
// The handlers in force, so that each module can connect its own entries.
const ScreenConfigHandlers& GetScreenConfigHandlers();

// Loads NextConfigName; always 0 (the argument is not used). A file that cannot be read,
// or that is not a scrambled packed block, leaves a log line; then a box names it and the
// home configuration "config.xml" is loaded instead. When that one cannot be read either,
// a "Program Aborting" box, ExitRequested and the close request end the program.
int LoadScreenConfig(int unused);
// One load of NextConfigName, ".lev" appended, the name's case ignored when no file has it
// exactly; true when the screen-ready message was posted. On failure nothing is posted.
bool LoadScreenConfigFile();
// The frame loop's entry: LoadScreenConfig(0).
void LoadScreenConfigHook();
// Walks a configuration text: every top-level tag up to "/WAVE" or the end of the text,
// then the endOfConfig handler.
void DispatchScreenConfig(std::string_view text);

// For names beginning with "http:": fetches nothing and returns 1 (no data is delivered).
std::size_t FetchRemoteConfig(const char* host, const char* path, std::span<std::uint8_t> buffer,
                              std::size_t capacity);

// text with spaces appended up to width characters; a longer text is cut to width.
std::string PadRight(std::string_view text, std::size_t width);
// Copies src up to its first CR (or its end) into dest. Returns the length of that line
// plus 2, the step over its CR LF.
int CopyTextLine(std::string& dest, std::string_view src);

// Back to the start values (tests).
void ResetScreenConfig();
