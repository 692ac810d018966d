/*
 * Fills a fixed table of item definitions from block text and answers lookups by name or index.
 * LoadItems empties the table, walks the top-level records and passes each to ParseItemDef, which
 * collects the keys in a scratch record; LoadItemAnimation then copies that into the next free
 * slot. A slot counts as defined only once its index field is non-zero, and that is set last,
 * after the animation set has loaded. The level code reaches the table through the lookup object
 * that LoadItems installs.
 */
#include "game/Items.h"

#include <cstdio>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "game/DefinitionText.h"
#include "game/Level.h"
#include "platform/Paths.h"

ItemDef ItemDefs[kItemDefSlots];
std::int32_t NextItemDef = 1;
ItemPickupHooks PickupHooks;

namespace {

// Empties one slot: the set's sheets are released, every other field is zeroed.
void ClearSlot(ItemDef& def) {
    // The animation set is released through its own Reset and not zeroed as raw memory, since it
    // is an object that holds resources. The plain fields can be cleared directly.
    def.animation.Reset();
    def.index = 0;
    std::memset(def.name, 0, sizeof def.name);
    std::memset(def.animationFile, 0, sizeof def.animationFile);
    std::memset(def.sound, 0, sizeof def.sound);
    def.score = def.fly = def.shine = def.notTouch = def.respawnTime = 0;
    def.pickupEffect = ItemPickupEffect{};
}

// Copies every field but the animation set.
void CopyFields(ItemDef& to, const ItemDef& from) {
    // The index is not copied either, so the target slot still counts as free until
    // LoadItemAnimation numbers it.
    std::memcpy(to.name, from.name, sizeof to.name);
    std::memcpy(to.animationFile, from.animationFile, sizeof to.animationFile);
    std::memcpy(to.sound, from.sound, sizeof to.sound);
    to.score = from.score;
    to.fly = from.fly;
    to.shine = from.shine;
    to.notTouch = from.notTouch;
    to.respawnTime = from.respawnTime;
    to.pickupEffect = from.pickupEffect;
}

void ReadPickupEffect(const char* value, ItemPickupEffect& effect) {
    // Numbers that the line leaves out stay 0: "HEALTH 25" gives the name HEALTH, a = 25 and b = c
    // = d = 0.
    effect = ItemPickupEffect{};
    char words[5][64] = {};
    const int count = deftext::SplitWords(value, " ,\t", words);
    if (count > 0)
        deftext::CopyCut(effect.name, words[0]);
    // Word 0 is the name, so word i goes to number i - 1. The five places in words match one name
    // and four numbers.
    std::int32_t* numbers[4] = {&effect.a, &effect.b, &effect.c, &effect.d};
    for (int i = 1; i < count; ++i) *numbers[i - 1] = deftext::ParseInt(words[i]);
}

// The level reader's view of the definition table.
class ItemTableLookup final : public ItemDefinitionLookup {
public:
    int Find(const char* name) const override {
        const ItemDef* def = FindItemDef(name);
        // An unknown name becomes 0, the index that means no definition, so the level code can
        // test the result without seeing ItemDef.
        return def ? def->index : 0;
    }
    bool Touchable(int definition) const override {
        const ItemDef* def = GetItemDef(definition);
        return def && def->notTouch == 0;
    }
    bool AddsEpisodeKey(int definition) const override {
        const ItemDef* def = GetItemDef(definition);
        return def && std::strcmp(def->pickupEffect.name, "ADD_EPISODE_KEY") == 0;
    }
};

// The level code keeps a pointer to this object, so it has static storage and outlives each load
// of the table.
const ItemTableLookup TableLookup;

}  // namespace

int LoadItems() {
    LogPrint("Loading items...\n");
    ClearItemDefs();
    // The lookup is installed before the file is opened. When the file is missing, lookups still
    // work and simply find nothing.
    SetItemDefinitionLookup(&TableLookup);
    DataFilePtr text(LoadDataFile("Items\\items.ini"));
    if (!text)
        return 1;
    char key[blocktext::kMaxKeyword + 1];
    for (const char* pos = blocktext::NextKey(text.get(), nullptr, key); pos;) {
        const char* open = nullptr;
        const char* end = nullptr;
        // The extent of the block is needed twice: to bound the parsing of the record, and to
        // continue behind it, so that keys inside a block are not taken for top-level records.
        const bool hasBlock = deftext::RecordBlock(pos, &open, &end);
        if (platform::EqualsNoCase(key, "ITEM")) {
            char name[sizeof ItemDef::name];
            blocktext::ReadLineValue(pos, name, 1);
            if (!ParseItemDef(name, hasBlock ? open : nullptr, hasBlock ? end : nullptr))
                return 0;
        }
        pos = blocktext::NextKey(hasBlock ? end : pos, nullptr, key);
    }
    return 1;
}

