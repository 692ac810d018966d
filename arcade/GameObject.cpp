/*
 * Turns markup tags into drawable scene objects and feeds them to the frame's draw list.
 * AddSceneObject appends an object to SceneObjectList and has ReadDefinition fill it from a tag;
 * naming a model there also makes ComputeRadius gather its bounding box, geometry parts and
 * radius. Later BuildDrawList calls AddSceneObjectsToDrawList, which hands over object matrices by
 * address. Objects store models as registry indices, and RegisteredModelHandle turns these into
 * renderer handles at the time of use. The ship, avoid and capture sounds are globals, so a tag
 * read for one object sets them for the whole game.
 */
#include "arcade/GameObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "arcade/App.h"
#include "arcade/Bullet.h"
#include "arcade/FrameLoop.h"
#include "arcade/ModelRegistry.h"

SampleEntry* ShipSpawnSound = nullptr;
SampleEntry* CapFireSound = nullptr;
SampleEntry* SpinnersFireSound = nullptr;
SampleEntry* FireballFireSound = nullptr;
SampleEntry* RailgunFireSound = nullptr;
SampleEntry* AvoidSound = nullptr;
SampleEntry* CaptureSound = nullptr;

CursorList<GameObject> SceneObjectList;

// Nulls the pointers only; the samples they referred to are not released here.
void ClearGameSounds() {
    for (SampleEntry** sound : {&ShipSpawnSound, &CapFireSound, &SpinnersFireSound,
                                &FireballFireSound, &RailgunFireSound, &AvoidSound, &CaptureSound})
        *sound = nullptr;
}

namespace {

// Values have to be 0 or more, because FindKeyword returns -1 for no match and ReadDefinition
// takes a result only when it is at least 0.
struct Keyword {
    const char* name;
    int value;
};

constexpr Keyword kExplosionColours[] = {
    {"COLOR_GREY", COLOR_GREY},       {"COLOR_ORANGE", COLOR_ORANGE},
    {"COLOR_RED", COLOR_RED},         {"COLOR_GREEN", COLOR_GREEN},
    {"COLOR_BLUE", COLOR_BLUE},       {"COLOR_YELLOW", COLOR_YELLOW},
    {"COLOR_PURPLE", COLOR_PURPLE},   {"COLOR_CYAN", COLOR_CYAN},
    {"COLOR_MIXED", COLOR_MIXED},     {"COLOR_RANDOM", COLOR_RANDOM},
    {"COLOR_DEFAULT", COLOR_DEFAULT},
};

constexpr Keyword kLinks[] = {
    {"LINK_TO_PACKS", LINK_TO_PACKS},
    {"LINK_TO_GAME", LINK_TO_GAME},
    {"LINK_TO_MENU", LINK_TO_MENU},
    {"LINK_VOLUME_UP", LINK_VOLUME_UP},
    {"LINK_VOLUME_DOWN", LINK_VOLUME_DOWN},
    {"LINK_MUSIC_UP", LINK_MUSIC_UP},
    {"LINK_MUSIC_DOWN", LINK_MUSIC_DOWN},
    {"LINK_TO_HS", LINK_TO_HS},
    {"LINK_DIFFICULTY", LINK_DIFFICULTY},
    {"LINK_MORE_GAMES", LINK_MORE_GAMES},
    {"LINK_EXIT", LINK_EXIT},
};

template <std::size_t N>
int FindKeyword(const Keyword (&table)[N], const char* text) {
    // A null keyword counts as an unknown word, so ReadDefinition can pass the result of
    // GetAttribute straight in.
    if (text == nullptr) {
        return -1;
    }
    for (const Keyword& k : table) {
        if (std::strcmp(k.name, text) == 0) {
            return k.value;
        }
    }
    return -1;
}

// A definition number as a float; values beyond the float range stop at its limits.
float ToFloat(double value) {
    // The limits are checked before the cast because converting a double outside the float range
    // is undefined; 1e300 becomes FLT_MAX. NaN fails both comparisons and stays NaN.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

// Sets field from a number key unless the key is absent or reads as 0.
void ReadNumber(const MarkupTag& tag, std::string_view key, float& field) {
    const double value = tag.GetAttributeFloat(key);
    if (value != 0.0) {
        field = ToFloat(value);
    }
}

// Sets field from a sample key when the key is present (null when the sample cannot be had).
void ReadSample(const MarkupTag& tag, std::string_view key, SampleEntry*& field) {
    if (const char* name = tag.GetAttribute(key)) {
        field = GetSample(name, 0);
    }
}

}  // namespace

int ExplosionColourValue(const char* keyword) {
    return FindKeyword(kExplosionColours, keyword);
}

int LinkValue(const char* keyword) {
    return FindKeyword(kLinks, keyword);
}

// Takes an index into ModelRegistry, not a renderer handle. A negative index or one at or past the
// count gives -1, which callers test as a negative handle.
int RegisteredModelHandle(int model) {
    if (model < 0 || model >= ModelRegistryCount) {
        return -1;
    }
    return ModelRegistry[model].model;
}

// posX, posY and posZ point into this object's own matrix, so writing a position directly moves
// the matrix that is drawn and depth-sorted, with no second copy to keep in step.
GameObject::GameObject() : posX(&matrix.px), posY(&matrix.py), posZ(&matrix.pz) {
    r3d_MatrixIdentity(&matrix);
    *posX = *posY = *posZ = 0.0f;
    AvoidSound = nullptr;
}

GameObject::~GameObject() {
    ClearBulletTargets();
    children.Clear();
    parts.Clear();
    restVertices.clear();
    restVertices.shrink_to_fit();
}

// Bullets hold a plain pointer to their owner. The destructor runs this first so that bullets
// still in BulletList do not point at a destroyed object; the bullets themselves stay in the list.
void GameObject::ClearBulletTargets() {
    // Through the links, so the list's cursor stays where it is.
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next) {
        if (bullet->owner == this) {
            bullet->owner = nullptr;
        }
    }
}

