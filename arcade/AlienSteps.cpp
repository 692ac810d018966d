// The alien step interpreter: both tracks of every alien once per logic tick, the actions of
// the step flags, killing an alien and its shots.
#include "arcade/AlienSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "arcade/Bullet.h"
#include "arcade/FrameLoop.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PlayerShip.h"
#include "arcade/PowerUp.h"
#include "arcade/Random.h"
#include "arcade/SceneObject.h"

// RunSteps' caller keeps this cursor on the alien being run, and the firing and touching steps
// read the list from its first element, so it must stay intact during a tick.
CursorList<Alien> AlienList;

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int kLastStep = kStepsPerTrack - 1;
// Caps the loop in StepBulletBouncing that moves a bullet out of an alien.
constexpr int kBulletPushOutLimit = 1024;
constexpr float kFanningScale = 13300.0f;

int ClampStep(int index) {
    return std::clamp(index, 0, kLastStep);
}

// True on the last logic tick of a frame: with FrameTicks at 5, that is TickIndex 4. Turning and
// deforming wait for it, so they are done once per frame however many ticks it has.
bool LastTickOfFrame() {
    return TickIndex == FrameTicks - 1;
}

bool FlagSet(std::uint64_t flags, AlienStepBit bit) {
    return (flags & StepFlag(bit)) != 0;
}

// The steps a back flag goes back by (the first of BACK_1 .. BACK_5); 0 for none.
int BackSteps(std::uint64_t flags) {
    // Tried from the shortest jump up, so when several back flags are set the smallest wins:
    // BACK_2 with BACK_4 gives 2.
    constexpr AlienStepBit kBacks[] = {ALIEN_BACK_1, ALIEN_BACK_2, ALIEN_BACK_3, ALIEN_BACK_4,
                                       ALIEN_BACK_5};
    for (int i = 0; i < 5; ++i) {
        if (FlagSet(flags, kBacks[i]))
            return i + 1;
    }
    return 0;
}

// A model index moved by a step; outside the registry it becomes no model.
int MovedModel(int model, int change) {
    // Widened before the addition so that it can't overflow. Model 2 moved by -4 gives -2 and so
    // -1, while -1 moved by 1 gives model 0.
    const long long moved = static_cast<long long>(model) + change;
    return moved >= 0 && moved < ModelRegistryCount ? static_cast<int>(moved) : -1;
}

// The random gate of the firing steps: about one tick in frequency fires (never for 1 or 2).
bool FiringTurn(int frequency) {
    // The test for 0 comes first, since a remainder by 0 is undefined; such an alien makes no
    // random draw either. With a frequency of 50, one remainder in 50 passes.
    return frequency != 0 && RuntimeRand() % frequency == 2;
}

float Squared(float dx, float dy) {
    return dx * dx + dy * dy;
}

}  // namespace

// Both indices are clamped, so a damaged track or step index reads an existing step instead of
// memory outside the array.
const AlienStep& CurrentStep(const GameObject& object, int track) {
    const int t = std::clamp(track, 0, kStepTracks - 1);
    return object.steps[t][ClampStep(object.stepIndex[t])];
}

AlienStep& CurrentStep(GameObject& object, int track) {
    const int t = std::clamp(track, 0, kStepTracks - 1);
    return object.steps[t][ClampStep(object.stepIndex[t])];
}

bool StepHas(const GameObject& object, int track, AlienStepBit bit) {
    return FlagSet(StepFlags(CurrentStep(object, track)), bit);
}

void AdvanceTrack(GameObject& object, int track) {
    // Setting a bit makes repeated requests harmless: two actions that both advance the track
    // before its next pass still move it by one step.
    object.advance[std::clamp(track, 0, kStepTracks - 1)] |= 1u;
}

int TableDegrees(float degrees) {
    if (!std::isfinite(degrees))
        return 0;
    // The fraction goes first, then whole turns, then the sign: -30.7 becomes -30 and then 330,
    // and 725.9 becomes 725 and then 5. The result can index SinCos tables directly.
    const double whole = std::trunc(static_cast<double>(degrees));
    int a = static_cast<int>(std::fmod(whole, 360.0));
    if (a < 0)
        a += 360;
    return a;
}

