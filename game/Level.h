#pragma once
// One screen of the episode map: its element instances, blocks, lights, items, gems,
// messages, sound emitters and silenced global sounds, read from the binary level file
// "<episode Path>\Level_%03d_%03d" and its optional message file "<same name>.txt"; and
// the episode's ambient sounds "global_sounds.ini". Also the level table (80 x 40 levels,
// created on first use), the current level and the level's collision grid, which feeds
// the particles through LevelCellSource; the switch between levels, which keeps grids for
// the current level and its four neighbours only, and the per-frame level update
// (LevelUpdate.cpp). Window thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Engine/AnimationSet.h"
#include "Engine/LevelCells.h"
#include "game/Creature.h"
#include "game/EpisodeData.h"
#include "platform/Surface.h"

struct LevelFileData;
using platform::Surface;

inline constexpr int kLevelElementSlots = 400;
inline constexpr int kLevelBlockSlots = 32;
inline constexpr int kLevelCreatureSlots = 32;
inline constexpr int kLevelLightSlots = 32;  // slot 0 is never used
inline constexpr int kLevelMessageSlots = 5;
inline constexpr int kLevelItemSlots = 256;
inline constexpr int kLevelEmitterSlots = 8;
inline constexpr int kLevelSilencedSlots = 8;
inline constexpr int kGlobalSoundSlots = 8;
inline constexpr int kMaxKeyPositions = 64;
inline constexpr int kGateListSize = 8;
inline constexpr int kLevelMessageMax = 511;  // characters of a message after expansion

// Flags of an element instance.
inline constexpr std::uint32_t kInstanceInUse = 0x1;
inline constexpr std::uint32_t kInstanceSolid = 0x4;
inline constexpr std::uint32_t kInstanceVisible = 0x8;
inline constexpr std::uint32_t kInstanceKept = 0x10;
inline constexpr std::uint32_t kInstanceLadder = 0x20;
inline constexpr std::uint32_t kInstanceLadderVariant = 0x40;
inline constexpr std::uint32_t kInstanceMirrored = 0x80;
inline constexpr std::uint32_t kInstanceEmptyBlock = 0x100;
inline constexpr std::uint32_t kInstanceHiddenBlock = 0x200;
inline constexpr std::uint32_t kInstanceTerrific = 0x400;

struct ElementInstance {
    char name[32] = {};
    std::int32_t x = 0, y = 0;  // level pixels, top-left corner
    std::int32_t width = 0, height = 0;
    std::uint16_t sortPriority = 0;
    std::uint16_t water = 0;  // only the low byte enters the grid
    std::int16_t hazard = 0;
    std::uint16_t unused = 0;
    std::uint32_t flags = 0;
};

inline constexpr int kBlockFree = 0;
inline constexpr int kBlockEmpty = 1;
inline constexpr int kBlockHidden = 2;

struct LevelBlock {
    std::int32_t state = 0;  // empty blocks: 1 intact, 0 destroyed; hidden: 0 hidden, 1 shown
    std::int32_t kind = kBlockFree;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t instanceIndex = 0;
    std::int32_t hitsLeft = 0;
};

// The layout of level sound emitters and of the episode's global sounds.
struct SoundEmitter {
    std::int32_t volume = 0;  // 0 marks a free slot
    std::int32_t x = 0, y = 0;
    char sampleName[64] = {};                   // "Group.Name"
    std::int32_t periodMin = 0, periodMax = 0;  // milliseconds
    std::int32_t inUse = 0;
    std::int32_t key = 0;  // x << 16 | y (global sounds only)
    std::uint32_t nextPlayTime = 0;
};
using GlobalSound = SoundEmitter;

struct LightSlot {
    std::int32_t inUse = 0;
    std::int32_t red = 0, green = 0, blue = 0;
    std::int32_t reserved = 0;
    std::int32_t radius = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t type = 0, parameter = 0;  // static lights, from the level file
};

