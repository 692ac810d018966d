/*
 * Builds levels from their files and keeps them in a map-wide table, where each is loaded on first
 * request. GetOrLoadLevel puts an empty Level in the table, and LoadFile then fills its fixed slot
 * arrays with lights, elements, creatures, items and sounds, followed by messages from a companion
 * text file. The Add and Place methods share one pattern: take the first free slot, reset it, fill
 * it, and report failure when none is left. The collision grid is derived afterwards from the
 * element flags, so it must be rebuilt when those change. Gates, key positions and global sounds
 * are shared by the whole map and live outside the levels.
 */
#include "game/Level.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/BoundedText.h"
#include "game/CreatureTypes.h"
#include "game/DefinitionText.h"
#include "game/Elements.h"
#include "game/GameState.h"
#include "game/LevelFile.h"
#include "platform/Clock.h"

// Owns the levels. The entry for a map position is column + row * kMapColumns, and a null entry
// has not been loaded. CurrentLevel and the other level pointers only borrow from here.
std::array<std::unique_ptr<Level>, kMapColumns * kMapRows> LevelTable;
Level* CurrentLevel = nullptr;
std::int32_t CurrentMapColumn = 0;
std::int32_t CurrentMapRow = 0;
GateListRecord GateList;
KeyPositionList KeyPositions;
std::int32_t GemCounter = 0;
std::array<GlobalSound, kGlobalSoundSlots> GlobalSounds;

namespace {

// Borrowed from the caller of SetItemDefinitionLookup, which must keep it alive. While it is null,
// AddItem and AddGem place nothing.
const ItemDefinitionLookup* itemDefinitions = nullptr;

// Element positions beyond this are not level positions at all; refusing them keeps the
// sums of position and size that the level code forms far from overflowing.
constexpr int kCoordinateLimit = 1 << 20;

constexpr std::uint32_t kFileItemLifetime = 86400000;  // 24 hours

// Creature types a level file may hold: the monsters, not the two heroes.
constexpr int kFirstMonsterType = 3;

const char* const kGemNames[5] = {"GemWhite", "GemRed", "GemGreen", "GemBlue", "GemPurple"};

std::int32_t SoundKey(int x, int y) {
    // x goes to the upper 16 bits and y to the lower: (100, 50) gives 0x00640032. Keys are
    // distinct as long as both coordinates lie in 0..65535. The unsigned casts keep the shift
    // defined for large values.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16 |
                                     static_cast<std::uint32_t>(y));
}

// Fills the first slot whose volume is 0; unknown samples are skipped.
void StoreSound(std::span<SoundEmitter> slots, const char* name, int x, int y, int volume,
                int periodMin, int periodMax, bool global) {
    if (!name || FXFindSample(name) < 0)
        return;
    for (SoundEmitter& s : slots) {
        // Volume doubles as the in-use mark, so a sound stored with volume 0 leaves its slot free
        // for the next one. When all slots are taken, the sound is dropped without a message.
        if (s.volume != 0)
            continue;
        s = SoundEmitter{};
        s.volume = volume;
        s.x = x;
        s.y = y;
        CopyName(s.sampleName, name);
        s.periodMin = periodMin;
        s.periodMax = periodMax;
        s.inUse = global ? 1 : 0;
        // Only global sounds carry a key made from their position; the emitters of a level keep 0.
        s.key = global ? SoundKey(x, y) : 0;
        s.nextPlayTime = 0;
        return;
    }
}

}  // namespace

void SetItemDefinitionLookup(const ItemDefinitionLookup* lookup) {
    itemDefinitions = lookup;
}

const ItemDefinitionLookup* ItemDefinitions() {
    return itemDefinitions;
}

Level::Level(int levelIndex) : index(levelIndex) {
    // The inverse of the index that GetOrLoadLevel forms from column and row.
    column = levelIndex % kMapColumns;
    row = levelIndex / kMapColumns;
    // Starting with each slot at its own place makes the draw order a valid permutation even
    // before the first sort.
    for (int i = 0; i < kLevelElementSlots; ++i) drawOrder[i] = static_cast<std::uint16_t>(i);
}