void UpdateAliens() {
    Alien* alien = AlienList.first;
    while (alien != nullptr) {
        // Taken before the tick, because DeleteCurrent destroys alien and its next link with it.
        Alien* following = alien->next;
        AlienList.current = alien;
        if (alien->RunSteps() == 0) {
            // Set again before the delete, so that it removes this alien whatever the step actions
            // did to the cursor.
            AlienList.current = alien;
            AlienList.DeleteCurrent();
        }
        alien = following;
    }
    AlienList.GoHead();
}

// Each track makes one pass: take a pending advance, run the actions of the current step's flags,
// then perhaps jump back and run again. A delete found on track 1 does not cut the tick short;
// track 0 still runs before the 0 is returned.
int Alien::RunSteps() {
    int result = 1;
    for (int t = 1; t >= 0; --t) {
        // The step actions read this member to know which track to advance.
        track = t;
        stepIndex[t] = ClampStep(stepIndex[t]);
        int restarts = 0;
        while (true) {
            // An advance asked for in an earlier pass is taken here. On the last step the index
            // stays and that step starts over. tickCount is shared by the two tracks, so an
            // advance of either restarts the waiting and settling count for both.
            if (advance[t] & 1u) {
                stepIndex[t] = ClampStep(stepIndex[t] + 1);
                advance[t] = 0;
                tickCount = 0;
                steps[t][stepIndex[t]].ticks = 0;
            }
            AlienStep& step = steps[t][stepIndex[t]];
            // ticks is raised only after the pass, so 0 means the step has just been entered and
            // its sound plays once. A step reached by a back jump alone keeps its old count.
            if (step.ticks == 0 && step.sound != nullptr)
                step.sound->Play();
            // A copy taken before the actions, so flags that an action rewrites count from the
            // next pass on.
            const std::uint64_t flags = StepFlags(step);
            // WAITING as the only flag takes this short way; combined with others it is handled in
            // its turn below. NULL has an effect only when it stands alone.
            if (flags == StepFlag(ALIEN_WAITING)) {
                StepWaiting();
                break;
            }
            if (flags == StepFlag(ALIEN_NULL))
                break;
            if (FlagSet(flags, ALIEN_ATTACKING))
                StepAttacking();
            if (FlagSet(flags, ALIEN_SETTLING))
                StepSettling();
            if (FlagSet(flags, ALIEN_DIVING))
                StepDiving();
            if (FlagSet(flags, ALIEN_DRIFTING))
                StepDrifting();
            if (FlagSet(flags, ALIEN_WAITING))
                StepWaiting();
            if (FlagSet(flags, ALIEN_EXPLODING))
                StepExploding();
            if (FlagSet(flags, ALIEN_BOUNCING))
                StepBouncing();
            if (FlagSet(flags, ALIEN_AVOIDING))
                StepAvoiding();
            if (FlagSet(flags, ALIEN_DODGING))
                StepDodging(0);
            if (FlagSet(flags, ALIEN_SUCKING))
                StepDodging(1);
            if (FlagSet(flags, ALIEN_BULLET_BOUNCING))
                StepBulletBouncing();
            if (FlagSet(flags, ALIEN_DEPENDING))
                StepDepending();
            if (FlagSet(flags, ALIEN_DEFORMING) && LastTickOfFrame())
                StepDeforming();
            if (FlagSet(flags, ALIEN_DEADLY))
                StepTouchAliens(0);
            if (FlagSet(flags, ALIEN_KILL_SHIP))
                StepKillShip();
            if (FlagSet(flags, ALIEN_HIT_OTHER_ALIENS))
                StepTouchAliens(1);
            if (FlagSet(flags, ALIEN_FANNING))
                StepFanning();
            // Pairs of flag and index change, applied in this order; a step with several of these
            // flags gets their changes one after the other.
            const int modelChanges[3][2] = {
                {ALIEN_INC_MODEL, 1}, {ALIEN_DEC_MODEL_3, -4}, {ALIEN_DEC_MODEL, -1}};
            for (const auto& [bit, change] : modelChanges) {
                if (FlagSet(flags, static_cast<AlienStepBit>(bit))) {
                    model = MovedModel(model, change);
                    // The advance keeps the change to a single one; without it the model would
                    // move on with every tick the step lasts.
                    AdvanceTrack(*this, t);
                    // The collision radius belongs to the model, so it is computed anew after the
                    // change.
                    ComputeRadius();
                }
            }
            // Set from track 1, this moves track 0 in the same tick, since track 0 runs second.
            // Set from track 0, the move waits for the next tick.
            if (FlagSet(flags, ALIEN_INC_MOVEMENT)) {
                AdvanceTrack(*this, 0);
                AdvanceTrack(*this, t);
            }
            if (FlagSet(flags, ALIEN_ADVANCE_PARENT)) {
                // A parent later in AlienList takes the advance in this same tick; one that has
                // already run takes it in the next.
                if (parent != nullptr)
                    AdvanceTrack(*parent, 1);
                AdvanceTrack(*this, t);
            }
            if (FlagSet(flags, ALIEN_FIRING_AT_SHIP))
                StepFiringAtShip();
            if (FlagSet(flags, ALIEN_FIRING_BOMBS))
                StepFiringBombs();
            if (FlagSet(flags, ALIEN_FIRING_DOWN))
                StepFiringDown();
            if (FlagSet(flags, ALIEN_FIRING_DIRECTIONAL))
                StepFiringDirectional();

            if (const int back = BackSteps(flags); back != 0) {
                // A step whose actions always advance would go back without end: the pass
                // restarts a bounded number of times and the rest waits for the next tick.
                if (restarts < kMaxPassRestarts) {
                    ++restarts;
                    // If an action of this pass also asked for an advance, the restarted pass
                    // takes it first: step 5 with BACK_3 goes to 2 and then on to 3.
                    stepIndex[t] = ClampStep(stepIndex[t] - back);
                    continue;
                }
            } else if (FlagSet(flags, ALIEN_DELETING)) {
                result = 0;
            }
            // Also reached when the restarts are used up; the index then stays on the back step,
            // which jumps again in the next tick. A step with a back flag does not delete, even if
            // it has the DELETING flag.
            break;
        }
        // Counts for the step on which the pass ended, not for the steps it jumped back from.
        ++steps[t][stepIndex[t]].ticks;
    }
    ++tickCount;
    return result;
}

