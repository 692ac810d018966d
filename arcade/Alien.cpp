/*
 * Builds aliens from markup definitions. A definition may first copy an earlier alien and shift,
 * turn or mirror the copy; its own keys then override that, and its child tags fill the step table
 * and the three paths. References to other aliens are looked up backwards through prev, so a
 * definition can name only aliens that stand before it. Constructed aliens also form one live
 * chain, which the destructor walks to clear parent pointers. Cluster and alien tallies and the
 * difficulty come through hooks, which have to be set before definitions are read if anything is
 * to be counted.
 */
#include "arcade/Alien.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "arcade/Audio.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"

namespace {

// Each hook is tested before it is called, so definitions can be read with none set: nothing is
// counted then, and the normal difficulty factor applies.
AlienStageHooks StageHooks;

// The head of the chain of every alien in existence (Alien::liveNext).
Alien* LiveAliens = nullptr;

// The index of a name is the bit number that StepFlagBit returns and ReadStep casts to
// AlienStepBit, so the order must follow that enum. A missing name would shift the later ones and
// leave a null entry at the end for strcmp.
constexpr const char* kStepFlagNames[kStepFlagCount] = {
    "ALIEN_DELETING",
    "ALIEN_WAITING",
    "ALIEN_NULL",
    "ALIEN_ATTACKING",
    "ALIEN_SETTLING",
    "ALIEN_DIVING",
    "ALIEN_DRIFTING",
    "ALIEN_EXPLODING",
    "ALIEN_BOUNCING",
    "ALIEN_BULLET_BOUNCING",
    "ALIEN_AVOIDING",
    "ALIEN_DODGING",
    "ALIEN_SUCKING",
    "ALIEN_DEPENDING",
    "ALIEN_FLASH",
    "ALIEN_DEADLY",
    "ALIEN_HIT_OTHER_ALIENS",
    "ALIEN_KILL_SHIP",
    "ALIEN_KILLED_BY_SHIP",
    "ALIEN_INVINCIBLE",
    "ALIEN_PASS_THROUGH",
    "ALIEN_ALLIED",
    "ALIEN_HARMLESS",
    "ALIEN_INERT",
    "ALIEN_BACK_1",
    "ALIEN_BACK_2",
    "ALIEN_BACK_3",
    "ALIEN_BACK_4",
    "ALIEN_BACK_5",
    "ALIEN_DEFORMING",
    "ALIEN_FANNING",
    "ALIEN_DEC_MODEL_3",
    "ALIEN_DEC_MODEL",
    "ALIEN_INC_MODEL",
    "ALIEN_INC_MOVEMENT",
    "ALIEN_ADVANCE_PARENT",
    "ALIEN_FIRING_AT_SHIP",
    "ALIEN_FIRING_BOMBS",
    "ALIEN_FIRING_DOWN",
    "ALIEN_FIRING_DIRECTIONAL",
};

struct RotateName {
    const char* name;
    std::int32_t value;
};
// Each name carries its value, so the order is free here. The values must not be negative, because
// RotateTypeValue returns -1 for an unknown name.
constexpr RotateName kRotateNames[] = {
    {"ROTATE_X_TWIST", ROTATE_X_TWIST},     {"ROTATE_X_SIN", ROTATE_X_SIN},
    {"ROTATE_X_MATCH_Z", ROTATE_X_MATCH_Z}, {"ROTATE_FACE_USER", ROTATE_FACE_USER},
    {"ROTATE_FACE_SHIP", ROTATE_FACE_SHIP}, {"ROTATE_SIN", ROTATE_SIN},
    {"ROTATE_X_NONE", ROTATE_X_NONE},
};

// A definition number as a float; values beyond the float range stop at its limits.
float ToFloat(double value) {
    // Converting a double beyond the float range is undefined, hence the limits first. NaN fails
    // both comparisons and passes through as NaN.
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

float Number(const MarkupTag& tag, std::string_view key) {
    return ToFloat(tag.GetAttributeFloat(key));
}

// a + b held to the int32 range.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    // The sum is formed in 64 bits, where two int32 values cannot overflow.
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum > INT32_MAX) {
        return INT32_MAX;
    }
    if (sum < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(sum);
}

// value truncated toward 0 and held to the int32 range; NaN gives 0.
std::int32_t TruncateToInt(double value) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= double(INT32_MAX)) {
        return INT32_MAX;
    }
    if (value <= double(INT32_MIN)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

// Clusters count from 1 and index the array directly, so the hook's array needs kClusterLimit + 1
// elements. Cluster 0 means none and is ignored, which lets callers pass a step's cluster
// unchecked.
void CountCluster(int cluster, int change) {
    if (cluster < 1 || cluster > kClusterLimit || StageHooks.clusterMembers == nullptr) {
        return;
    }
    if (std::int32_t* members = StageHooks.clusterMembers()) {
        members[cluster] = SaturatingAdd(members[cluster], change);
    }
}

float CurrentDifficultyFactor() {
    return StageHooks.difficultyFactor ? StageHooks.difficultyFactor() : kNormalDifficultyFactor;
}

// Walks every point of a path, leaving the cursor where it was.
template <typename Visit>
void ForEachPoint(AlienPath& path, Visit visit) {
    for (PathPoint* p = path.points.first; p != nullptr; p = p->next) {
        visit(*p);
    }
}

// Mirrors the path's direction along with its points, unlike Rotate and Offset, which change the
// points only.
void NegateX(AlienPath& path) {
    ForEachPoint(path, [](PathPoint& p) { p.x = -p.x; });
    path.xdir = -path.xdir;
}

void NegateY(AlienPath& path) {
    ForEachPoint(path, [](PathPoint& p) { p.y = -p.y; });
    path.ydir = -path.ydir;
}

// The sticky values of the POINT children of one ALIEN tag.
struct PointReader {
    // Null until a POINT names a path; points before that are dropped.
    AlienPath* path = nullptr;
    float speed = 0;
    float acceleration = 0;
    float rotationSpeed = kDefaultRotationSpeed;
    float dir[3] = {0, 0, 0};
    std::int32_t rotateType = ROTATE_X_TWIST;

    // Appends one point to the path TYPE names. An unknown TYPE continues the path selected last,
    // while a tag with no TYPE is ignored. The CLEAR types empty a path, such as one filled by a
    // copy, and leave the selection and the sticky values alone.
    void Read(Alien& alien, const MarkupTag& tag) {
        const char* type = tag.GetAttribute("TYPE");
        if (type == nullptr) {
            return;
        }
        const std::string_view t = type;
        if (t == "CLEAR_ATTACK") {
            alien.attackPath.points.Clear();
            return;
        }
        if (t == "CLEAR_SETTLE") {
            alien.settlePath.points.Clear();
            return;
        }
        if (t == "CLEAR_DIVE") {
            alien.divePath.points.Clear();
            return;
        }
        AlienPath* selected = t == "ATTACK"   ? &alien.attackPath
                              : t == "SETTLE" ? &alien.settlePath
                              : t == "DIVE"   ? &alien.divePath
                                              : nullptr;
        // Moving to another path resets direction and rotate type, but speed, acceleration and
        // rotation speed carry over. Naming the same path again resets nothing.
        if (selected != nullptr && selected != path) {
            path = selected;
            dir[0] = dir[1] = dir[2] = 0;
            rotateType = ROTATE_X_TWIST;
        }
        if (path == nullptr) {
            return;
        }
        path->points.AddTail();
        PathPoint& p = *path->points.current;
        p.x = Number(tag, "X");
        p.y = Number(tag, "Y");
        p.z = Number(tag, "Z");
        p.radius = Number(tag, "RADIUS");
        p.speed = speed;
        p.acceleration = acceleration;
        p.rotationSpeed = rotationSpeed;
        p.rotateType = rotateType;
        // The direction belongs to the whole path, so the latest point decides it. Since a newly
        // selected path starts from 0, a first point without XDIR also replaces a direction that
        // came from a copy.
        path->xdir = dir[0];
        path->ydir = dir[1];
        path->zdir = dir[2];

        // The alien's turn comes first, then its flips, then the point's own turn, and the order
        // matters. If a quarter turn takes (1, 0) to (0, 1), a later x flip leaves it there;
        // flipping first would end at (0, -1).
        if (alien.rotated != 0) {
            RotatePointDeg(p.x, p.y, alien.rotated);
        }
        if (alien.xFlip) {
            p.x = -p.x;
        }
        if (alien.yFlip) {
            p.y = -p.y;
        }
        if (const std::int32_t own = tag.GetAttributeInt("ROTATED"); own != 0) {
            RotatePointDeg(p.x, p.y, own);
        }

        const char* dirKeys[3] = {"XDIR", "YDIR", "ZDIR"};
        float* pathDir[3] = {&path->xdir, &path->ydir, &path->zdir};
        for (int i = 0; i < 3; ++i) {
            // A value of 0 changes nothing, here and for the three keys below, so a tag cannot set
            // a sticky value back to 0.
            if (const float value = Number(tag, dirKeys[i]); value != 0.0f) {
                dir[i] = value;
                *pathDir[i] = value;
            }
        }
        // Point and sticky value are set together, so the new speed holds from this point on, not
        // from the next.
        if (const float value = Number(tag, "ROTATION_SPEED"); value != 0.0f) {
            p.rotationSpeed = rotationSpeed = value;
        }
        if (const float value = Number(tag, "SPEED"); value != 0.0f) {
            p.speed = speed = value;
        }
        if (const float value = Number(tag, "ACCELLERATION"); value != 0.0f) {
            p.acceleration = acceleration = value;
        }
        if (const int value = RotateTypeValue(tag.GetAttribute("ROTATE_TYPE")); value >= 0) {
            rotateType = value;
        }
        p.rotateType = rotateType;
        // Leaves the cursor on the first point however many were added, as CopyAlienPath does.
        path->points.GoHead();
    }
};

}  // namespace

