#pragma once
// The binary level file "<episode Path>\Level_%03d_%03d" (little-endian): an 88-byte header
// with the magic "LVL\0" and the record counts, then the light, element, creature, item,
// sound and silenced-key records in that order. ParseLevelFile checks every read against
// the buffer; WriteLevelFile builds the exact bytes (the level compiler and the tests).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kLevelHeaderSize = 88;
inline constexpr std::size_t kLevelLightSize = 24;
inline constexpr std::size_t kLevelElementSize = 60;
inline constexpr std::size_t kLevelCreatureSize = 10;
inline constexpr std::size_t kLevelItemSize = 26;
inline constexpr std::size_t kLevelSoundSize = 78;
inline constexpr std::size_t kLevelSilencedKeySize = 4;

// Bits of an element record's flags.
inline constexpr std::uint32_t kRecordSolid = 0x01;
inline constexpr std::uint32_t kRecordVisible = 0x02;
inline constexpr std::uint32_t kRecordKept = 0x04;
inline constexpr std::uint32_t kRecordLadderVariant = 0x08;
inline constexpr std::uint32_t kRecordMirrored = 0x10;
inline constexpr std::uint32_t kRecordEmptyBlock = 0x20;
inline constexpr std::uint32_t kRecordHiddenBlock = 0x40;
inline constexpr std::uint32_t kRecordFlagsRead = 0x7F;

// Names are held terminated: at most 31, 19 and 63 characters of the file's fields.
struct LevelFileLight {
    std::uint32_t colour = 0;  // 0x00RRGGBB
    std::int32_t x = 0, y = 0, radius = 0, type = 0, parameter = 0;
};
struct LevelFileElement {
    char name[32] = {};
    std::int32_t x = 0, y = 0;
    std::uint32_t flags = 0;         // only kRecordFlagsRead bits are kept
    std::uint16_t sortPriority = 0;  // 0: the element's own
};
struct LevelFileCreature {
    std::uint8_t type = 0, direction = 0;
    std::int16_t x = 0, y = 0;
    std::uint16_t hitPoints = 0;
    std::uint8_t flags = 0;  // bit 0: boss
};
struct LevelFileItem {
    char name[20] = {};
    std::int16_t x = 0, y = 0, value = 0;
};
struct LevelFileSound {
    char name[64] = {};
    std::int16_t x = 0, y = 0;
    std::uint16_t volume = 0;
    std::int32_t periodMin = 0, periodMax = 0;
};

struct LevelFileData {
    std::uint32_t ambient = 0xFFFFFF;  // 0x00RRGGBB
    std::uint32_t lightMode = 1;
    char background[32] = {};
    std::uint16_t exitLevel = 0;
    std::vector<LevelFileLight> lights;
    std::vector<LevelFileElement> elements;
    std::vector<LevelFileCreature> creatures;
    std::vector<LevelFileItem> items;
    std::vector<LevelFileSound> sounds;
    std::vector<std::uint32_t> silencedKeys;
};

enum class LevelFileStatus {
    Ok,
    BadMagic,   // not a level file: the game ignores its binary part
    Truncated,  // shorter than its header or than its counts say
};

// Reads a whole level file. On failure `out` is left empty and `error` (when given) says
// what is wrong in one line.
LevelFileStatus ParseLevelFile(std::span<const std::uint8_t> bytes, LevelFileData& out,
                               std::string* error = nullptr);
// The file's bytes; names longer than their fields are cut, bytes the game does not read
// are zero.
std::vector<std::uint8_t> WriteLevelFile(const LevelFileData& data);