void Alien::Kill(int mode) {
    // Writing step k + 1 must stay inside the track.
    if (stepIndex[1] >= kLastStep)
        stepIndex[1] = kLastStep - 1;
    // Also lifts a negative index to 0 before it is used to address the step.
    stepIndex[1] = ClampStep(stepIndex[1]);
    const int k = stepIndex[1];
    AlienStep* track1 = steps[1];
    if (mode == 1) {
        // Only the flag words are overwritten. StepExploding asks for the advance that leads on to
        // the DELETING step behind it.
        SetStepFlags(track1[k], StepFlag(ALIEN_EXPLODING));
        SetStepFlags(track1[k + 1], StepFlag(ALIEN_DELETING));
        // A pending advance would skip the step just written.
        advance[1] = 0;
        return;
    }
    SetStepFlags(track1[k], StepFlag(ALIEN_DELETING));
    // A hit before the alien's next tick advances track 1; the next step deletes it too, so
    // the exploded and paid alien never lives on.
    SetStepFlags(track1[k + 1], StepFlag(ALIEN_DELETING));
    advance[1] = 0;
    Explode(0.0f);
}

// Makes a shot only while the alien is near the plane z = 0 and above y = -2. With a radius of
// 0.4, z must lie within 0.2 of the plane. The new bullet is BulletList.current, and the caller
// must still set its speed and position.
int Alien::FireBullet() {
    if (!(std::fabs(*posZ) < 0.5f * radius) || !(*posY > -2.0f))
        return 0;
    BulletList.InsertBeforeCurrent();
    Bullet& bullet = *BulletList.current;
    bullet.model = bulletModel;
    bullet.owner = this;
    bullet.enemy = 1;
    bullet.flags = PowerUpMask(BULLET_ALIEN_SHOT);
    // Comes after the model is set, because the radius is taken from it.
    bullet.ComputeRadius();
    if (fireSound != nullptr)
        fireSound->Play();
    return 1;
}

void Alien::StepWaiting() {
    // The comparison is strict: with dormantTicks at 10, the counts 0 to 10 wait and count 11 asks
    // for the advance.
    if (tickCount > dormantTicks)
        AdvanceTrack(*this, track);
}

