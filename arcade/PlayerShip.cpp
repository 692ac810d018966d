// The ships: controls, physics, firing and weapons, capsules, alien scaling, collisions, and
// the pass over ShipList with lives and game over.
#include "arcade/PlayerShip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "arcade/AlienSteps.h"
#include "arcade/App.h"
#include "arcade/Bullet.h"
#include "arcade/Font.h"
#include "arcade/FrameLoop.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PowerUp.h"
#include "arcade/ScreenConfig.h"
#include "arcade/TextEffect.h"
#include "render3d/GameClock.h"

CursorList<PlayerShip> ShipList;
ShipDefaultValues ShipDefaults;

namespace {

// Null until SetShipClock installs a replacement; ClockNow then falls back to r3d_GetTime.
std::uint32_t (*shipClock)() = nullptr;

std::uint32_t ClockNow() {
    return shipClock ? shipClock() : static_cast<std::uint32_t>(r3d_GetTime());
}

// True on one logic tick per frame; Update and HandleControls use it for work paced by frames, the
// blink and the turning of the model, while movement runs on each tick.
bool LastTickOfFrame() {
    return TickIndex == FrameTicks - 1;
}

constexpr float kTopEdge = 5.774741f;
constexpr float kControlX = -0.1f;
constexpr float kShipAcceleration = 0.01f;
constexpr float kShipDecay = 0.9994f;
// Applied on each tick of a grow or shrink effect. Over the 1001 ticks one effect runs, growing
// multiplies a model's scale by about 1.49 and shrinking by about 0.67, unless the limits in
// ScaleAliens stop it sooner.
constexpr float kGrowFactor = 1.0004f;
constexpr float kShrinkFactor = 0.9996f;

// The weapons that exclude each other.
constexpr int kWeapons[] = {POWER_UP_CAPTURE,       POWER_UP_SPINNER, POWER_UP_FIREBALL,
                            POWER_UP_TRIPLE_SHOT,   POWER_UP_RAILGUN, POWER_UP_BURST_BOMB,
                            POWER_UP_GUIDED_ROCKETS};

bool Has(std::uint32_t bits, int bit) {
    return (bits & PowerUpMask(bit)) != 0;
}

// The bullet model a weapon power-up gives, or the model the bullet has.
int WeaponBulletModel(int id, int fallback) {
    const PowerUpDef* def = FindPowerUpDef(id);
    return def != nullptr ? def->bulletModel : fallback;
}

// A sample that FindSample does not find is skipped silently.
void PlayIfLoaded(const char* name) {
    if (SampleEntry* sample = FindSample(name))
        sample->Play();
}

void StartGameOverText() {
    TextList.InsertBeforeCurrent();
    TextList.current->Start("B", LoadingFont.get(), "RIGHT", "LEFT", "NONE", 1350, 650, 1000,
                            333800, "SQUARED", "SQUARED", "NONE", nullptr, nullptr, nullptr, 0.0f,
                            0.0f, 0);
}

}  // namespace

PlayerShip::PlayerShip() {
    kind = KIND_PLAIN;
    model = 0;
    acceleration = kShipAcceleration;
    decay = kShipDecay;
    *posX = 0.0f;
    *posY = kShipFloorY;
    *posZ = kShipStartZ;
    // The single point MoveTowardControl steers to. Its z of 0 draws a new ship forward from
    // kShipStartZ, its y is the floor the ship bounces on, its acceleration sets the strength of
    // the pull and its speed scales the player's input.
    controlPoints.AddTail();
    PathPoint& p = *controlPoints.current;
    p.x = kControlX;
    p.y = kShipFloorY;
    p.z = 0.0f;
    p.radius = 0.001f;
    p.acceleration = 0.2f;
    p.speed = 2.0f;
    p.rotationSpeed = 0.005f;
    p.rotateType = 0;
}

void PlayerShip::ReadDefinition(std::string_view /*cursor*/, MarkupTag& tag) {
    GameObject::ReadDefinition(tag);
    ShipDefaults.model = model;
    ShipDefaults.bulletModel = bulletModel;
    ShipDefaults.fireSound = fireSound;
    ShipDefaults.exploSound = exploSound;
}