int ParseItemDef(const char* name, const char* block, const char* blockEnd) {
    // The record is large (its animation set); one scratch record serves every parse.
    static ItemDef record;
    // The scratch record still holds the previous item. Without this, a key that the new block
    // leaves out would keep the old value. As the record is static, ParseItemDef must not be
    // entered again while it runs.
    ClearSlot(record);
    deftext::CopyCut(record.name, name);
    if (block && blockEnd) {
        char key[blocktext::kMaxKeyword + 1];
        // Keys may come in any order and unknown ones are passed over. A repeated key overwrites
        // the earlier value, so the last one counts.
        for (const char* p = blocktext::NextKey(block, blockEnd, key); p;
             p = blocktext::NextKey(p, blockEnd, key)) {
            char value[256];
            blocktext::ReadLineValue(p, value, 1);
            if (platform::EqualsNoCase(key, "ANIMATION_FILE"))
                deftext::CopyCut(record.animationFile, value);
            else if (platform::EqualsNoCase(key, "SOUND"))
                deftext::CopyCut(record.sound, value);
            else if (platform::EqualsNoCase(key, "SCORE"))
                record.score = deftext::ParseInt(value);
            else if (platform::EqualsNoCase(key, "FLY"))
                record.fly = deftext::ParseInt(value);
            else if (platform::EqualsNoCase(key, "SHINE"))
                record.shine = deftext::ParseInt(value);
            else if (platform::EqualsNoCase(key, "NOT_TOUCH"))
                record.notTouch = deftext::ParseInt(value);
            else if (platform::EqualsNoCase(key, "RESPAWNTIME"))
                record.respawnTime = deftext::ParseInt(value);
            else if (platform::EqualsNoCase(key, "PICKUP_EFFECT"))
                ReadPickupEffect(value, record.pickupEffect);
        }
    }
    return LoadItemAnimation(record);
}

int LoadItemAnimation(const ItemDef& record) {
    if (record.score == 0)
        return 1;
    // Slot 0 stays unused, so the table holds 63 definitions. A full table returns 1, which lets
    // LoadItems go on, while a failed animation returns 0 and stops it.
    if (NextItemDef < 1 || NextItemDef >= kItemDefSlots) {
        LogPrint("Item table full, item '%s' is not defined\n", record.name);
        return 1;
    }
    ItemDef& slot = ItemDefs[NextItemDef];
    CopyFields(slot, record);
    char path[64];
    std::snprintf(path, sizeof path, "Items\\%s.anm", record.animationFile);
    if (!slot.animation.Load("Items\\", path)) {
        LogPrint("Can't load animation file for item '%s' \n", record.animationFile);
        // NextItemDef has not moved yet, so clearing the slot is enough to let the next record use
        // the same index.
        ClearSlot(slot);
        return 0;
    }
    slot.index = NextItemDef;
    ++NextItemDef;
    return 1;
}

void ClearItemDefs() {
    NextItemDef = 1;
    // The slots are reused in place. A pointer from FindItemDef or GetItemDef still points into
    // the table after this, but to an empty record, or to another definition after the next load.
    for (ItemDef& def : ItemDefs) ClearSlot(def);
}

void ActivateItemDefs(int active) {
    if (active)
        LoadItems();
    else
        ClearItemDefs();
}

ItemDef* FindItemDef(const char* name) {
    if (!name)
        return nullptr;
    for (int i = 1; i < kItemDefSlots; ++i) {
        // The index test skips free slots, whose names are empty, and so would otherwise match an
        // empty name.
        if (ItemDefs[i].index != 0 && platform::EqualsNoCase(ItemDefs[i].name, name))
            return &ItemDefs[i];
    }
    return nullptr;
}

ItemDef* GetItemDef(int index) {
    // The range is tested before the slot is read, so an index taken from level data may have any
    // value.
    if (index < 1 || index >= kItemDefSlots || ItemDefs[index].index == 0)
        return nullptr;
    return &ItemDefs[index];
}
