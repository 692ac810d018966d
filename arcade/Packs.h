#pragma once
// Packs of levels. Each pack is a chain of screen configurations with its own score file,
// described by a pack file beside the program: "pack*.xml.lev" (any case), stored as a
// screen configuration is (a packed block whose every byte went through ScrambleLevBytes),
// holding four text lines, each ended by CR LF:
//
//   1  the pack's name
//   2  a short field (shown 6 characters wide)
//   3  a longer field (shown 8 characters wide)
//   4  the file name of the pack's first screen configuration
//
// The pack table is a configuration with the tag PROCESS_PACKS: BuildPackList reads every
// pack file into PackList and puts one clickable model per pack on the screen. A pack is
// chosen by its function key (F1 for the first pack found), its digit key ("1" for the
// first), a click on its model, or fire when there is only one pack.
//
// One game thread uses all of this; nothing is locked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arcade/CursorList.h"
#include "arcade/KeyTable.h"

inline constexpr std::size_t kPackNameSize = 128;
inline constexpr std::size_t kPackShortInfoSize = 32;
inline constexpr std::size_t kPackLongInfoSize = 64;
inline constexpr std::size_t kPackFirstConfigSize = 64;
// F1..F16 and their digit keys 0x31..0x40 stay clear of the letter keys.
inline constexpr int kMaxPacks = 16;
inline constexpr int kPackFirstKey = 0x70;     // F1
inline constexpr int kPackDigitOffset = 0x3F;  // the key code minus this: "1" for F1
inline constexpr char kPackScoreSuffix[] = ".hs";

// Where the pack models stand: rows of four from (-6, 2.5), 4 apart, rows 3 apart.
inline constexpr float kPackModelLeft = -6.0f;
inline constexpr float kPackModelRight = 6.0f;
inline constexpr float kPackModelTop = 2.5f;
inline constexpr float kPackModelStepX = 4.0f;
inline constexpr float kPackModelStepY = 3.0f;

struct PackRecord {
    PackRecord* next = nullptr;
    PackRecord* prev = nullptr;
    char name[kPackNameSize] = {};
    std::int32_t keyCode = 0;  // F1 + the pack's index
    char shortInfo[kPackShortInfoSize] = {};
    char longInfo[kPackLongInfoSize] = {};
    char firstConfig[kPackFirstConfigSize] = {};
    // The pack file's name up to its first ".", then ".hs"; whole, whatever its length.
    std::string scoreFile;
};

// The running pack table's packs, in the order of their files' names (case ignored); empty
// on every other screen (emptied with the configuration).
extern CursorList<PackRecord> PackList;

// The pack files of folder, sorted by name with case ignored, byte by byte, so that F1
// stays with the same pack whatever the file system lists first ("pack1", "pack10",
// "pack2"). Anything but regular files, and names with a backslash (which the game's paths
// would read as a folder), are left out.
std::vector<std::string> FindPackFiles(const std::filesystem::path& folder);

// The four lines of a pack file's text: each up to its CR, the next two characters after
// it; lines missing at the end are empty. The text is bounded by its span and ends at a
// zero byte.
struct PackLines {
    std::string lines[4];
};
PackLines SplitPackLines(std::span<const std::uint8_t> text);

// The score file of a pack file name ("pack12.xml.lev" gives "pack12.hs") and its model's
// name (the upper-cased stem: "PACK12").
std::string PackScoreFile(std::string_view packFileName);
std::string PackModelName(std::string_view scoreFile);

// The loader's PROCESS_PACKS, over the working folder.
void BuildPackList();
// The same over folder: when any pack file is there, LevelCounter is lowered by one (the
// pack table does not count as a level), each file becomes a PackRecord, and when all of
// them were read each pack gets its model in SceneObjectList. A file that cannot be read
// whole, is shorter than a packed block's header or holds no packed block ends the search:
// the packs read so far stay and no models are made. Files beyond kMaxPacks are logged and
// left out. The list's cursor ends on its first pack.
void BuildPackListIn(const std::filesystem::path& folder);

// The input poll's pack choice (every frame): for each pack in list order, its F-key or
// digit key held, or fire with exactly one pack: the F-key's entry goes up, packChosen = 1,
// the pack's first configuration is the next one and its score file the current one (the
// default score files are written when it cannot be read). The last pack that qualifies
// wins.
void ChoosePack(ControlRecord& state);

// Connects PROCESS_PACKS and the poll's pack choice.
void ConnectPacks();
// Empties PackList (tests).
void ResetPacks();