namespace {

// Attack and dive: the path, then on the frame's last tick the turn toward the heading.
void FlyPath(Alien& a, AlienPath& path) {
    // An empty path makes FollowPath return 0, so the step is left at once, and there is no point
    // whose rotation values could be used for a turn.
    const bool hasPoints = !path.points.Empty();
    if (a.FollowPath(path) == 0)
        AdvanceTrack(a, a.track);
    // When the path has just ended, the cursor is back on the first point, so this turn uses the
    // first point's rotation values.
    if (hasPoints && LastTickOfFrame() && path.points.current != nullptr) {
        const PathPoint& p = *path.points.current;
        a.Orient(a.heading[0], a.heading[1], a.heading[2], p.rotationSpeed, p.rotateType, 0.5f);
    }
}

}  // namespace

void Alien::StepAttacking() {
    FlyPath(*this, attackPath);
}

void Alien::StepDiving() {
    FlyPath(*this, divePath);
}

void Alien::StepSettling() {
    // The duration is drawn once, on the first tick of the step. A settleTime of 200 with a
    // variance of 50 gives 200 to 249 ticks.
    if (tickCount == 0 && settleTime != 0) {
        // A variance below 1 counts as 1, which avoids a remainder by 0 and leaves exactly
        // settleTime.
        const int variance = settleVariance > 0 ? settleVariance : 1;
        const long long duration = static_cast<long long>(RuntimeRand() % variance) + settleTime;
        // A negative sum becomes 0 instead of wrapping to a huge unsigned duration.
        settleDuration = static_cast<std::uint32_t>(std::clamp<long long>(duration, 0, UINT32_MAX));
        temp1[1] = speed[1];
    }
    if (!settlePath.points.Empty()) {
        // The result is ignored on purpose of the loop: at its last point the path starts over,
        // and only the time check below ends the step.
        FollowPath(settlePath);
        if (LastTickOfFrame() && settlePath.points.current != nullptr) {
            const PathPoint& p = *settlePath.points.current;
            Orient(heading[0], heading[1], heading[2], p.rotationSpeed, p.rotateType, 0.5f);
        }
    }
    if (tickCount > settleDuration && settleTime != 0)
        AdvanceTrack(*this, track);
}

void Alien::StepDrifting() {
    // Speeds are in 1024ths of a unit per tick, so after the decay a speed of 512 moves the alien
    // by half a unit.
    speed[0] *= decay;
    speed[1] *= decay;
    *posX += speed[0] / 1024.0f;
    *posY += speed[1] / 1024.0f;
    const float r = radius;
    // The limits shrink by the radius, so the alien turns back when its rim, not its centre, gets
    // to the border.
    const float edgeX = 7.6736264f - r;
    const float edgeY = 5.774741f - r;
    if (*posX < -edgeX) {
        *posX = -edgeX;
        // The alien is put on the edge, its speed is reversed and one move inward follows at once,
        // so that it does not start the next tick on the limit.
        speed[0] = -speed[0];
        *posX += speed[0] / 1024.0f;
    }
    if (*posX > edgeX) {
        *posX = edgeX;
        speed[0] = -speed[0];
        *posX += speed[0] / 1024.0f;
    }
    if (*posY < -edgeY) {
        *posY = -edgeY;
        speed[1] = -speed[1];
        *posY += speed[1] / 1024.0f;
    }
    if (*posY > edgeY) {
        *posY = edgeY;
        speed[1] = -speed[1];
        *posY += speed[1] / 1024.0f;
    }
    // The old heading fades while the speed feeds in, so the nose follows a bounce gradually. With
    // a decay of 0.5, a heading of 4 and a speed of 2 give (2 + 2) * 0.5 = 2.
    for (int i = 0; i < 3; ++i) heading[i] = (heading[i] * decay + speed[i]) * decay;
    if (LastTickOfFrame())
        Orient(heading[0], heading[1], heading[2], 0.003f, 0, 0.5f);
}

void Alien::StepExploding() {
    Explode(1.0f);
    // Drawn before the stage is looked at, so the random sequence moves on even when there is no
    // stage.
    const int r = RuntimeRand() % kPowerUpBagSize;
    const LevelStage* stage = StageList.current;
    // An empty bag entry means that no capsule is dropped.
    if (PowerUpDef* def = stage != nullptr ? stage->powerUpBag[r] : nullptr) {
        CapsuleList.InsertBeforeCurrent();
        PowerUpCapsule& capsule = *CapsuleList.current;
        *capsule.posX = *posX;
        *capsule.posY = *posY;
        *capsule.posZ = *posZ;
        capsule.model = def->model;
        capsule.powerUpId = def->id;
        capsule.points = def->points;
        capsule.ComputeRadius();
        if (def->spawnSound != nullptr)
            def->spawnSound->Play();
    }
    // Leads to the following step, which must hold the end of the alien; Kill(1) writes DELETING
    // there.
    AdvanceTrack(*this, track);
}