class Level;

// An item, gem or key in a level.
struct ItemInstance {
    Level* level = nullptr;
    std::int32_t active = 0;
    std::int32_t secret = 0;
    std::int32_t definition = 0;  // item definition index; 0 marks a free slot
    std::int32_t value = 0;
    float x = 0, y = 0;  // centre, level pixels
    std::int32_t column = 0, row = 0;
    std::int32_t pickupCount = 0;
    std::uint32_t respawnTime = 0;
    std::uint32_t expiryTime = 0;
    AnimationState animation{};
    char eventName[32] = {};
    std::int32_t motion = 0;
    std::int32_t speedX = 0, speedY = 0;
    std::int32_t insideSolid = 0;
};

struct LevelMessage {
    std::optional<std::string> text;
    std::int32_t x = 0, y = 0;
    std::int32_t active = 0;
    bool Free() const { return !text || !active; }
    // Replaces the text with a copy (none for a null text) and makes the message active.
    void SetText(const char* newText);
    void Init(int atX, int atY, const char* newText);
    void Deactivate() { active = 0; }
};

// What the level reader needs of the item definitions. The item definition table installs
// itself here once it is loaded; without it every item name is unknown and is skipped.
class ItemDefinitionLookup {
public:
    virtual ~ItemDefinitionLookup() = default;
    // Definition index, 0 when no definition has this name.
    virtual int Find(const char* name) const = 0;
    // Instances can be picked up (NOT_TOUCH 0).
    virtual bool Touchable(int definition) const = 0;
    // The pickup effect is "ADD_EPISODE_KEY".
    virtual bool AddsEpisodeKey(int definition) const = 0;
};
void SetItemDefinitionLookup(const ItemDefinitionLookup* lookup);
const ItemDefinitionLookup* ItemDefinitions();

class Level : public LevelCellSource {
public:
    explicit Level(int index);
    ~Level() override;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Reads the level file and its message file into this level. 0 when the level file is
    // missing; 1 otherwise, also when its binary part is ignored (no "LVL" signature, or
    // shorter than its counts say, which is logged).
    int LoadFile(const char* path);
    // Fills the level from an already parsed level file (the records in file order).
    void ApplyFile(const LevelFileData& file);
    // Reads a message file (block text); a missing file adds nothing.
    void LoadMessages(const char* path);

    // The first free element instance; none when the element is unknown or the table full.
    ElementInstance* PlaceElement(int x, int y, const char* name);
    // The first unused light slot 1..31; 0 when all are in use. colour 0x00RRGGBB.
    int AddStaticLight(int x, int y, int radius, std::uint32_t colour);
    ItemInstance* AddItem(float x, float y, const char* name, int value, std::uint32_t lifetime);
    ItemInstance* AddGem(float x, float y, const char* name);
    LevelMessage* AddMessage(int x, int y, const char* text);
    void AddSoundEmitter(const char* name, int x, int y, int volume, int periodMin, int periodMax);
    void AddBlock(int instanceIndex, ElementInstance& instance, int kind);

    // One frame of the level: items, creatures and the empty-block count (see LevelUpdate).
    void Tick();
    // Builds the grid and draws the background and the element instances in drawOrder
    // into a 16-bit buffer of pitch pixels per row; SortLevelElements sets that order.
    void Draw(std::uint16_t* buffer, int pitch);
    // Hands the surface to the lift drawing.
    void DrawLifts(Surface* target);
    // The living creatures (and, in the current level, the hero), centred on their x with
    // their bottom 2 pixels below their y; blinking ones on every other 4 frames only.
    void DrawCreatures(Surface* target);
    // Among the living non-hero creatures of side, the nearest to (x, y); with side 0 the
    // hero (when it stands here) is the first candidate.
    Creature* FindNearestCreature(int x, int y, int side);
    // Hit points and maximum hit points summed over the boss creatures; false without one.
    bool SumBossHp(float& outHp, float& outMaxHp) const;
    // The active items (and the episode keys lying in the current level), bobbing and
    // shining as their definitions say.
    void DrawItems(Surface* target);
    // Current level only: animates the active items (their events open and close the
    // teleports) and brings back the picked items whose respawn time has come.
    void TickItems();
    // Gems within radius of (x, y) come out as falling items when a floor lies below them;
    // every one of them is removed.
    void PopGemsNear(float x, float y, float radius);
    // Intact empty blocks; remembers the rectangle of the last one in emptyBlockRect.
    int CountEmptyBlocks();
    // Items of that definition whose x and y both lie within less than distance are removed.
    void RemoveItemsNear(const char* itemName, float x, float y, float distance);
    // Armed: marks the level visited and gives each emitter of the current level with a
    // volume its next play time.
    void ArmEmitters(int armed);