Level::~Level() {
    // The globals that may refer to this level are cleared before its memory goes, each only if it
    // really points here, so destroying one level does not disturb another that is current.
    if (CurrentLevelCells() == this)
        SetCurrentLevelCells(nullptr);
    // No list may keep a level that is gone.
    RemoveRecentLevel(this);
    if (CurrentLevel == this)
        CurrentLevel = nullptr;
    // Creatures are destroyed here in the body, while the level's other members still exist.
    // ThinkingCreature is cleared before its creature is deleted, so it never dangles.
    for (std::unique_ptr<Creature>& c : creatures) {
        if (c && ThinkingCreature == c.get())
            ThinkingCreature = nullptr;
        c.reset();
    }
}

// Returns 0 only when the file cannot be loaded. A file with a wrong signature or damaged contents
// still gives 1, and its messages are read, but nothing from it is applied.
int Level::LoadFile(const char* path) {
    DataFilePtr file(LoadDataFile(path));
    if (!file)
        return 0;
    // LastDataFileSize takes no file argument, so the size is fetched here, before LoadMessages
    // loads another file.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.get()),
                                              static_cast<std::size_t>(LastDataFileSize()));
    LevelFileData data;
    std::string error;
    switch (ParseLevelFile(bytes, data, &error)) {
        case LevelFileStatus::Ok:
            ApplyFile(data);
            break;
        case LevelFileStatus::BadMagic:
            break;  // not a level file: only its messages count
        case LevelFileStatus::Truncated:
            LogPrint("Level file %s is damaged (%s); its contents are ignored\n", path,
                     error.c_str());
            break;
    }
    // The span points into this buffer and must not be used from here on.
    file.reset();
    LoadMessages((std::string(path) + ".txt").c_str());
    return 1;
}