void SetAlienStageHooks(const AlienStageHooks& hooks) {
    StageHooks = hooks;
}

// The comparison is exact, including case. Null and unknown names both give -1, so ReadStep can
// pass an absent attribute straight in.
int StepFlagBit(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int bit = 0; bit < kStepFlagCount; ++bit) {
        if (std::strcmp(kStepFlagNames[bit], name) == 0) {
            return bit;
        }
    }
    return -1;
}

int RotateTypeValue(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (const RotateName& r : kRotateNames) {
        if (std::strcmp(r.name, name) == 0) {
            return r.value;
        }
    }
    return -1;
}

// Turns the points about the origin, not about the path's own start; xdir, ydir and zdir stay as
// they are.
void AlienPath::Rotate(int degrees) {
    ForEachPoint(*this, [degrees](PathPoint& p) { RotatePointDeg(p.x, p.y, degrees); });
}

void AlienPath::Offset(float dx, float dy) {
    ForEachPoint(*this, [dx, dy](PathPoint& p) {
        p.x += dx;
        p.y += dy;
    });
}

// Puts the new alien at the head of the live chain. The head has no livePrev, which is how the
// destructor knows to move LiveAliens.
Alien::Alien() {
    kind = KIND_ALIEN;
    maxSpeed = AlienMaxSpeed;
    // restVertices starts empty (the GameObject part's default).
    liveNext = LiveAliens;
    if (LiveAliens != nullptr) {
        LiveAliens->livePrev = this;
    }
    LiveAliens = this;
}