// Overlays a tag on the current values. A number that reads as 0 counts as absent, so an object
// whose X is 5 keeps 5 when the tag says 0.
void GameObject::ReadDefinition(const MarkupTag& tag) {
    if (const char* name = tag.GetAttribute("MODEL")) {
        model = FindModel(name);
        ComputeRadius();
    }
    if (const char* name = tag.GetAttribute("COLLISION_MODEL")) {
        collisionModel = FindModel(name);
        ComputeRadius();
    }
    if (const char* name = tag.GetAttribute("BULLET_MODEL")) {
        bulletModel = FindModel(name);
    }
    // Truncated toward 0, held to the int32 range (NaN reads as no value).
    const double pointsValue = tag.GetAttributeFloat("POINTS");
    // 2.9 gives 2, while 0.5 truncates to 0 and leaves points unchanged. Clamping first keeps the
    // cast to int32 defined, even for infinity.
    if (!std::isnan(pointsValue)) {
        const double whole =
            std::trunc(std::clamp(pointsValue, double(INT32_MIN), double(INT32_MAX)));
        if (whole != 0.0) {
            points = static_cast<std::int32_t>(whole);
        }
    }
    ReadNumber(tag, "X", *posX);
    ReadNumber(tag, "Y", *posY);
    ReadNumber(tag, "Z", *posZ);
    ReadNumber(tag, "XSPEED", speed[0]);
    ReadNumber(tag, "YSPEED", speed[1]);
    ReadNumber(tag, "ZSPEED", speed[2]);
    ReadNumber(tag, "OLDXSPEED", oldXSpeed);
    ReadNumber(tag, "XANGLE", angle[0]);
    ReadNumber(tag, "YANGLE", angle[1]);
    ReadNumber(tag, "ZANGLE", angle[2]);
    ReadNumber(tag, "XANGLE_SPEED", angleSpeed[0]);
    ReadNumber(tag, "YANGLE_SPEED", angleSpeed[1]);
    ReadNumber(tag, "ZANGLE_SPEED", angleSpeed[2]);
    if (const int value = LinkValue(tag.GetAttribute("LINK")); value >= 0) {
        link = value;
    }
    if (const std::int32_t value = tag.GetAttributeInt("SINUS"); value != 0) {
        sinus = static_cast<float>(value);
    }
    if (const std::int32_t value = tag.GetAttributeInt("POINTER"); value != 0) {
        pointer = value;
    }
    // Has to come after the model keys: ComputeRadius overwrites radius, and an explicit RADIUS is
    // meant to replace the measured one.
    ReadNumber(tag, "RADIUS", radius);
    ReadNumber(tag, "MAXSPEED", maxSpeed);
    ReadNumber(tag, "DECAY", decay);
    ReadNumber(tag, "TEMPX1", temp1[0]);
    ReadNumber(tag, "TEMPX2", temp2[0]);
    ReadNumber(tag, "TEMPY1", temp1[1]);
    ReadNumber(tag, "TEMPY2", temp2[1]);
    ReadNumber(tag, "TEMPZ1", temp1[2]);
    ReadNumber(tag, "TEMPZ2", temp2[2]);
    ReadNumber(tag, "ACCELLERATION", acceleration);
    ReadSample(tag, "EXPLO_SOUND", exploSound);
    ReadSample(tag, "FIRE_SOUND", fireSound);
    ReadSample(tag, "SHIP_SPAWN_SOUND", ShipSpawnSound);
    ReadSample(tag, "SHIP_CAP_FIRE_SOUND", CapFireSound);
    ReadSample(tag, "SHIP_SPINNERS_FIRE_SOUND", SpinnersFireSound);
    ReadSample(tag, "SHIP_FIREBALL_FIRE_SOUND", FireballFireSound);
    ReadSample(tag, "SHIP_RAILGUN_FIRE_SOUND", RailgunFireSound);
    ReadSample(tag, "AVOID_SOUND", AvoidSound);
    ReadSample(tag, "CAPTURE_SOUND", CaptureSound);
    if (const int value = ExplosionColourValue(tag.GetAttribute("EXPLOSION_COLOR")); value >= 0) {
        explosionColour = value;
    }
}