// The order of the steps matters. Elements take their defaults from PlaceElement before the file's
// flags replace them, blocks are made once those flags are final, and items are sorted after the
// last one is added.
void Level::ApplyFile(const LevelFileData& file) {
    // Colours are packed as 0xRRGGBB: 0x804020 gives red 128, green 64 and blue 32.
    ambientRed = static_cast<int>((file.ambient >> 16) & 0xFF);
    ambientGreen = static_cast<int>((file.ambient >> 8) & 0xFF);
    ambientBlue = static_cast<int>(file.ambient & 0xFF);
    lightMode = static_cast<std::int32_t>(file.lightMode);
    exitLevel = file.exitLevel;
    CopyName(background, file.background);

    for (const LevelFileLight& l : file.lights) {
        // Slot 0 is never handed out and stands for failure, so a light without a radius or
        // without a free slot gets no type or parameter either.
        if (const int slot = AddStaticLight(l.x, l.y, l.radius, l.colour)) {
            lights[slot].type = l.type;
            lights[slot].parameter = l.parameter;
        }
    }

    for (const LevelFileElement& record : file.elements) {
        // The value is widened to 64 bits first, because the absolute value of the lowest 32-bit
        // integer does not fit in 32 bits.
        if (std::abs(std::int64_t{record.x}) > kCoordinateLimit ||
            std::abs(std::int64_t{record.y}) > kCoordinateLimit) {
            LogPrint("Element %s at (%d,%d) lies outside the level and is skipped\n", record.name,
                     record.x, record.y);
            continue;
        }
        ElementInstance* instance = PlaceElement(record.x, record.y, record.name);
        if (!instance)
            continue;
        // A non-null instance means PlaceElement has already found this name, so the second lookup
        // cannot give 0.
        const Element& element = Elements[FindElement(record.name)];
        // Blocks refer to their element by its place in the array, which is the pointer's distance
        // from the start.
        const int instanceIndex = static_cast<int>(instance - elements.data());
        if (EpisodeSettings.gateOpened[0] &&
            strcasecmp(record.name, EpisodeSettings.gateOpened) == 0)
            AddGateLevel(column, row);
        // Elements of 16 pixels or less in either direction get no gem. For a width of 32 at x =
        // 100 the draw is 0..7, so the gem lies at 108..115.
        if (element.gemInside && instance->width > 16 && instance->height > 16) {
            // x + 8 plus a draw from 0 to width - 25, both ends included (y alike); elements
            // of 17 to 24 pixels leave no room for the draw, and their gem sits at (x + 8,
            // y + 8).
            const int gx = record.x + 8 + RandomRange(0, instance->width - 24);
            const int gy = record.y + 8 + RandomRange(0, instance->height - 24);
            // The counter runs on from level to level, so the five kinds take turns across the
            // whole map: a count of 7 gives index 2, GemGreen.
            AddGem(static_cast<float>(gx), static_cast<float>(gy), kGemNames[GemCounter % 5]);
            ++GemCounter;
            ++GameState.secretItemsTotal;
        }
        constexpr std::uint32_t fileBits = kInstanceSolid | kInstanceVisible | kInstanceKept |
                                           kInstanceLadderVariant | kInstanceMirrored |
                                           kInstanceEmptyBlock | kInstanceHiddenBlock;
        // For these bits the file has the last word: an element that its definition makes solid
        // becomes passable when the record lacks the solid bit. The bits outside the mask, such as
        // in-use and ladder, keep what PlaceElement set.
        std::uint32_t flags = instance->flags & ~fileBits;
        if (record.flags & kRecordSolid)
            flags |= kInstanceSolid;
        if (record.flags & kRecordVisible)
            flags |= kInstanceVisible;
        if (record.flags & kRecordKept)
            flags |= kInstanceKept;
        if (record.flags & kRecordLadderVariant)
            flags |= kInstanceLadderVariant;
        if (record.flags & kRecordMirrored)
            flags |= kInstanceMirrored;
        if (record.flags & kRecordEmptyBlock)
            flags |= kInstanceEmptyBlock;
        if (record.flags & kRecordHiddenBlock)
            flags |= kInstanceHiddenBlock;
        instance->flags = flags;
        instance->water = static_cast<std::uint16_t>(element.water);
        // A priority of 0 in the record means that the definition's own priority applies.
        instance->sortPriority = record.sortPriority
                                     ? record.sortPriority
                                     : static_cast<std::uint16_t>(element.sortPriority);
        // Blocks come after the flags are stored, because AddBlock changes the solid and visible
        // bits of the instance and the assignment would undo that.
        if (flags & kInstanceEmptyBlock)
            AddBlock(instanceIndex, *instance, kBlockEmpty);
        if (flags & kInstanceHiddenBlock)
            AddBlock(instanceIndex, *instance, kBlockHidden);
    }

    // CreateCreature finds the level in the table, where the level reader put it first.
    // The heroes (types 1 and 2) are never read from a level: one made while the game runs
    // would replace the hero that is playing.
    for (const LevelFileCreature& record : file.creatures) {
        if (record.type < kFirstMonsterType || record.type >= kCreatureTypeCount) {
            LogPrint("Creature of type %d in level (%d,%d) is skipped\n", record.type, column, row);
            continue;
        }
        Creature* c =
            CreateCreature(column, row, record.x, record.y, record.type, record.direction);
        if (!c)
            continue;
        // Only the lowest flag bit marks a boss. The file's hit points replace those set at
        // creation, and the maximum is set with them so that the creature starts at full health.
        c->boss = record.flags & 1;
        c->hp = record.hitPoints;
        c->maxHp = record.hitPoints;
        c->spawnX = record.x;
        c->spawnY = record.y;
    }

    for (const LevelFileItem& record : file.items) {
        ItemInstance* item =
            AddItem(record.x, record.y, record.name, record.value, kFileItemLifetime);
        // The total counts only items a player can collect. Keys are left out here too, for the
        // case where AddItem makes them real items because no level loading is in progress.
        if (item && itemDefinitions && itemDefinitions->Touchable(item->definition) &&
            !itemDefinitions->AddsEpisodeKey(item->definition))
            ++GameState.itemsTotal;
    }
    // Items in definition order, free slots first; stable, as neighbour swaps are.
    std::stable_sort(items.begin(), items.end(), [](const ItemInstance& a, const ItemInstance& b) {
        return a.definition < b.definition;
    });

    for (const LevelFileSound& s : file.sounds)
        AddSoundEmitter(s.name, s.x, s.y, s.volume, s.periodMin, s.periodMax);

    // A 0 marks a free place. Keys that find no free place are dropped.
    for (std::uint32_t key : file.silencedKeys) {
        auto freeSlot = std::find(silencedKeys.begin(), silencedKeys.end(), 0u);
        if (freeSlot != silencedKeys.end())
            *freeSlot = key;
    }
}