Alien::~Alien() {
    if (livePrev != nullptr) {
        livePrev->liveNext = liveNext;
    } else {
        LiveAliens = liveNext;
    }
    if (liveNext != nullptr) {
        liveNext->livePrev = livePrev;
    }
    // The walk over all live aliens is made only when hasChildren is set. Code that sets a parent
    // must therefore set that flag on it, or the child would keep a pointer to a destroyed alien.
    if (hasChildren) {
        for (Alien* other = LiveAliens; other != nullptr; other = other->liveNext) {
            if (other->parent == this) {
                other->parent = nullptr;
            }
        }
    }
    divePath.points.Clear();
    settlePath.points.Clear();
    attackPath.points.Clear();
}

// Walks from the nearest earlier alien backwards, so of several with the same name the one defined
// last wins.
Alien* Alien::FindEarlierByName(const char* wanted) const {
    if (wanted == nullptr) {
        return nullptr;
    }
    for (Alien* earlier = prev; earlier != nullptr; earlier = earlier->prev) {
        if (std::strcmp(earlier->name, wanted) == 0) {
            return earlier;
        }
    }
    return nullptr;
}

// Copies the values but not the list link, so the target stays in its own list.
void CopyPathPoint(const PathPoint& source, PathPoint& target) {
    target.x = source.x;
    target.y = source.y;
    target.z = source.z;
    target.radius = source.radius;
    target.acceleration = source.acceleration;
    target.speed = source.speed;
    target.rotationSpeed = source.rotationSpeed;
    target.rotateType = source.rotateType;
}

// Replaces the direction but appends the points to those already in the target. A caller that
// wants a replacement must clear the target path first, as ReadDefinition does before a second
// copy.
void CopyAlienPath(const AlienPath& source, AlienPath& target) {
    target.xdir = source.xdir;
    target.ydir = source.ydir;
    target.zdir = source.zdir;
    for (const PathPoint* p = source.points.first; p != nullptr; p = p->next) {
        target.points.AddTail();
        CopyPathPoint(*p, *target.points.current);
    }
    target.points.GoHead();
}

