/*
 * Turns POWER_UPS tags into a table of records indexed by id, and moves the capsules that fall
 * through the arena. The reader tries each tag against a fixed name list; a match overwrites that
 * id's record and appends pointers to it to the current stage's bag. Bag slots point into the
 * table and capsules hold only an id, so both see a record's latest contents. Capsules are linked
 * in one list, whose per-tick walk deletes those that report having fallen out.
 */
#include "arcade/PowerUp.h"

#include <algorithm>
#include <cstring>

#include "arcade/LevelStage.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PlayerShip.h"
#include "arcade/Random.h"

CursorList<PowerUpCapsule> CapsuleList;
PowerUpDef PowerUpDefs[kPowerUpDefCount] = {};

namespace {

struct PowerUpName {
    const char* name;
    int id;
};

// The order the reader tries the names in.
constexpr PowerUpName kPowerUpNames[] = {
    {"CAPTURE", POWER_UP_CAPTURE},
    {"GUIDED", POWER_UP_GUIDED},
    {"BOING", POWER_UP_BOING},
    {"GROW_ALIENS", POWER_UP_GROW_ALIENS},
    {"SHRINK_ALIENS", POWER_UP_SHRINK_ALIENS},
    {"DIRECTIONAL", POWER_UP_DIRECTIONAL},
    {"ACCELLERATION", POWER_UP_ACCELLERATION},
    {"DECELLERATION", POWER_UP_DECELLERATION},
    {"ADD_BULLET", POWER_UP_ADD_BULLET},
    {"SUBTRACT_BULLET", POWER_UP_SUBTRACT_BULLET},
    {"WRECKING_BALL", POWER_UP_WRECKING_BALL},
    {"ATOMS", POWER_UP_ATOMS},
    {"SPINNER", POWER_UP_SPINNER},
    {"FIREBALL", POWER_UP_FIREBALL},
    {"EXTRA_LIFE", POWER_UP_EXTRA_LIFE},
    {"TRIPLE_SHOT", POWER_UP_TRIPLE_SHOT},
    {"GUIDED_ROCKETS", POWER_UP_GUIDED_ROCKETS},
    {"RAILGUN", POWER_UP_RAILGUN},
    {"BURST_BOMB", POWER_UP_BURST_BOMB},
};

// The value of key cut to the field (31 characters), or the empty string when absent.
void CopyText(const MarkupTag& tag, std::string_view key, char (&field)[kPowerUpTextSize]) {
    const char* value = tag.GetAttribute(key);
    const std::size_t n = value != nullptr ? std::min(std::strlen(value), sizeof field - 1) : 0;
    // The empty string stands in for a null value because memcpy needs a valid pointer even for
    // zero bytes.
    std::memcpy(field, value != nullptr ? value : "", n);
    field[n] = '\0';
}

void ReadSound(const MarkupTag& tag, std::string_view key, SampleEntry*& field) {
    // An absent attribute keeps the sound from an earlier section, whereas CopyText empties its
    // field.
    if (const char* name = tag.GetAttribute(key))
        field = GetSample(name, 0);
}

}  // namespace

PowerUpDef* FindPowerUpDef(int id) {
    return id >= 0 && id < kPowerUpDefCount ? &PowerUpDefs[id] : nullptr;
}

void ClearPowerUpSounds() {
    for (PowerUpDef& def : PowerUpDefs) {
        def.spawnSound = nullptr;
        def.catchSound = nullptr;
        def.bounceSound = nullptr;
    }
}

void ResetPowerUpDefs() {
    std::fill(std::begin(PowerUpDefs), std::end(PowerUpDefs), PowerUpDef{});
}

bool ReadPowerUpDef(const MarkupTag& tag, std::string_view name, int id, int& count) {
    PowerUpDef* def = FindPowerUpDef(id);
    if (def == nullptr || tag.name != name)
        return false;
    def->id = id;
    if (const char* model = tag.GetAttribute("MODEL"))
        def->model = FindModel(model);
    if (const char* model = tag.GetAttribute("BULLET_MODEL"))
        def->bulletModel = FindModel(model);
    CopyText(tag, "FONT", def->fontName);
    CopyText(tag, "TEXT", def->text);
    ReadSound(tag, "SPAWN_SOUND", def->spawnSound);
    ReadSound(tag, "BOUNCE_SOUND", def->bounceSound);
    ReadSound(tag, "CATCH_SOUND", def->catchSound);
    def->points = tag.GetAttributeInt("POINTS");
    // Before the first LEVEL there is no bag to fill (the loader says so in the log).
    LevelStage* stage = StageList.current;
    if (stage == nullptr)
        return true;
    const int frequency = std::max(tag.GetAttributeInt("FREQUENCY"), 0);
    // The bag's free space caps the request: with 3 slots left, a FREQUENCY of 10 adds 3, and a
    // full bag adds none.
    const int slots = std::min(frequency, kPowerUpBagSize - std::clamp(count, 0, kPowerUpBagSize));
    for (int i = 0; i < slots; ++i) stage->powerUpBag[count++] = def;
    return true;
}

void ReadPowerUpList(std::string_view position, MarkupTag& tag) {
    int count = 0;
    // The caller's position stays put, but tag is the caller's own record and ends up holding the
    // last tag read.
    position = ReadMarkupTag(position, tag);
    while (SectionGoesOn(tag, "/POWER_UPS")) {
        for (const PowerUpName& entry : kPowerUpNames) {
            if (ReadPowerUpDef(tag, entry.name, entry.id, count))
                break;
        }
        position = ReadMarkupTag(position, tag);
    }
}

PowerUpCapsule::PowerUpCapsule() {
    kind = KIND_CAPSULE;
    // A draw of 75 gives (75 - 50) * 0.05 = 1.25. Separate statements fix the order of the two
    // draws, which a repeatable run depends on.
    speed[0] = static_cast<float>(RuntimeRand() % 100 - 50) * 0.05f;
    speed[1] = static_cast<float>(RuntimeRand() % 100) * 0.05f;
}

bool PowerUpCapsule::Update() {
    speed[1] -= Gravity;
    *posX += speed[0] / 1024.0f;
    *posY += speed[1] / 1024.0f;
    // Decided before the bounce and spin, so a capsule that drops out still gets both on its last
    // tick.
    const bool inArena = !(*posY < kCapsuleFloorY);
    if (BounceOffSideWalls() != 0) {
        if (const PowerUpDef* def = FindPowerUpDef(powerUpId); def && def->bounceSound)
            def->bounceSound->Play();
    }
    // The matrix is not reset, so the turns add up: 0.004 radians a tick makes a full turn in
    // about 1571 ticks.
    r3d_MatrixRotateAxis(&matrix, 1.0f, 0.0f, 0.0f, 0.004f);
    return inArena;
}

void UpdateCapsules() {
    CapsuleList.WalkDeleting([](PowerUpCapsule& capsule) { return capsule.Update(); });
}