// The companion file is optional; without it the level just has no messages from text.
void Level::LoadMessages(const char* path) {
    DataFilePtr text(LoadDataFile(path));
    if (!text)
        return;
    for (const char* pos = blocktext::FindKey("MESSAGE", text.get(), nullptr); pos;) {
        // The block a record owns: its '{' comes before the next record's '*'.
        const char* open = nullptr;
        const char* end = nullptr;
        if (!deftext::RecordBlock(pos, &open, &end)) {
            // A record without a block is passed over, and the search goes on from the same
            // position to the next MESSAGE.
            pos = blocktext::FindKey("MESSAGE", pos, nullptr);
            continue;
        }
        // These start afresh for each record, so a missing POSX, POSY or TEXT gives 0 or an empty
        // text and not the value of the message before.
        int x = 0, y = 0;
        char raw[kLevelMessageMax + 1] = {};
        char key[blocktext::kMaxKeyword + 1];
        // Reading starts just behind the brace and stops at the end of the block, so keys of the
        // next record are not picked up.
        for (const char* p = blocktext::NextKey(open + 1, end, key); p;
             p = blocktext::NextKey(p, end, key)) {
            char value[64];
            if (strcasecmp(key, "POSX") == 0) {
                blocktext::ReadLineValue(p, value, 1);
                x = deftext::ParseInt(value);
            } else if (strcasecmp(key, "POSY") == 0) {
                blocktext::ReadLineValue(p, value, 1);
                y = deftext::ParseInt(value);
            } else if (strcasecmp(key, "TEXT") == 0) {
                blocktext::ReadLineValue(p, raw, 1);
            }
        }
        // The two characters '\' 'n' become a line break (CR LF): the length stays the same.
        std::string expanded;
        for (const char* c = raw; *c; ++c) {
            // Looking one character ahead stays inside the buffer, since at the last character it
            // meets the terminating zero. A lone backslash is copied as it is.
            if (c[0] == '\\' && c[1] == 'n') {
                expanded += "\r\n";
                ++c;
            } else {
                expanded += *c;
            }
        }
        AddMessage(x, y, expanded.c_str());
        // The search resumes behind the block, so its contents are not scanned again for records.
        pos = blocktext::FindKey("MESSAGE", end, nullptr);
    }
}

// The returned pointer stays tied to its slot, because drawing order is kept in a separate index
// array and the elements themselves are not moved. Null means no level data, no free slot or an
// unknown name.
ElementInstance* Level::PlaceElement(int x, int y, const char* name) {
    if (!hasData)
        return nullptr;
    auto slot = std::find_if(elements.begin(), elements.end(), [](const ElementInstance& e) {
        return (e.flags & kInstanceInUse) == 0;
    });
    if (slot == elements.end())
        return nullptr;
    *slot = ElementInstance{};
    CopyName(slot->name, name);
    slot->x = x;
    slot->y = y;
    // The slot is filled before the name is checked. For an unknown name the in-use flag is never
    // set, so the slot still counts as free and the next call resets it.
    const int found = FindElement(name);
    if (!found)
        return nullptr;
    const Element& element = Elements[found];
    slot->width = element.picture.width;
    slot->height = element.picture.height;
    // The in-use flag is what claims the slot. Solid, ladder and terrific are then taken from the
    // lowest bit of their definition fields, and a level file may still override solid and
    // visible.
    slot->flags = kInstanceInUse | kInstanceVisible;
    if (element.obstacle & 1)
        slot->flags |= kInstanceSolid;
    if (element.ladder & 1)
        slot->flags |= kInstanceLadder;
    if (element.terrific & 1)
        slot->flags |= kInstanceTerrific;
    slot->sortPriority = static_cast<std::uint16_t>(element.sortPriority);
    slot->hazard = static_cast<std::int16_t>(element.hostile);
    changed = 1;
    return &*slot;
}

int Level::AddStaticLight(int x, int y, int radius, std::uint32_t colour) {
    if (radius <= 0)
        return 0;  // a light needs a reach; the weighting divides by it
    // The search starts at 1 so that the result 0 can mean that no light was added.
    for (int i = 1; i < kLevelLightSlots; ++i) {
        LightSlot& l = lights[i];
        if (l.inUse)
            continue;
        l = LightSlot{};
        l.inUse = 1;
        l.red = static_cast<int>((colour >> 16) & 0xFF);
        l.green = static_cast<int>((colour >> 8) & 0xFF);
        l.blue = static_cast<int>(colour & 0xFF);
        l.radius = radius;
        l.x = x;
        l.y = y;
        return i;
    }
    return 0;
}