// The order matters: capsules come before the controls, so a weapon caught in this tick already
// shapes a shot fired in it, and the age is raised before the checks that compare it with
// invulnerableTicks.
bool PlayerShip::Update() {
    ++tickCount;
    // Lowered before HandleControls, so a lock of 500 set in one tick lets the ship fire again
    // exactly 500 ticks later.
    fireLockTicks = std::max(fireLockTicks - 1, 0);
    CatchCapsules();
    UpdateGrowShrink();
    UpdateAtoms();
    HandleControls();
    UpdateWreckingBall();
    if (LastTickOfFrame())
        blinkPhase = tickCount < invulnerableTicks ? (blinkPhase + 1) % 4 : 0;
    // The test for equality makes the sound play once in a ship's life.
    if (tickCount == kShipSpawnSoundAge && ShipSpawnSound != nullptr)
        ShipSpawnSound->Play();
    // Both results are stored before they are combined, so the alien collisions are worked out
    // even when a bullet has just destroyed the ship.
    const bool notHit = CheckBulletHits();
    const bool notCrashed = CheckAlienCollisions();
    return notHit && notCrashed && alive != 0;
}

bool PlayerShip::HandleControls() {
    PathPoint* point = controlPoints.current;
    if (point != nullptr) {
        // Only the first ship follows the input. With right at 1 and the starting point speed of
        // 2, the point moves 5 * 2 / 1024, about 0.01, per tick. Allies copy the leader's point
        // plus their offset; as TickShips updates the leader first, they see its position from the
        // same tick.
        if (ShipList.first == this) {
            point->x += (ControlState.right * ShipSpeed - ControlState.left * ShipSpeed) *
                        point->speed / 1024.0f;
        } else if (const PathPoint* lead = ShipList.first->controlPoints.current) {
            point->x = lead->x + formationOffset;
        }
    }
    // A jump starts only close to the floor and while the ship is not already rising fast.
    // Clearing up spends the key press: ships updated later in the pass do not jump on it, and
    // holding on in the air does not repeat it.
    if (ControlState.up != 0.0f && *posY < kJumpBelowY && speed[1] < kJumpBelowSpeed) {
        speed[1] = BulletSpeed * 0.5f;
        ControlState.up = 0.0f;
        PlayIfLoaded("boing.ogg");
    }
    if (const LevelStage* stage = StageList.current; stage != nullptr && stage->perspective) {
        // Rebuilt from the identity each time, so the tilt of pi/4 (45 degrees) does not add up
        // from tick to tick.
        r3d_MatrixIdentity(&CameraMatrix);
        CameraMatrix.px = *posX;
        CameraMatrix.py = *posY - 2.0f;
        CameraMatrix.pz = -4.0f;
        r3d_MatrixRotateAxis(&CameraMatrix, 1.0f, 0.0f, 0.0f, 0.7853982f);
    }
    MoveTowardControl(controlPoints);
    if (LastTickOfFrame())
        Orient(heading[0], heading[1], heading[2], 0.005f, ROTATE_SHIP, 0.5f);

    // Releasing fire forgets the last shot, so the next press need not wait out kFireInterval.
    // While it is held, shots are more than 300 clock ticks apart; the unsigned subtraction stays
    // right when the clock wraps.
    if (ControlState.fire == 0) {
        lastFireTime = 0;
    } else if (liveBullets < maxBullets && ClockNow() - lastFireTime > kFireInterval &&
               bulletModel >= 0) {
        // Noted before FireBullet, so an attempt refused by fireLockTicks also starts a new
        // interval.
        lastFireTime = ClockNow();
        if (FireBullet() && fireSound != nullptr)
            fireSound->Play();
    }
    return true;
}

// The x and z speeds are proportional to the distance left, so the ship slows as it arrives; y has
// only decay, gravity and bounces. With the starting acceleration of 0.2, a gap of 1 in x gives a
// speed of 9, a step of about 0.009 per tick.
void PlayerShip::MoveTowardControl(CursorList<PathPoint>& controlList) {
    PathPoint* p = controlList.current;
    if (p == nullptr)
        return;
    const float k = p->acceleration;
    oldXSpeed = speed[0];
    speed[0] = (p->x - *posX) * k * 45.0f;
    speed[1] = speed[1] * decay - Gravity * 1.5f;
    speed[2] = (p->z - *posZ) * k * 14.0f;
    // Stops the endless creep toward the point: the speed becomes zero once the z distance is
    // under 1/28, whatever the acceleration.
    if (speed[2] > -0.5f * k && speed[2] < 0.5f * k)
        speed[2] = 0.0f;
    *posX += speed[0] / 1024.0f;
    *posY += speed[1] / 1024.0f;
    // Adding the reversed speed takes back this tick's step, so the ship returns to the height it
    // had before and moves away from the edge from the next tick on.
    if (*posY < p->y || *posY > kTopEdge) {
        speed[1] = -speed[1];
        *posY += speed[1] / 1024.0f;
    }
    *posZ += speed[2] / 1024.0f;
    // When the wall check returns true, the control point is pulled back to the ship. Otherwise it
    // would run on past the wall and the player would have to steer all that way back before the
    // ship moved.
    if (ShipList.first == this && StopAtSideWalls())
        p->x = *posX;
    // A decaying sum of past speeds, so the ship leans gradually when it changes direction. The
    // default headingBias of 10 in y keeps the heading mainly upward.
    for (int i = 0; i < 3; ++i)
        heading[i] = (heading[i] * decay + headingBias[i] + speed[i]) * decay;
}

