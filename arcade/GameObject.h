#pragma once
// The common part of everything that moves or is drawn in the arena: scene objects, aliens,
// ships, bullets, capsules, chain links and debris shards. A plain GameObject is a record of
// its own (scene objects, atoms); every other kind is a record whose first part is a
// GameObject, followed by its own link pair {next, prev} (which hides the GameObject's) and
// its own fields. Kinds are told apart by `kind`; nothing is virtual: every list holds one
// kind and destroys its elements as that kind.
//
// An object's position lives in its matrix; posX, posY and posZ point at it, so an object is
// never copied as a whole (the alien definitions copy field by field).
//
// Object definition tags (OBJECT, and the object part of ALIEN and SHIP) are read by
// ReadDefinition: a number key that is absent or reads as 0 leaves its field unchanged.
//
// One game thread uses all of this; nothing is locked.
#include <cstdint>
#include <string_view>
#include <vector>

#include "arcade/Audio.h"
#include "arcade/CursorList.h"
#include "arcade/MarkupTag.h"
#include "render3d/Matrix.h"
#include "render3d/ModelList.h"

enum GameObjectKind : std::int32_t {
    KIND_PLAIN = 0,  // the ship and plain objects
    KIND_ALIEN = 1,
    KIND_BULLET = 2,
    KIND_CAPSULE = 3,
    KIND_DEBRIS = 4,
};

// The colour of an object's debris ("EXPLOSION_COLOR").
enum ExplosionColour : std::int32_t {
    COLOR_GREY = 0,
    COLOR_ORANGE = 1,
    COLOR_RED = 2,
    COLOR_GREEN = 3,
    COLOR_BLUE = 4,
    COLOR_YELLOW = 5,
    COLOR_PURPLE = 6,
    COLOR_CYAN = 7,
    COLOR_MIXED = 8,
    COLOR_RANDOM = 9,
    COLOR_DEFAULT = 10,
};

// The action of a clickable scene object ("LINK"); 0 is none.
enum LinkAction : std::int32_t {
    LINK_TO_PACKS = 2,
    LINK_TO_GAME = 3,
    LINK_TO_MENU = 5,
    LINK_VOLUME_UP = 6,
    LINK_VOLUME_DOWN = 7,
    LINK_MUSIC_UP = 8,
    LINK_MUSIC_DOWN = 9,
    LINK_TO_HS = 10,
    LINK_DIFFICULTY = 11,
    LINK_MORE_GAMES = 12,
    LINK_EXIT = 14,
};

// The value of a keyword of the EXPLOSION_COLOR or LINK table (exact comparison); -1 for
// any other text, and for null.
int ExplosionColourValue(const char* keyword);
int LinkValue(const char* keyword);

inline constexpr float kDefaultAcceleration = 0.007f;

// One step of an alien's step track: its 64-bit flag word (bits 32 .. 39 in flagsHigh), the
// sound played when it starts, the ticks the track spent in it and its cluster (1 .. 31,
// 0 none).
struct AlienStep {
    std::uint32_t flagsLow = 0;
    std::uint32_t flagsHigh = 0;
    SampleEntry* sound = nullptr;
    std::uint32_t ticks = 0;
    std::int32_t cluster = 0;
};
inline constexpr int kStepTracks = 2;
inline constexpr int kStepsPerTrack = 24;

// One component of an object's collision geometry. Every pointer points into the model's
// own geometry, shared by every object that shows the model; a part owns nothing.
struct GeometryPart {
    GeometryPart* next = nullptr;
    GeometryPart* prev = nullptr;
    std::uint16_t* indices = nullptr;          // three per triangle
    int* indexCount = nullptr;                 // the component's index count
    _R3D_MODELCOMPONENT* component = nullptr;  // its first field is the vertex count
    _R3D_VERTEX* vertices = nullptr;           // 32 bytes each
};

struct ChainLink;

struct GameObject {
    GameObject* next = nullptr;  // links of the lists of plain objects
    GameObject* prev = nullptr;
    std::int32_t model = -1;           // index into the ModelRegistry; -1 none
    std::int32_t collisionModel = -1;  // the model collision tests use; -1: `model`
    std::int32_t kind = KIND_PLAIN;
    std::int32_t liveBullets = 0;  // this object's bullets in flight
    std::int32_t points = 0;       // score for destroying it
    std::int32_t bulletModel = -1;
    std::int32_t explosionColour = COLOR_DEFAULT;
    std::uint32_t tickCount = 0;  // logic ticks counted by the object's owner
    std::int32_t pointer = 0;     // non-zero: the object follows the mouse
    float* posX;                  // at matrix.px, py, pz
    float* posY;
    float* posZ;
    float speed[3] = {0, 0, 0};  // arena lengths per 1024 logic ticks (shards: per tick)
    float oldXSpeed = 0;
    float angle[3] = {0, 0, 0};  // radians: spin phase, pitch, direction (scene objects: degrees)
    float radius = 0;            // collision radius
    float maxSpeed = 0;
    float decay = 1.0f;  // damping per logic tick
    float temp1[3] = {0, 0, 0};
    float temp2[3] = {0, 0, 0};
    float heading[3] = {0, 0, 0};  // smoothed direction of motion
    float acceleration = kDefaultAcceleration;
    float twist = 0;  // radians of roll about the object's own x axis
    SampleEntry* fireSound = nullptr;
    SampleEntry* exploSound = nullptr;
    float angleSpeed[3] = {0, 0, 0};
    float sinus = 0;  // motion mode of scene objects, a whole number
    std::int32_t highlight = 0;
    std::int32_t link = 0;  // LinkAction, 0 none
    _R3D_MATRIX matrix;     // identity rotation, position 0, 0, 0
    std::int32_t stepIndex[kStepTracks] = {0, 0};
    std::uint32_t advance[kStepTracks] = {0, 0};  // bit 0: move on at the next pass
    AlienStep steps[kStepTracks][kStepsPerTrack] = {};
    float boxMin[3] = {0, 0, 0};
    float boxMax[3] = {0, 0, 0};
    // Rest positions of the vertices of the model's first component, taken by the first
    // deformation; empty until then.
    std::vector<_R3D_VERTEX> restVertices;
    CursorList<ChainLink> children;  // the wrecking-ball chain hanging from the object
    CursorList<GeometryPart> parts;  // one per component of the collision geometry