// One kick away from the point in temp1, plus the speed in temp2, and then the track moves on. A
// point 0.5 to the right at equal height gives d = 0.25 and takes 8 * 0.5 / 0.25 = 16 from the x
// speed.
void Alien::StepBouncing() {
    const float dx = temp1[0] - *posX;
    const float dy = temp1[1] - *posY;
    const float d = Squared(dx, dy);
    if (d != 0.0f) {
        speed[0] -= 8.0f * dx / d;
        speed[1] -= dy / d;
    }
    speed[0] += temp2[0];
    speed[1] += temp2[1];
    AdvanceTrack(*this, track);
}

void Alien::StepAvoiding() {
    AlienStep& step = CurrentStep(*this, track);
    // Offset divided by squared distance gives a push of one over the distance: 2 at a distance of
    // 0.5, 4 at 0.25. Equal centres have no direction and are left out.
    auto push = [&](const GameObject& other) {
        const float dx = *other.posX - *posX;
        const float dy = *other.posY - *posY;
        const float d = Squared(dx, dy);
        if (d == 0.0f)
            return;
        speed[0] -= dx / d;
        speed[1] -= dy / d;
        // More than 100 step ticks must lie between two sounds: after one at tick 250, the next
        // can come at 351. The 64-bit sum can't wrap.
        if (AvoidSound != nullptr &&
            std::uint64_t{step.ticks} > std::uint64_t{avoidSoundTick} + 100) {
            AvoidSound->Play();
            avoidSoundTick = step.ticks;
        }
    };
    for (Alien* other = AlienList.first; other != nullptr; other = other->next) {
        if (other == this || StepHas(*other, 0, ALIEN_WAITING) || StepHas(*other, 0, ALIEN_DEADLY))
            continue;
        if (SpheresTouch(*other, 1.0f, 1.0f))
            push(*other);
    }
    // With HARMLESS in the same step, the alien also keeps away from ships.
    if (FlagSet(StepFlags(step), ALIEN_HARMLESS)) {
        for (PlayerShip* ship = ShipList.first; ship != nullptr; ship = ship->next) {
            if (SpheresTouch(*ship, 1.0f, 1.0f))
                push(*ship);
        }
    }
}

// Mode 0 pushes the alien away from ship bullets, mode 1 pulls those bullets toward the alien. At
// a distance of 0.5 the change per tick is 1/12 for the alien and 1/4 for a bullet.
void Alien::StepDodging(int mode) {
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next) {
        if (bullet->enemy != 0 || !SpheresTouch(*bullet, 3.0f, 2.0f))
            continue;
        const float dx = *bullet->posX - *posX;
        const float dy = *bullet->posY - *posY;
        if (mode == 0) {
            const float d = 24.0f * Squared(dx, dy);
            if (d != 0.0f) {
                speed[0] -= dx / d;
                speed[1] -= dy / d;
            }
        } else {
            const float d = 8.0f * Squared(dx, dy);
            if (d != 0.0f) {
                bullet->speed[0] -= dx / d;
                bullet->speed[1] -= dy / d;
            }
        }
    }
}

void Alien::StepBulletBouncing() {
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next) {
        if (bullet->enemy != 0 || !SpheresTouch(*bullet, 0.8f, 0.8f))
            continue;
        if (SampleEntry* boing = FindSample("boing.ogg"))
            boing->Play();
        const float nx = *bullet->posX - *posX;
        const float ny = *bullet->posY - *posY;
        const float nn = Squared(nx, ny);
        // At A's centre there is no line to mirror at.
        if (nn != 0.0f) {
            // Mirrors the speed at the line between the centres. With the bullet at (0.5, 0) from
            // the alien and a speed of (-100, 30), dot is -50 and the new speed is (100, 30).
            const float dot = bullet->speed[0] * nx + bullet->speed[1] * ny;
            bullet->speed[0] -= 2.0f * dot * nx / nn;
            bullet->speed[1] -= 2.0f * dot * ny / nn;
        }
        // Bounded: a bullet at rest or one still carried inward would never get out.
        for (int i = 0; i < kBulletPushOutLimit && SpheresTouch(*bullet, 0.8f, 0.8f); ++i) {
            *bullet->posX += bullet->speed[0] / 1024.0f;
            *bullet->posY += bullet->speed[1] / 1024.0f;
        }
    }
}