// Puts a new bullet at the head of BulletList and leaves it current, which ApplyWeaponFlags
// depends on. Returns false, with no bullet made, while the lock runs. The two call each other for
// the triple shot.
bool PlayerShip::FireBullet() {
    if (fireLockTicks != 0)
        return false;
    BulletList.GoHead();
    BulletList.InsertBeforeCurrent();
    Bullet& bullet = *BulletList.current;
    *bullet.posX = *posX + speed[0] / 64.0f;
    *bullet.posY = *posY + radius;
    *bullet.posZ = 0.0f;
    bullet.model = bulletModel;
    bullet.owner = this;
    // Marks the bullet as the player's: CheckBulletHits skips bullets whose enemy is 0.
    bullet.enemy = 0;
    bullet.speed[0] = speed[0] / 16.0f;
    // Copied before ApplyWeaponFlags, which takes the capture bit from the ship; the bullet keeps
    // that bit.
    bullet.flags = powerUps;
    ApplyWeaponFlags();
    // Has to follow ApplyWeaponFlags, which may have changed the model.
    BulletList.current->ComputeRadius();
    // The triple shot's side bullets count too. The limit is tested only before a shot, so with 2
    // of 3 bullets live a triple shot brings the count to 5.
    ++liveBullets;
    return true;
}

// Works on the current bullet. Where several weapons are held, a later block overrides the model
// chosen by an earlier one, so the capture shot keeps its own look over a spinner or fireball.
void PlayerShip::ApplyWeaponFlags() {
    Bullet* first = BulletList.current;
    if (first == nullptr)
        return;
    Bullet& b = *first;
    if (Has(powerUps, POWER_UP_SPINNER))
        b.model = WeaponBulletModel(POWER_UP_SPINNER, b.model);
    if (Has(powerUps, POWER_UP_FIREBALL))
        b.model = WeaponBulletModel(POWER_UP_FIREBALL, b.model);
    if (Has(powerUps, POWER_UP_RAILGUN)) {
        b.speed[0] *= 6.0f;
        b.speed[1] *= 6.0f;
        fireLockTicks = kRailgunLock;
    }
    if (Has(powerUps, POWER_UP_BURST_BOMB)) {
        b.model = WeaponBulletModel(POWER_UP_BURST_BOMB, b.model);
        b.speed[0] *= 0.75f;
        b.speed[1] *= 0.75f;
        b.explosionColour = COLOR_PURPLE;
        fireLockTicks = kBurstBombLock;
    }
    if (Has(powerUps, POWER_UP_GUIDED_ROCKETS))
        b.model = WeaponBulletModel(POWER_UP_GUIDED_ROCKETS, b.model);
    // The capture shot is good for one bullet. Its bit goes, and the fire sound returns to the
    // default or to that of the spinner or fireball still held underneath.
    if (Has(powerUps, POWER_UP_CAPTURE)) {
        b.model = WeaponBulletModel(POWER_UP_CAPTURE, b.model);
        b.speed[1] *= 0.5f;
        powerUps &= ~PowerUpMask(POWER_UP_CAPTURE);
        fireSound = ShipDefaults.fireSound;
        if (Has(powerUps, POWER_UP_SPINNER))
            fireSound = SpinnersFireSound;
        if (Has(powerUps, POWER_UP_FIREBALL))
            fireSound = FireballFireSound;
    }
    // FireBullet gave the bullet a sixteenth of the ship's x speed; this raises it to half.
    if (Has(powerUps, POWER_UP_DIRECTIONAL))
        b.speed[0] *= 8.0f;
    if (Has(powerUps, POWER_UP_TRIPLE_SHOT)) {
        // The bit is off while the side bullets are made; otherwise each nested FireBullet would
        // fire its own triple shot without end. It is set again after the loop.
        powerUps &= ~PowerUpMask(POWER_UP_TRIPLE_SHOT);
        const float length = VectorLength(b.speed[0], b.speed[1]);
        const float direction = VectorAngleDeg(b.speed[0], b.speed[1]);
        for (const int spread : {kTripleShotSpread, -kTripleShotSpread}) {
            if (!FireBullet())
                continue;
            Bullet& side = *BulletList.current;
            // The side bullets keep the middle one's speed and turn it by 15 degrees each way: a
            // shot at 90 degrees gets companions at 105 and 75.
            const int a = TableDegrees(direction + static_cast<float>(spread));
            side.speed[0] = length * CosTable[a];
            side.speed[1] = length * SinTable[a];
        }
        powerUps |= PowerUpMask(POWER_UP_TRIPLE_SHOT);
        // The nested calls left a side bullet current; the outer FireBullet still has to compute
        // the radius of the middle one.
        BulletList.current = first;
    }
}