// Copies the object state, the step table and the geometry parts. The name, the chain links and
// the paths are left alone, so a copy is not found under its source's name. Copying onto itself
// has to be refused, since clearing the target's parts would empty the source and its clusters
// would be counted again.
void CopyAlienFields(const Alien& source, Alien& target) {
    if (&source == &target) {
        return;
    }
    target.model = source.model;
    target.collisionModel = source.collisionModel;
    target.kind = source.kind;
    target.liveBullets = source.liveBullets;
    target.points = source.points;
    target.bulletModel = source.bulletModel;
    target.explosionColour = source.explosionColour;
    target.tickCount = source.tickCount;
    std::memcpy(target.speed, source.speed, sizeof target.speed);
    target.oldXSpeed = source.oldXSpeed;
    std::memcpy(target.angle, source.angle, sizeof target.angle);
    target.radius = source.radius;
    target.maxSpeed = source.maxSpeed;
    target.decay = source.decay;
    std::memcpy(target.temp1, source.temp1, sizeof target.temp1);
    std::memcpy(target.temp2, source.temp2, sizeof target.temp2);
    std::memcpy(target.heading, source.heading, sizeof target.heading);
    target.acceleration = source.acceleration;
    target.twist = source.twist;
    target.fireSound = source.fireSound;
    target.exploSound = source.exploSound;
    target.matrix = source.matrix;  // posX, posY, posZ keep pointing at the target's own
    for (int b = 0; b < kStepTracks; ++b) {
        target.stepIndex[b] = source.stepIndex[b];
        target.advance[b] = source.advance[b];
        for (int n = 0; n < kStepsPerTrack; ++n) {
            target.steps[b][n] = source.steps[b][n];
            // The target joins the cluster of every copied step: a source with cluster 3 in two
            // steps adds 2 to members[3]. Clusters the target held before are not taken off here;
            // that is up to the caller.
            CountCluster(source.steps[b][n].cluster, 1);
        }
    }
    std::memcpy(target.boxMin, source.boxMin, sizeof target.boxMin);
    std::memcpy(target.boxMax, source.boxMax, sizeof target.boxMax);
    target.parts.Clear();
    for (const GeometryPart* part = source.parts.first; part != nullptr; part = part->next) {
        target.parts.AddTail();
        GeometryPart& copy = *target.parts.current;
        copy.indices = part->indices;
        copy.indexCount = part->indexCount;
        copy.component = part->component;
        copy.vertices = part->vertices;
    }
    target.parts.GoHead();
}

// Adds the alien's own settings and paths to CopyAlienFields. The copied points already include
// the source's turn and flips; rotated, xFlip and yFlip come along so that POINT tags added to the
// copy are treated the same way.
void CopyAlien(const Alien& source, Alien& target) {
    if (&source == &target) {
        return;
    }
    CopyAlienFields(source, target);
    target.settleDuration = source.settleDuration;
    target.dormantTicks = source.dormantTicks;
    target.settleTime = source.settleTime;
    target.settleVariance = source.settleVariance;
    target.fireFrequency = source.fireFrequency;
    target.rotated = source.rotated;
    target.xFlip = source.xFlip;
    target.yFlip = source.yFlip;
    target.diveFrequency = source.diveFrequency;
    target.track = source.track;
    target.hasChildren = source.hasChildren;
    target.parent = source.parent;
    CopyAlienPath(source.attackPath, target.attackPath);
    CopyAlienPath(source.settlePath, target.settlePath);
    CopyAlienPath(source.divePath, target.divePath);
}