ItemInstance* Level::AddItem(float x, float y, const char* name, int value,
                             std::uint32_t lifetime) {
    // Without a lookup every name counts as unknown. The later use of itemDefinitions needs no
    // null test, because a non-zero definition proves that it is set.
    const int definition = itemDefinitions ? itemDefinitions->Find(name) : 0;
    if (!definition)
        return nullptr;
    // While levels are loading, a key in a file is only a candidate position. It is recorded in
    // KeyPositions and no item is made, so null here does not mean that the name was wrong.
    // Positions beyond the limit are dropped.
    if (LevelsLoading && itemDefinitions->AddsEpisodeKey(definition)) {
        if (KeyPositions.count >= kMaxKeyPositions)
            return nullptr;
        KeyPositions.positions[KeyPositions.count++] = {column, row, static_cast<int>(x),
                                                        static_cast<int>(y)};
        LogPrint("Key position at (%d,%d)\n", column, row);
        return nullptr;
    }
    for (ItemInstance& item : items) {
        // Definition 0 marks a free slot, which is also how MoveItem removes an item that has left
        // the level.
        if (item.definition != 0)
            continue;
        item = ItemInstance{};
        item.active = 1;
        item.definition = definition;
        item.x = x;
        item.y = y;
        item.column = column;
        item.row = row;
        item.value = value;
        // A start frame drawn from 0..15 keeps items of the same kind from animating in step.
        item.animation.frame = RandomRange(0, 16);
        // The sum is unsigned and wraps with the millisecond clock, so later comparisons must
        // allow for a wrapped value.
        item.expiryTime = platform::TimeMs() + lifetime;
        // MoveItem needs this link to look up the solid cells; without it, a falling item never
        // lands.
        item.level = this;
        return &item;
    }
    return nullptr;
}

// Gems have their own slots and do not compete with the items for space. Unlike AddItem, this sets
// no expiry time and makes no exception for keys or for loading.
ItemInstance* Level::AddGem(float x, float y, const char* name) {
    const int definition = itemDefinitions ? itemDefinitions->Find(name) : 0;
    if (!definition)
        return nullptr;
    for (ItemInstance& gem : gems) {
        if (gem.definition != 0)
            continue;
        gem = ItemInstance{};
        gem.secret = 1;
        gem.definition = definition;
        gem.x = x;
        gem.y = y;
        gem.column = column;
        gem.row = row;
        gem.animation.frame = RandomRange(0, 16);
        gem.level = this;
        return &gem;
    }
    return nullptr;
}

LevelMessage* Level::AddMessage(int x, int y, const char* text) {
    for (LevelMessage& m : messages) {
        if (!m.Free())
            continue;
        // Assigning a null pointer to a string is undefined, so a missing text becomes an empty
        // one.
        m.text = text ? text : "";
        m.x = x;
        m.y = y;
        m.active = 1;
        return &m;
    }
    return nullptr;
}

void Level::AddSoundEmitter(const char* name, int x, int y, int volume, int periodMin,
                            int periodMax) {
    StoreSound(emitters, name, x, y, volume, periodMin, periodMax, false);
}

// Ties a block to its element and puts the element in the block's starting state. The instance's
// flags change only if a block slot is free; otherwise the element stays an ordinary one.
void Level::AddBlock(int instanceIndex, ElementInstance& instance, int kind) {
    for (LevelBlock& b : blocks) {
        if (b.kind != kBlockFree)
            continue;
        b = LevelBlock{};
        b.kind = kind;
        b.x = instance.x;
        b.y = instance.y;
        b.width = instance.width;
        b.height = instance.height;
        // An index and not a pointer, so the order of the elements must stay fixed while blocks
        // exist.
        b.instanceIndex = instanceIndex;
        if (kind == kBlockEmpty) {
            // An empty block can be seen and stood on from the start, whatever the file said, and
            // begins with five hits left.
            instance.flags |= kInstanceSolid | kInstanceVisible;
            b.hitsLeft = 5;
            b.state = 1;
        } else {
            // A hidden block starts invisible and passable. Both bits are cleared before the grid
            // is built, so it leaves no solid cells.
            instance.flags &= ~(kInstanceSolid | kInstanceVisible);
            b.state = 0;
        }
        return;
    }
}