// Drops the other exclusive weapons but does not set the bit of id; CatchCapsules has done that
// already. Callers choose their own fire sound afterwards, since this resets it to the default.
void PlayerShip::SetWeapon(int id) {
    for (const int weapon : kWeapons) {
        if (weapon != id)
            powerUps &= ~PowerUpMask(weapon);
    }
    fireSound = ShipDefaults.fireSound;
}

// Expects the bit of id to be set in powerUps already. Cases that act at once do so here; lasting
// effects are read from the bits on later ticks.
void PlayerShip::ApplyPowerUp(int id) {
    PathPoint* control = controlPoints.current;
    switch (id) {
        case POWER_UP_BOING:
            speed[1] += BulletSpeed;
            powerUps &= ~PowerUpMask(POWER_UP_BOING);
            break;
        case POWER_UP_CAPTURE:
            // No SetWeapon here: the weapon in hand stays and is used again after the one capture
            // shot.
            fireSound = CapFireSound;
            break;
        case POWER_UP_FIREBALL:
            SetWeapon(id);
            fireSound = FireballFireSound;
            break;
        case POWER_UP_RAILGUN:
            SetWeapon(id);
            powerUps &= ~PowerUpMask(POWER_UP_TRIPLE_SHOT);
            fireSound = RailgunFireSound;
            break;
        case POWER_UP_BURST_BOMB:
        case POWER_UP_GUIDED_ROCKETS:
            SetWeapon(id);
            fireSound = FireballFireSound;
            break;
        case POWER_UP_GUIDED:
            fireSound = FireballFireSound;
            powerUps &= ~PowerUpMask(POWER_UP_TRIPLE_SHOT);
            break;
        case POWER_UP_SPINNER:
            SetWeapon(id);
            fireSound = SpinnersFireSound;
            break;
        case POWER_UP_TRIPLE_SHOT:
            // No SetWeapon: the triple shot combines with the other weapons.
            powerUps |= PowerUpMask(POWER_UP_TRIPLE_SHOT);
            // The railgun and the burst bomb set fireLockTicks with each shot, which would make
            // FireBullet refuse the two side bullets.
            powerUps &= ~(PowerUpMask(POWER_UP_GUIDED) | PowerUpMask(POWER_UP_BURST_BOMB) |
                          PowerUpMask(POWER_UP_RAILGUN));
            break;
        case POWER_UP_GROW_ALIENS:
        case POWER_UP_SHRINK_ALIENS:
            // Restarts the running time, so a second capsule extends the effect instead of ending
            // with the first.
            growShrinkTicks = 0;
            break;
        case POWER_UP_ACCELLERATION:
        case POWER_UP_DECELLERATION:
            if (control != nullptr) {
                // The factors are reciprocal, so one capsule of each kind cancels out: an
                // acceleration of 0.2 goes to 0.3 and back to 0.2.
                const float factor = id == POWER_UP_ACCELLERATION ? 1.5f : 0.6666667f;
                control->acceleration *= factor;
                control->speed *= factor;
            }
            break;
        case POWER_UP_ADD_BULLET:
            // At least one bullet is always allowed, so subtracting cannot leave the ship unable
            // to fire.
            maxBullets = std::clamp(maxBullets + 1, 1, kMaxShipBullets);
            break;
        case POWER_UP_SUBTRACT_BULLET:
            maxBullets = std::clamp(maxBullets - 1, 1, kMaxShipBullets);
            break;
        case POWER_UP_WRECKING_BALL:
            AddWreckingBall();
            break;
        case POWER_UP_ATOMS:
            AddAtoms();
            break;
        case POWER_UP_EXTRA_LIFE:
            if (PlayerRecord* player = PlayerList.current)
                player->lives = std::min(player->lives + 1, kMaxLives);
            break;
        default:  // DIRECTIONAL acts on every later bullet
            break;
    }
    // The power-up's text replaces every text on the screen.
    const PowerUpDef* def = FindPowerUpDef(id);
    TextList.Clear();
    TextList.InsertBeforeCurrent();
    TextList.current->Setup(def ? def->text : "", def ? def->fontName : "", "RIGHT", "LEFT", "NONE",
                            250, 250, 0, 800, "SQUARED", "SQUARED", "NONE", nullptr, nullptr,
                            nullptr, 0.0f, 1.0f, 0);
}