    // The values above; also sets the game-wide AvoidSound to null.
    GameObject();
    // Bullets owned by the object lose their owner, then the chain, the parts and the rest
    // vertices go.
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Every bullet in flight whose owner is this object gets a null owner.
    void ClearBulletTargets();

    // Reads the object attributes of a definition tag; attributes only, no further tags.
    void ReadDefinition(const MarkupTag& tag);

    // Rebuilds parts, boxMin, boxMax and radius from the object's models: the box of
    // `model` as its file gives it, one part per component of the collision model (or of
    // `model`), and the largest vertex distance from the model's origin (0 without parts).
    // A model that is -1 or not loaded gives no parts, radius 0 and leaves the box.
    void ComputeRadius();

    // Appends {matrix, model} to the frame's draw list with the model's triangle count. False,
    // and nothing added, when the object's model is not loaded or the list is full.
    bool AddToDrawList();

    // The object's death effects: debris, its explosion sound, its points (with the cluster
    // bonus) and their popup. The object itself stays; its owner removes it.
    void Explode(float scale);
    // Geometry and collisions (Geometry.cpp).

    // Rebuilds the rotation of matrix so that the object points along (dx, dy, dz): turned
    // about z and y toward the direction, then rolled about its own x axis by twist, which
    // eases toward the roll that mode chooses (RotateType, and 6 for the ship) over the
    // frame's ticks, by at most maxTwistDegrees per tick. The spin phase angle[0] advances
    // by spinSpeed per tick; angle[1] and angle[2] keep the pitch and direction used. Once
    // per frame, on its last tick.
    void Orient(float dx, float dy, float dz, float spinSpeed, int mode, float maxTwistDegrees);
    // 1 when the spheres of radius x scale around the two positions overlap (strictly).
    int SpheresTouch(const GameObject& other, float scaleThis, float scaleOther) const;
    // 1 when the two objects touch: the sphere test with the full radii, then up to 45
    // random edge crossings of the two meshes in the x-y plane. The scales have no effect.
    // An object without parts, or a part without vertices or triangles, never touches
    // beyond the sphere test.
    int Collides(const GameObject& other, float scaleThis, float scaleOther) const;
    // One try of the mesh test on this object: 1 when the segment pointA-pointB of source
    // (placed with source's matrix) crosses a random triangle edge of this object in the
    // x-y plane.
    int SegmentHitsTriangle(const GameObject& source, const _R3D_VERTEX& pointA,
                            const _R3D_VERTEX& pointB) const;
    // 1 when the object was put back at a side wall with its x speed reversed.
    int BounceOffSideWalls();
    // 1 when the object was put back at a side wall with its x speed 0.
    int StopAtSideWalls();

    // One logic tick of a scene object: motion, pointer and link (SceneObject.cpp); 0 when
    // its link asks to leave the program.
    int TickSceneObject();
};

// A link of the wrecking-ball chain hanging from a ship (WreckingBall.cpp).
struct ChainLink : GameObject {
    ChainLink* next = nullptr;  // links in the carrying object's `children`
    ChainLink* prev = nullptr;
    ChainLink* firstLink = nullptr;  // the first link of its chain
    ChainLink* mace = nullptr;       // the last link of its chain
    GameObject* anchor = nullptr;    // the previous link; the ship for the first and the mace

    // The link's place in its chain, 0 .. 9, kept in liveBullets: a link fires nothing.
    int Index() const { return liveBullets; }
    void SetIndex(int index) { liveBullets = index; }
    // One tick: the link falls; the mace is held on the rope, the first link at the ship and
    // the links between hang from their neighbours toward the line from the first to the
    // mace. Always true.
    bool Update();
};

// Game-wide sounds that object definitions set; whichever definition names one last sets
// it. AvoidSound goes back to null with every object constructed.
extern SampleEntry* ShipSpawnSound;
extern SampleEntry* CapFireSound;
extern SampleEntry* SpinnersFireSound;
extern SampleEntry* FireballFireSound;
extern SampleEntry* RailgunFireSound;
extern SampleEntry* AvoidSound;
extern SampleEntry* CaptureSound;
// Nulls all seven. Runs whenever the sample cache is freed (the configuration's clear), so
// that no game-wide sound is left pointing at a freed entry.
void ClearGameSounds();

// The decoration and buttons of the running screen (the OBJECT tags).
extern CursorList<GameObject> SceneObjectList;

// The loader's OBJECT tag: a new object at the end of SceneObjectList reads the tag.
void AddSceneObject(MarkupTag& tag);

// The first group of the frame's draw list: every scene object, except in a window the
// pointer object (the system cursor shows there). The list's cursor ends on its first
// element.
void AddSceneObjectsToDrawList();

// The 3D layer's handle of a registry index; -1 when the index is outside the registry or
// its model is not loaded.
int RegisteredModelHandle(int model);