void Alien::StepDepending() {
    // An alien whose parent has been destroyed finds null here and goes on to its next step.
    if (parent == nullptr) {
        AdvanceTrack(*this, track);
        return;
    }
    const float oldX = *posX;
    const float oldY = *posY;
    // The parent's matrix sets the alien on the parent's place; the offsets below are added to
    // that, so they do not pile up from tick to tick.
    matrix = parent->matrix;
    if (settlePath.points.Empty()) {
        speed[0] = speed[1] = speed[2] = 0.0f;
        return;
    }
    // The point is no flight target here: its radius field holds the running phase and its speed
    // the phase added per tick. The phase is kept in the point, so it carries on between ticks.
    PathPoint& p = *settlePath.points.current;
    p.radius += p.speed;
    if (p.radius >= kTwoPi)
        p.radius -= kTwoPi;
    const float phase = p.radius;
    const AlienPath& path = settlePath;
    *posX += std::sin(phase) * p.x * path.xdir * path.xdir;
    *posY += std::sin(phase) * p.y * path.ydir * path.ydir;
    *posZ += p.z;
    // The second part circles: the offset, scaled by zdir, is turned by the phase. With zdir at 0
    // only the sway along x and y remains.
    float vx = p.x * path.zdir;
    float vy = p.y * path.zdir;
    RotatePointRad(vx, vy, phase);
    *posX += vx;
    *posY += vy;
    *posZ += p.z;
    // The speed is derived from the distance really covered, in the 1024ths the other steps use:
    // 0.25 units in a tick give 256. Shots that inherit the alien's speed depend on it.
    speed[0] = (*posX - oldX) * 1024.0f;
    speed[1] = (*posY - oldY) * 1024.0f;
    speed[2] = 0.0f;
}

void Alien::StepDeforming() {
    // One wave takes 3000 ticks, so tick 750 stands at a quarter turn. Each z starts from the rest
    // vertex, so the shape sways by at most 0.2 and does not drift.
    const float s = static_cast<float>(tickCount % 3000) * kTwoPi / 3000.0f;
    MovePartVertices(*this, [s](_R3D_VERTEX& v, const _R3D_VERTEX& rest) {
        v.z = rest.z + 0.1f * std::sin(s + rest.x) + 0.1f * std::sin(s + rest.y);
    });
}

void Alien::StepTouchAliens(int mode) {
    for (Alien* other = AlienList.first; other != nullptr; other = other->next) {
        if (other == this || StepHas(*other, 0, ALIEN_WAITING) || StepHas(*other, 0, ALIEN_ALLIED))
            continue;
        if (!Collides(*other, 0.6f, 0.6f))
            continue;
        // An alien already exploding or due for deletion is passed over, so it isn't killed a
        // second time.
        if (StepHas(*other, 1, ALIEN_DELETING) || StepHas(*other, 1, ALIEN_EXPLODING))
            continue;
        if (mode == 0)
            other->Kill(0);
        else
            AdvanceTrack(*other, 1);
    }
}

// There is no contact test: the whole ship list is hit as soon as the step runs.
void Alien::StepKillShip() {
    for (PlayerShip* ship = ShipList.first; ship != nullptr; ship = ship->next) {
        ship->Explode(1.0f);
        ship->alive = 0;
    }
}