// The box comes from the drawn model, but parts and radius come from the collision model when one
// is set. The radius is the distance from the model's origin to its farthest vertex, so a farthest
// vertex at (3, 4, 0) gives 5. Without usable geometry, parts stays empty and radius 0.
void GameObject::ComputeRadius() {
    r3d_Get3DModelBoundingBox(RegisteredModelHandle(model), nullptr, &boxMin[0], &boxMin[1],
                              &boxMin[2], &boxMax[0], &boxMax[1], &boxMax[2]);
    parts.Clear();
    radius = 0.0f;
    const int geometry = RegisteredModelHandle(collisionModel != -1 ? collisionModel : model);
    int components = 0;
    if (geometry < 0 || !r3d_Get3DModelMaterialCount(geometry, &components)) {
        return;
    }
    float largest = 0.0f;
    for (int i = 0; i < components; ++i) {
        parts.AddTail();
        GeometryPart& part = *parts.current;
        r3d_Get3DModelMaterialGeometry(geometry, i, nullptr, &part.component, &part.vertices,
                                       &part.indexCount, &part.indices);
        // A part without a component counts as having no vertices, so its vertex pointer is never
        // read.
        const int count = part.component ? part.component->vertexCount : 0;
        for (int v = 0; v < count; ++v) {
            const _R3D_VERTEX& p = part.vertices[v];
            largest = std::max(largest, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        }
    }
    radius = largest;
}

bool GameObject::AddToDrawList() {
    const int handle = RegisteredModelHandle(model);
    if (handle < 0) {
        return false;
    }
    // The check above also proves model is a valid registry index. The leading :: is needed
    // because the method hides the free function of the same name. The list keeps the matrix
    // address, so the object must stay alive until the frame is drawn.
    return ::AddToDrawList(&matrix, handle, ModelRegistry[model].triangleCount);
}

void AddSceneObject(MarkupTag& tag) {
    SceneObjectList.AddTail();
    SceneObjectList.current->ReadDefinition(tag);
}

void AddSceneObjectsToDrawList() {
    if (!SceneObjectList.GoHead()) {
        return;
    }
    do {
        GameObject& object = *SceneObjectList.current;
        // Objects with a nonzero pointer value are left out in windowed mode. In a do-while loop,
        // continue jumps to the condition, so GoNext still advances the list's cursor.
        if (IsWindowed && object.pointer != 0) {
            continue;
        }
        object.AddToDrawList();
    } while (SceneObjectList.GoNext());
}
