#pragma once
// Saved games: slot 0 is the quick save (F6, F9), slots 1 to 5 are offered by the lists of
// the main menu and the game screen. "game%d.sav" in the working directory holds the MD5
// of its text (32 hex digits and a line feed), a warning banner, then INI text: the
// "[save game]" counters, six "[belt_slot_%d]" sections, "[visited screens]", "[keys]"
// and "[taken items]". A file whose digest does not match its text is neither listed nor
// loaded. Files are replaced atomically, so a failed save keeps the previous one.
// Window thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kSaveBeltSlots = 6;
inline constexpr int kSaveKeySlots = 64;
inline constexpr std::string_view kSaveBanner =
    "--------------------------------\n"
    "  Please don't modify this file \n"
    "--------------------------------\n";

// "game%d.sav" with the slot number.
std::string SaveFileName(int slot);

struct SavedBeltSlot {
    bool present = false;  // the file has the section
    std::string name;      // at most 31 bytes
    int isItem = 0;
    int ammo = 0;
    int level = 1;  // 0..3
};

struct SavedKey {
    int column = 0, row = 0, x = 0, y = 0;
};

// The values of a save file as LoadGame reads them.
struct SaveFileValues {
    int episode = 1;
    int hero = 1;
    int levelX = 0, levelY = 0, heroX = 0, heroY = 0;
    int hp = 0, defhp = 0;
    int score = 0, lives = 0, keys = 0;
    int compass = 0, pendant = 0, map = 0;
    int moneyBet = 0, moneyWon = 0;
    int items = 0, secretItems = 0, cheater = 0;
    std::array<SavedBeltSlot, kSaveBeltSlots> belt{};
    std::vector<std::string> visited;                               // "column_row" keys present
    std::vector<std::string> taken;                                 // "column_row_x_y" keys present
    std::array<std::optional<SavedKey>, kSaveKeySlots> keyTable{};  // "key n" on the map
};

// Whether the bytes pass the digest check: at least 33 bytes, the first "[" at offset 32
// or later, and the first 32 bytes equal (in any letter case) to the lower-case hex MD5 of
// the text from that "[" to the end.
bool SaveDigestValid(std::span<const std::uint8_t> bytes);

// Reads a save file's bytes: none when the digest check fails or the values fall outside
// what the game can restore (an episode outside 0..episodeCount - 1, a hero other than
// 1 or 2, a level off the 80 x 40 map). Keys off the map are dropped and belt levels
// clamped to 0..3.
std::optional<SaveFileValues> ParseSaveFile(std::span<const std::uint8_t> bytes, int episodeCount);

// The text of a save of the running game (digest line, banner, sections).
std::string BuildSaveText();

// Writes the running game into the slot. 1 when written, and without writing during game
// over; 0 (logged) without a running game or when the file cannot be written, which keeps
// the previous file of the slot.
int SaveGame(int slot);
// Restores the slot's game, starting its episode first when another one (or none) runs.
// 1 when the game was restored; 0 for a missing or invalid file, a level outside the
// episode's border, or an episode that fails to start.
int LoadGame(int slot);
// 1 for a valid file of an episode in the episode table, with that episode's display name
// in outName (cut to fit, always terminated); 0 otherwise, with outName empty.
int ReadSaveSummary(int slot, std::span<char16_t> outName);
// What the save and load lists show for a slot: its episode's name, or "....." for an empty
// or invalid slot.
std::u16string SaveSlotName(int slot);