void Alien::StepFanning() {
    if (!(std::fabs(*posZ) < radius))
        return;
    _R3D_MATRIX m;
    r3d_MatrixIdentity(&m);
    r3d_MatrixRotateAxis(&m, 0.0f, 0.0f, 1.0f, angle[2]);
    r3d_MatrixRotateAxis(&m, 0.0f, 1.0f, 0.0f, angle[1]);
    // Two more origins, one radius to either side of the centre along a turned axis, widen the
    // stream beyond a single cone.
    const float p1x = *posX + radius * m.m[3], p1y = *posY + radius * m.m[4];
    const float p2x = *posX - radius * m.m[3], p2y = *posY - radius * m.m[4];
    const float h = VectorAngleDeg(heading[0], heading[1]);
    // Within 25 degrees of the heading, across the 0/360 seam as well: 350 and 10 differ by 340
    // and count as near, 10 and 40 do not.
    auto within = [h](float c) {
        const float diff = std::fabs(h - c);
        return diff < 25.0f || diff > 335.0f;
    };
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next) {
        if (bullet->enemy != 0)
            continue;
        const float bx = *bullet->posX, by = *bullet->posY;
        if (!within(VectorAngleDeg(bx - *posX, by - *posY)) &&
            !within(VectorAngleDeg(bx - p1x, by - p1y)) &&
            !within(VectorAngleDeg(bx - p2x, by - p2y)))
            continue;
        const float distance = VectorLength(bx - *posX, by - *posY);
        if (distance == 0.0f)
            continue;  // a bullet at the centre has no way to be blown
        // The push weakens in proportion to the distance from the alien's centre.
        const float d = kFanningScale * distance;
        bullet->speed[0] += heading[0] / d;
        bullet->speed[1] += heading[1] / d;
    }
}

void Alien::StepFiringDown() {
    // FireBullet stands last because it adds a bullet to the list; the turn must be won first.
    if (!FiringTurn(fireFrequency) || !FireBullet())
        return;
    Bullet& n = *BulletList.current;
    n.speed[0] = 0.0f;
    // Straight down at half speed. The start point leads by speed / 64, which is 16 ticks of the
    // alien's own movement.
    n.speed[1] = -0.5f * BulletSpeed;
    *n.posX = *posX + speed[0] / 64.0f;
    *n.posY = *posY - radius;
    *n.posZ = 0.0f;
}

void Alien::StepFiringDirectional() {
    if (!FiringTurn(fireFrequency) || !FireBullet())
        return;
    Bullet& n = *BulletList.current;
    const int a = TableDegrees(VectorAngleDeg(heading[0], heading[1]));
    // Half the alien's own speed is added to half the bullet speed along the heading, and the shot
    // starts on the alien's rim in that direction.
    n.speed[0] = 0.5f * speed[0] + 0.5f * BulletSpeed * CosTable[a];
    n.speed[1] = 0.5f * speed[1] + 0.5f * BulletSpeed * SinTable[a];
    *n.posX = *posX + radius * CosTable[a];
    *n.posY = *posY + radius * SinTable[a];
    *n.posZ = 0.0f;
}

void Alien::StepFiringAtShip() {
    // The ship is checked before FireBullet, so no bullet is made that would lack a target to set
    // its course by.
    if (!FiringTurn(fireFrequency) || ShipList.current == nullptr || !FireBullet())
        return;
    const PlayerShip& ship = *ShipList.current;
    Bullet& n = *BulletList.current;
    const int a = TableDegrees(VectorAngleDeg(*ship.posX - *posX, *ship.posY - *posY));
    n.speed[0] = 2.0f / 3.0f * BulletSpeed * CosTable[a];
    n.speed[1] = 2.0f / 3.0f * BulletSpeed * SinTable[a];
    *n.posX = *posX + radius * CosTable[a];
    *n.posY = *posY + radius * SinTable[a];
    *n.posZ = 0.0f;
}

void Alien::StepFiringBombs() {
    if (!FiringTurn(fireFrequency) || ShipList.current == nullptr || !FireBullet())
        return;
    const PlayerShip& ship = *ShipList.current;
    Bullet& n = *BulletList.current;
    // Only the horizontal offset counts, so the angle points left or right and the bomb starts out
    // sideways; yAcceleration then bends its path.
    const int a = TableDegrees(VectorAngleDeg(*ship.posX - *posX, 0.0f));
    n.speed[0] = 1.0f / 3.0f * BulletSpeed * CosTable[a];
    n.speed[1] = 2.0f / 3.0f * BulletSpeed * SinTable[a];
    *n.posX = *posX + radius * CosTable[a];
    *n.posY = *posY - radius * SinTable[a];
    *n.posZ = 0.0f;
    // Model and flags replace those that FireBullet gave the bullet.
    n.model = FindModel("bomb", nullptr);
    n.flags = PowerUpMask(BULLET_ALIEN_BOMB);
    n.yAcceleration = -4.0f * Gravity;
}