// BANK picks the track and NUMBER the step in it; a tag outside the table is ignored whole. The
// step may already hold copied values, and keys that are absent leave them standing.
void Alien::ReadStep(const MarkupTag& tag) {
    const std::int32_t n = tag.GetAttributeInt("NUMBER");
    const std::int32_t b = tag.GetAttributeInt("BANK");
    if (n < 0 || n >= kStepsPerTrack || b < 0 || b >= kStepTracks) {
        return;
    }
    AlienStep& step = steps[b][n];
    if (const std::int32_t cluster = tag.GetAttributeInt("CLUSTER");
        cluster >= 1 && cluster <= kClusterLimit) {
        // The old cluster is released before the new one is counted. A copied step in cluster 2
        // given CLUSTER 5 takes 1 from members[2] and adds 1 to members[5]; naming the same
        // cluster again comes out even.
        if (step.cluster != 0) {
            CountCluster(step.cluster, -1);
        }
        step.cluster = cluster;
        CountCluster(cluster, 1);
    }
    if (const char* sound = tag.GetAttribute("SOUND")) {
        step.sound = GetSample(sound, 0);
    }
    // Flags accumulate: one tag adds one flag, so a step with several needs several STAGE tags
    // with the same BANK and NUMBER. Flags from a copy stay set.
    if (const int bit = StepFlagBit(tag.GetAttribute("TYPE")); bit >= 0) {
        SetStepFlags(step, StepFlags(step) | StepFlag(static_cast<AlienStepBit>(bit)));
    }
}