// Recomputes all cells from the elements in use. It must run again after an element's position,
// size, flags, water or hazard changes, since GetCell reads only the grid.
void Level::BuildCollisionGrid() {
    if (!grid_)
        grid_ = std::make_unique<std::array<LevelCell, kGridColumns * kGridRows>>();
    // Emptying the grid first removes the marks of elements that have since moved or gone.
    grid_->fill(LevelCell{});
    for (const ElementInstance& e : elements) {
        if (!(e.flags & kInstanceInUse))
            continue;
        const bool solid = e.flags & kInstanceSolid;
        const bool ladder = e.flags & kInstanceLadder;
        if (!solid && !ladder && e.water == 0)
            continue;
        // Positions and sizes are cut to whole cells of 16 pixels. An element of 40 x 24 at (32,
        // 48) covers columns 2 and 3 in row 3, and one narrower or lower than 16 covers none.
        const int c0 = e.x / 16, r0 = e.y / 16;
        for (int r = r0; r < r0 + e.height / 16; ++r) {
            for (int c = c0; c < c0 + e.width / 16; ++c) {
                // Elements may reach over the edge of the level, so the cells outside are skipped
                // one by one and the rest still count.
                if (r < 0 || r >= kGridRows || c < 0 || c >= kGridColumns)
                    continue;
                LevelCell& cell = (*grid_)[r * kGridColumns + c];
                if (solid)
                    cell.flags |= kCellSolid;
                if (ladder) {
                    cell.flags |= kCellLadder;
                    if (e.flags & kInstanceLadderVariant)
                        cell.flags |= kCellLadderVariant;
                }
                // Solid and ladder bits add up over overlapping elements, but water and hazard are
                // replaced, so the element in the highest slot decides them.
                cell.water = static_cast<std::uint8_t>(e.water & 0xFF);
                cell.hazard = e.hazard;
            }
        }
    }
    // A compact list of the wet cells with their index, row * kGridColumns + column, spares its
    // users a scan of the whole grid. It is rebuilt here so that it always matches the grid.
    waterCells_.clear();
    for (int i = 0; i < kGridColumns * kGridRows; ++i) {
        if ((*grid_)[i].water)
            waterCells_.push_back({static_cast<std::uint16_t>(i), (*grid_)[i].water});
    }
}

void Level::FreeGrid() {
    // The wet cells are dropped together with the grid they index. GetCell answers DummyCell until
    // BuildCollisionGrid allocates a new grid.
    grid_.reset();
    waterCells_.clear();
}

LevelCell Level::GetCell(int cellRow, int cellColumn) const {
    // The bounds are tested on row and column separately, because a column one past the edge would
    // otherwise give a valid index in the next row.
    if (!grid_ || cellColumn < 0 || cellColumn >= kGridColumns || cellRow < 0 ||
        cellRow >= kGridRows)
        return DummyCell;
    return (*grid_)[cellRow * kGridColumns + cellColumn];
}

void AddGateLevel(int column, int row) {
    // While there is room, a level is added even if it is already listed, so a level with two
    // gates takes two entries.
    if (GateList.count < kGateListSize) {
        GateList.columns[GateList.count] = column;
        GateList.rows[GateList.count] = row;
        ++GateList.count;
        return;
    }
    // Full: every gate level still needs one entry, so a level listed twice gives up its
    // second entry to a level not listed yet.
    for (int i = 0; i < GateList.count; ++i) {
        if (GateList.columns[i] == column && GateList.rows[i] == row)
            return;
    }
    // Each entry is compared with those before it, so the first mention of a level stays and the
    // later one is replaced: with A, B, A in a full list of three, adding C gives A, B, C.
    for (int i = 1; i < GateList.count; ++i) {
        for (int j = 0; j < i; ++j) {
            if (GateList.columns[i] == GateList.columns[j] &&
                GateList.rows[i] == GateList.rows[j]) {
                GateList.columns[i] = column;
                GateList.rows[i] = row;
                return;
            }
        }
    }
    LogPrint("Gate list full: gate level (%d,%d) is not kept\n", column, row);
}

std::string LevelFilePath(int column, int row) {
    char path[128];
    // Numbers are padded to three digits, so column 3 and row 12 give "Level_003_012" under the
    // episode's path.
    BoundedFormat(path, sizeof path, "%s\\Level_%03d_%03d", EpisodeSettings.path, column, row);
    return path;
}