    void BuildCollisionGrid();
    void FreeGrid();
    bool HasGrid() const { return grid_ != nullptr; }
    LevelCell GetCell(int row, int column) const override;
    std::span<const WaterCell> WaterCells() const override { return waterCells_; }

    std::int32_t hasData = 1;
    std::int32_t visited = 0;
    std::int32_t changed = 1;
    std::int32_t index = 0;
    std::int32_t column = 0, row = 0;
    std::array<ElementInstance, kLevelElementSlots> elements{};
    // The instances in drawing order (SortLevelElements); the table itself keeps file order,
    // since blocks and saved games name instances by their index.
    std::array<std::uint16_t, kLevelElementSlots> drawOrder{};
    std::array<LevelBlock, kLevelBlockSlots> blocks{};
    char background[32] = {};
    std::int32_t intactEmptyBlocks = 0;
    std::int32_t emptyBlockRect[4] = {};
    CreatureSlots creatures{};  // owned; the hero takes no slot
    std::int32_t lightMode = 1;
    std::array<LightSlot, kLevelLightSlots> lights{};
    std::int32_t ambientRed = 255, ambientGreen = 255, ambientBlue = 255;
    std::array<LevelMessage, kLevelMessageSlots> messages{};
    std::array<ItemInstance, kLevelItemSlots> items{};
    std::array<ItemInstance, kLevelItemSlots> gems{};
    std::array<SoundEmitter, kLevelEmitterSlots> emitters{};
    std::array<std::uint32_t, kLevelSilencedSlots> silencedKeys{};
    std::int32_t exitLevel = 0;

private:
    std::unique_ptr<std::array<LevelCell, kGridColumns * kGridRows>> grid_;
    std::vector<WaterCell> waterCells_;
};

// The cell read for any position outside the grid: not solid, no water, no hazard.
inline constexpr LevelCell DummyCell{};

// The levels that keep a collision grid, front first: after a switch the current level, its
// right, left, lower and upper neighbours. Empty places are at the back.
inline constexpr int kRecentLevelCount = 5;
extern std::array<Level*, kRecentLevelCount> RecentLevels;
// Read by the game screen's prerender: the level picture must be drawn again, and whether
// only DrawClipRect of it changed.
extern std::int32_t PrerenderNeeded;
extern std::int32_t PartialRedraw;

// The level table: 80 x 40 owned levels, index column + row x 80.
extern std::array<std::unique_ptr<Level>, kMapColumns * kMapRows> LevelTable;
extern Level* CurrentLevel;
extern std::int32_t CurrentMapColumn, CurrentMapRow;

// The levels that hold the episode's "Gate Opened" element.
struct GateListRecord {
    std::int32_t count = 0;
    std::int32_t columns[kGateListSize] = {};
    std::int32_t rows[kGateListSize] = {};
};
extern GateListRecord GateList;
// Appends a level unless the list is full (logged).
void AddGateLevel(int column, int row);