void PlayerShip::CatchCapsules() {
    PowerUpCapsule* capsule = CapsuleList.first;
    while (capsule != nullptr) {
        // Taken before the capsule may be deleted below.
        PowerUpCapsule* following = capsule->next;
        if (Collides(*capsule, 0.5f, 0.6f)) {
            const int id = capsule->powerUpId;
            // Set before ApplyPowerUp, which may clear it again, as it does for POWER_UP_BOING.
            powerUps |= PowerUpMask(id);
            ApplyPowerUp(id);
            if (PlayerRecord* player = PlayerList.current)
                AddScore(*player, capsule->points);
            if (const PowerUpDef* def = FindPowerUpDef(id); def && def->catchSound)
                def->catchSound->Play();
            CapsuleList.current = capsule;
            CapsuleList.DeleteCurrent();
        }
        capsule = following;
    }
    CapsuleList.GoHead();
}

// Both effects share growShrinkTicks. If both bits are set, the counter rises twice per tick and
// both effects end together, after about half the usual time.
void PlayerShip::UpdateGrowShrink() {
    if (Has(powerUps, POWER_UP_GROW_ALIENS))
        ScaleAliens(kGrowFactor);
    if (Has(powerUps, POWER_UP_SHRINK_ALIENS))
        ScaleAliens(kShrinkFactor);
}

void PlayerShip::ScaleAliens(float factor) {
    std::array<bool, kModelRegistrySize> handled{};
    for (Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        const int m = alien->model;
        // An alien without a registry entry has no scale to read; its radius stays.
        if (m < 0 || m >= ModelRegistryCount)
            continue;
        // Aliens share models, so each model is scaled once per call; without this, three aliens
        // of one model would apply the factor three times. Scaling stops at the limits 0.5 and 2.
        if (!handled[static_cast<std::size_t>(m)]) {
            handled[static_cast<std::size_t>(m)] = true;
            const float scaled = ModelRegistry[m].scaleFactor * factor;
            if (scaled > 0.5f && scaled < 2.0f)
                ScaleModel(m, factor, 0.0f);
        }
        // Refreshed for each alien, including those whose model was scaled earlier in the loop, so
        // collisions match the size on screen.
        alien->radius = ModelRadius(m);
    }
    // Counts even when there are no aliens, so the effect runs out on an empty screen too.
    if (++growShrinkTicks > kGrowShrinkTicks)
        powerUps &= ~(PowerUpMask(POWER_UP_GROW_ALIENS) | PowerUpMask(POWER_UP_SHRINK_ALIENS));
}

bool PlayerShip::CheckAlienCollisions() {
    // A ship can first be hit on the tick after invulnerableTicks, the 3001st by default.
    if (tickCount <= invulnerableTicks)
        return true;
    bool survives = true;
    for (Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        if (StepHas(*alien, 0, ALIEN_WAITING) || StepHas(*alien, 0, ALIEN_HARMLESS))
            continue;
        if (!Collides(*alien, 0.6f, 0.6f))
            continue;
        if (StepHas(*alien, 1, ALIEN_DELETING) || StepHas(*alien, 1, ALIEN_EXPLODING))
            continue;
        // Such an alien does not harm the ship. The ship's position and speed are stored in it
        // before its track advances, so they are in place for the step that follows.
        if (StepHas(*alien, 0, ALIEN_KILLED_BY_SHIP)) {
            const float where[3] = {*posX, *posY, *posZ};
            std::copy(std::begin(where), std::end(where), std::begin(alien->temp1));
            std::copy(std::begin(speed), std::end(speed), std::begin(alien->temp2));
            AdvanceTrack(*alien, 1);
            continue;
        }
        Explode(1.0f);
        Explode(1.0f);
        // The loop goes on after a fatal hit, so the remaining aliens that touch the ship still
        // react.
        survives = false;
    }
    AlienList.GoHead();
    return survives;
}