// On entry tag holds the ALIEN tag and cursor the text after it. The child loop reuses tag, so
// every key of the alien must be read before step 5. The cursor is passed by value, so the
// caller's own position does not move.
void Alien::ReadDefinition(std::string_view cursor, MarkupTag& tag) {
    // 1. Copies of an earlier definition.
    bool copied = false;
    if (tag.GetAttributeInt("COPY_PREVIOUS_ALIEN") != 0 && prev != nullptr) {
        CopyAlien(*prev, *this);
        copied = true;
    }
    if (const char* source = tag.GetAttribute("COPY_ALIEN"); source != nullptr && prev != nullptr) {
        if (Alien* found = FindEarlierByName(source)) {
            // A second copy starts from a clean slate: its paths replace the first copy's
            // and its clusters are not counted twice.
            if (copied) {
                // This must run before CopyAlien overwrites the steps, as it reads the clusters of
                // the first copy from them.
                for (int b = 0; b < kStepTracks; ++b) {
                    for (const AlienStep& s : steps[b]) {
                        CountCluster(s.cluster, -1);
                    }
                }
                attackPath.points.Clear();
                settlePath.points.Clear();
                divePath.points.Clear();
            }
            CopyAlien(*found, *this);
            copied = true;
        }
    }

    // 2. Adjustments of the copy.
    if (copied) {
        AlienPath* paths[3] = {&attackPath, &settlePath, &divePath};
        // The key is read as text first because it holds either the word FLIP or a number.
        if (const char* value = tag.GetAttribute("OFFSET_ALL_X")) {
            if (std::strcmp(value, "FLIP") == 0) {
                for (AlienPath* p : paths) {
                    NegateX(*p);
                }
                *posX = -*posX;
            } else if (const float dx = Number(tag, "OFFSET_ALL_X"); dx != 0.0f) {
                for (AlienPath* p : paths) {
                    p->Offset(dx, 0.0f);
                }
                *posX += dx;
            }
        }
        if (const char* value = tag.GetAttribute("OFFSET_ALL_Y")) {
            if (std::strcmp(value, "FLIP") == 0) {
                for (AlienPath* p : paths) {
                    NegateY(*p);
                }
                *posY = -*posY;
            } else if (const float dy = Number(tag, "OFFSET_ALL_Y"); dy != 0.0f) {
                for (AlienPath* p : paths) {
                    p->Offset(0.0f, dy);
                }
                *posY += dy;
            }
        }
        *posX += Number(tag, "OFFSET_START_X");
        *posY += Number(tag, "OFFSET_START_Y");
        // Offsets come before the turns below and are turned with the points: OFFSET_ATTACK_X 10
        // with ROTATE_ATTACK 180 ends as a shift of -10.
        attackPath.Offset(Number(tag, "OFFSET_ATTACK_X"), Number(tag, "OFFSET_ATTACK_Y"));
        settlePath.Offset(Number(tag, "OFFSET_SETTLE_X"), Number(tag, "OFFSET_SETTLE_Y"));
        divePath.Offset(Number(tag, "OFFSET_DIVE_X"), Number(tag, "OFFSET_DIVE_Y"));
        // This turn adds to the separate ones that follow: ROTATE_ADD_ALL 30 and ROTATE_ATTACK 15
        // turn the attack path by 45 degrees.
        if (const std::int32_t degrees = tag.GetAttributeInt("ROTATE_ADD_ALL"); degrees != 0) {
            RotatePointDeg(*posX, *posY, degrees);
            for (AlienPath* p : paths) {
                p->Rotate(degrees);
            }
        }
        if (const std::int32_t degrees = tag.GetAttributeInt("ROTATE_START"); degrees != 0) {
            RotatePointDeg(*posX, *posY, degrees);
        }
        if (const std::int32_t degrees = tag.GetAttributeInt("ROTATE_ATTACK"); degrees != 0) {
            attackPath.Rotate(degrees);
        }
        if (const std::int32_t degrees = tag.GetAttributeInt("ROTATE_SETTLE"); degrees != 0) {
            settlePath.Rotate(degrees);
        }
        if (const std::int32_t degrees = tag.GetAttributeInt("ROTATE_DIVE"); degrees != 0) {
            divePath.Rotate(degrees);
        }
        // The cast lets a negative value subtract through unsigned wraparound: 100 ticks with
        // DORMANT_ADD -30 give 70.
        dormantTicks += static_cast<std::uint32_t>(tag.GetAttributeInt("DORMANT_ADD"));
        model = SaturatingAdd(model, tag.GetAttributeInt("MODEL_ADD"));
        // Later users index the registry with it: a sum outside the registry is no model.
        if (model < 0 || model >= ModelRegistryCount) {
            model = -1;
        }
    }

    // 3. The object keys override what was copied.
    GameObject::ReadDefinition(tag);

    // 4. The alien's own keys.
    if (const char* text = tag.GetAttribute("NAME")) {
        // strncpy writes no terminator when the text fills the space, so the last byte is set
        // separately.
        std::strncpy(name, text, kAlienNameSize - 1);
        name[kAlienNameSize - 1] = '\0';
    }
    // An absent or unknown PARENT keeps a copied parent. Setting hasChildren makes the parent's
    // destructor clear this pointer.
    if (Alien* found = FindEarlierByName(tag.GetAttribute("PARENT"))) {
        found->hasChildren = 1;
        parent = found;
    }
    // In this and the following number keys 0 counts as not given, so a copied value cannot be set
    // back to 0.
    if (const std::int32_t value = tag.GetAttributeInt("DORMANT_TICKS"); value != 0) {
        dormantTicks = static_cast<std::uint32_t>(value);
    }
    if (const std::int32_t value = tag.GetAttributeInt("SETTLE_TIME"); value != 0) {
        settleTime = value;
    }
    if (const std::int32_t value = tag.GetAttributeInt("SETTLE_TIME_VARIANCE"); value != 0) {
        settleVariance = value;
    }
    if (const std::int32_t value = tag.GetAttributeInt("DIVE_FREQUENCY"); value != 0) {
        diveFrequency = value;
    }
    if (const std::int32_t value = tag.GetAttributeInt("FIRE_FREQUENCY"); value != 0) {
        // Only a frequency given in this tag is scaled; a copied one was scaled when its source
        // was read. With a factor of 1.5, a value of 100 is stored as 150.
        fireFrequency = TruncateToInt(double(value) * double(CurrentDifficultyFactor()));
    }
    // Turns the start position once, here; a rotated value that was merely copied does not turn it
    // again. Turn before flip matches the order PointReader uses for points, which also need these
    // fields set before the children are read.
    if (const std::int32_t value = tag.GetAttributeInt("ROTATED"); value != 0) {
        rotated = value;
        RotatePointDeg(*posX, *posY, value);
    }
    if (tag.GetAttributeInt("X_FLIP") != 0) {
        xFlip = 1;
        *posX = -*posX;
    }
    if (tag.GetAttributeInt("Y_FLIP") != 0) {
        yFlip = 1;
        *posY = -*posY;
    }

    // 5. Children up to the closing tag; the end of the text ends them too.
    PointReader points;
    // One PointReader serves the whole loop, so sticky values pass from POINT to POINT but not to
    // the next alien. Other child tags are skipped.
    for (;;) {
        cursor = ReadMarkupTag(cursor, tag);
        if (!SectionGoesOn(tag, "/ALIEN")) {
            break;
        }
        const std::string_view child = tag.name;
        if (child == "STAGE") {
            ReadStep(tag);
        } else if (child == "POINT") {
            points.Read(*this, tag);
        }
    }

    // 6. The stage counts every alien that shows a model other than "nothing".
    if (model != FindModel("nothing", nullptr) && StageHooks.alienCount != nullptr) {
        // Counting waits until the end because a copy, MODEL_ADD and the object keys can all
        // affect the model. The hook may return null, and then nothing is counted.
        if (std::int32_t* count = StageHooks.alienCount()) {
            *count = SaturatingAdd(*count, 1);
        }
    }
}