Level* GetOrLoadLevel(int column, int row) {
    if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows)
        return nullptr;
    // A reference into the table and not a copy: the assignment below must be visible to
    // CreateCreature, which looks the level up there while the file is still being applied.
    std::unique_ptr<Level>& entry = LevelTable[column + row * kMapColumns];
    if (entry)
        return entry.get();
    entry = std::make_unique<Level>(column + row * kMapColumns);
    entry->visited = 0;
    // CurrentLevel moves only when a level is newly created; a request for one already in the
    // table leaves it alone.
    CurrentLevel = entry.get();
    // The result is not used. A level without a file stays in the table as an empty one, so later
    // requests do not try the disk again.
    entry->LoadFile(LevelFilePath(column, row).c_str());
    return entry.get();
}

void FreeAllLevels() {
    // Clearing CurrentLevel and freeing the hero come before the levels go, so neither refers to a
    // level that is being destroyed.
    CurrentLevel = nullptr;
    FreeHeroCreature();
    for (std::unique_ptr<Level>& level : LevelTable) level.reset();
    RecentLevels.fill(nullptr);
    SetCurrentLevelCells(nullptr);
    EpisodeKeyTable.fill(ItemInstance{});
    KeyPositions = KeyPositionList{};
}

bool LevelFileExists(int column, int row) {
    // The test loads the file and drops it at once. No Level is created, and the table and
    // CurrentLevel stay as they are.
    DataFilePtr file(LoadDataFile(LevelFilePath(column, row).c_str()));
    return file != nullptr;
}

ElementInstance* PlaceElement(int x, int y, const char* name) {
    return CurrentLevel ? CurrentLevel->PlaceElement(x, y, name) : nullptr;
}

void SortLevelElements(Level& level) {
    // Starting again from slot order makes equal priorities come out by slot, whatever the
    // previous sort left: priorities 5, 2, 5 in slots 0 to 2 give the order 1, 0, 2.
    for (int i = 0; i < kLevelElementSlots; ++i) level.drawOrder[i] = static_cast<std::uint16_t>(i);
    auto key = [&](std::uint16_t i) {
        const ElementInstance& e = level.elements[i];
        // 0x10000 is one more than the largest 16-bit priority, so free slots end up behind every
        // element in use.
        return (e.flags & kInstanceInUse) ? static_cast<int>(e.sortPriority) : 0x10000;
    };
    std::stable_sort(level.drawOrder.begin(), level.drawOrder.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return key(a) < key(b); });
}

void DrawLevelElements(std::uint16_t* buffer, int pitch) {
    if (!CurrentLevel || !CurrentLevel->hasData)
        return;
    // Sorting before each draw lets a new, removed or reprioritised element take its right place
    // without any notice from the code that changed it.
    SortLevelElements(*CurrentLevel);
    CurrentLevel->Draw(buffer, pitch);
}

bool LoadGlobalSounds() {
    // The old sounds go even if the new episode has no sound file, so none carry over from another
    // episode.
    GlobalSounds.fill(GlobalSound{});
    char path[128];
    BoundedFormat(path, sizeof path, "%s\\global_sounds.ini", EpisodeSettings.path);
    IniFile ini;
    if (!ini.Open(path))
        return false;
    for (int i = 0; i < kGlobalSoundSlots; ++i) {
        char section[16];
        BoundedFormat(section, sizeof section, "Sound %d", i);
        // Sections must be numbered without a gap: with "Sound 0", "Sound 1" and "Sound 3" only
        // the first two are read.
        if (!ini.SelectSection(section))
            break;
        char name[64];
        ini.GetString(nullptr, "Name", "", name, sizeof name);
        // Keys missing from a section read as 0. A section without a volume therefore takes up no
        // slot, because StoreSound treats volume 0 as free.
        AddGlobalSound(name, ini.GetInt(nullptr, "PosX", 0), ini.GetInt(nullptr, "PosY", 0),
                       ini.GetInt(nullptr, "Volume", 0), ini.GetInt(nullptr, "Period_min", 0),
                       ini.GetInt(nullptr, "Period_max", 0));
    }
    return true;
}

void AddGlobalSound(const char* name, int x, int y, int volume, int periodMin, int periodMax) {
    StoreSound(GlobalSounds, name, x, y, volume, periodMin, periodMax, true);
}