bool PlayerShip::CheckBulletHits() {
    if (tickCount <= invulnerableTicks)
        return true;
    bool hit = false;
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next) {
        if (bullet->enemy != 0 && Collides(*bullet, 1.0f, 1.0f)) {
            BulletList.current = bullet;
            BulletList.DeleteCurrent();
            hit = true;
            // One hit is enough, and the deleted bullet's next link must not be read by the loop.
            break;
        }
    }
    BulletList.GoHead();
    if (!hit)
        return true;
    Explode(1.0f);
    Explode(1.0f);
    return false;
}

void TickShips() {
    PlayerShip* ship = ShipList.first;
    while (ship != nullptr) {
        // Saved first because the ship may be deleted below.
        PlayerShip* following = ship->next;
        ShipList.current = ship;
        if (!ship->Update()) {
            // Only the loss of the last ship costs a life. When the leader dies with allies left,
            // the next ship becomes first in the list and takes over the controls.
            const bool onlyShip = ShipList.first == ship && ShipList.last == ship;
            ShipList.current = ship;
            ShipList.DeleteCurrent();
            if (onlyShip) {
                ShipDelayTicks = 0;
                ShipList.AddTail();
                PlayerShip& replacement = *ShipList.current;
                // A new ship starts with model 0, so the values of the SHIP tag are copied in, the
                // model before the radius that depends on it.
                replacement.model = ShipDefaults.model;
                replacement.ComputeRadius();
                replacement.bulletModel = ShipDefaults.bulletModel;
                replacement.exploSound = ShipDefaults.exploSound;
                replacement.fireSound = ShipDefaults.fireSound;
                PlayerRecord* player = PlayerList.current;
                // The count is lowered before the test, so the ship flown at 0 lives is the last:
                // going from 1 to 0 plays on, from 0 to -1 ends the game and removes the
                // replacement just made.
                if (player != nullptr && --player->lives < 0) {
                    ShipList.Clear();
                    StartGameOverText();
                    GameEndTime = FrameClock;
                    SetNextConfigName(kHighScoresConfigName);
                    return;
                }
                // The replacement is first updated on the next tick.
                following = nullptr;
            }
        }
        ship = following;
    }
    ShipList.GoHead();
    ArrangeShipFormation();
}

// Gives allies without a side the one with fewer ships, the left on a tie, then numbers each side
// outward in list order. Allies joining one at a time get the offsets -1, 1, -2, 2. Renumbering on
// each pass closes the gap a lost ally leaves. The leader is skipped.
void ArrangeShipFormation() {
    if (ShipList.first == nullptr)
        return;
    int left = 0, right = 0;
    for (PlayerShip* ally = ShipList.first->next; ally != nullptr; ally = ally->next) {
        if (ally->formationSide == -1)
            ++left;
        else if (ally->formationSide == 1)
            ++right;
    }
    for (PlayerShip* ally = ShipList.first->next; ally != nullptr; ally = ally->next) {
        if (ally->formationSide == 0)
            ally->formationSide = right >= left ? -1 : 1;
    }
    int k = 0, j = 0;
    for (PlayerShip* ally = ShipList.first->next; ally != nullptr; ally = ally->next) {
        if (ally->formationSide == -1)
            ally->formationOffset = -static_cast<float>(++k);
        else if (ally->formationSide == 1)
            ally->formationOffset = static_cast<float>(++j);
    }
}

// The model numbers in ShipDefaults stay; only the sample pointers are cleared. The ships go first
// because each holds sample pointers of its own.
void ClearShipsAndSounds() {
    ShipList.Clear();
    ShipDefaults.fireSound = nullptr;
    ShipDefaults.exploSound = nullptr;
    for (SampleEntry** sound : {&ShipSpawnSound, &CapFireSound, &SpinnersFireSound,
                                &FireballFireSound, &RailgunFireSound, &AvoidSound, &CaptureSound})
        *sound = nullptr;
}

// Passing null returns to r3d_GetTime.
void SetShipClock(std::uint32_t (*clock)()) {
    shipClock = clock;
}