struct KeyPosition {
    std::int32_t column = 0, row = 0, x = 0, y = 0;
};
struct KeyPositionList {
    std::int32_t count = 0;
    std::array<KeyPosition, kMaxKeyPositions> positions{};
};
extern KeyPositionList KeyPositions;

// Counts the gems placed while levels load: it picks each next gem's colour.
extern std::int32_t GemCounter;

extern std::array<GlobalSound, kGlobalSoundSlots> GlobalSounds;

// "<episode Path>\Level_%03d_%03d".
std::string LevelFilePath(int column, int row);
// The table entry, created on first use: a new level becomes current and reads its file.
Level* GetOrLoadLevel(int column, int row);
// Deletes every level; no level is current and RecentLevels is empty.
void FreeAllLevels();
// Makes the level at (column, row) current, loads its four neighbours and rebuilds the grids
// of all five. The hero moves to (heroX, heroY) and takes its followers along.
void SwitchLevel(int column, int row, int heroX, int heroY);
// Frees the grid of the level falling off the back, builds L's grid and puts L in front.
void PushRecentLevel(Level* level);
// Takes every entry equal to L off the list (freeing its grid); the rest close up.
void RemoveRecentLevel(Level* level);
// Ticks every level of RecentLevels, front first.
void TickCachedLevels();
// The visited flag of the level at (column, row); 0 where no level exists.
int LevelVisited(int column, int row);
// Plays the emitters of the current level and the episode's global sounds whose time has
// come, and schedules their next play. Once per game tick.
void TickAmbientSounds();

// What a block hit test needs of a projectile: its position, the frame size of its
// weapon's animation and whether it passes through obstacles.
struct BlockProbe {
    int x = 0, y = 0;
    int frameWidth = 0, frameHeight = 0;
    bool ignoresObstacles = false;
};
// 0 when the probe hit an intact empty block (which takes one hit, and is removed with
// its fifth, paying 50), 1 otherwise.
int HitEmptyBlock(Level& level, const BlockProbe& probe);
// Reveals the first hidden block whose x range holds x and whose upper half holds y:
// 1 when one was revealed, 0 otherwise.
int RevealHiddenBlock(Level& level, int x, int y);
// The hero when it stands in the creature's level; none otherwise.
Creature* HeroIfSameLevel(const Creature* creature);

// The episode's keys; the first Main keys entries are placed by ShuffleKeys.
inline constexpr int kEpisodeKeySlots = 64;
extern std::array<ItemInstance, kEpisodeKeySlots> EpisodeKeyTable;
// The hero picks up the touchable active items of the current level and the keys lying
// there, paying their value (and the Ring2 bonus) and counting first pickups.
void PickUpItems();
// Ends the level loading, shuffles the key positions and places the Main keys on the
// first of them. At most 64 keys, one per position and none without a "KeyMain" item are
// placed; the number placed becomes the episode's Main keys.
void ShuffleKeys();
// An active key lies in the level at (column, row).
bool KeyAt(int column, int row);
// Every placed key lying in the level at (column, row) becomes inactive.
void KeyFound(int column, int row);
// The first active message of the current level within 32 pixels of the creature.
LevelMessage* FindMessageAt(const Creature& creature);

// Whether the level file loads (counts as a loaded file for the loading screen).
bool LevelFileExists(int column, int row);
// On the current level; none when there is none or it holds no data.
ElementInstance* PlaceElement(int x, int y, const char* name);
// Sets a level's drawOrder: its element instances by sort priority, lowest (drawn first)
// first, keeping the file order among equals and the free slots last. The instance table
// is left as it is.
void SortLevelElements(Level& level);
// With a current level that holds data: sorts its elements and draws it.
void DrawLevelElements(std::uint16_t* buffer, int pitch);

// Reads "<episode Path>\global_sounds.ini", sections "Sound 0" to "Sound 7" up to the first
// missing one; false when the file is missing.
bool LoadGlobalSounds();
void AddGlobalSound(const char* name, int x, int y, int volume, int periodMin, int periodMax);
