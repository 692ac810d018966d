// Bullets: hits, movement, orientation and trails; the burst of a burst bomb; capture shots.
#include "arcade/Bullet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/AlienSteps.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/Geometry.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PlayerShip.h"
#include "arcade/Random.h"

CursorList<Bullet> BulletList;

namespace {

constexpr float kTrailSpeedScale = 0.00024703558f;
constexpr float kSpiralSpeed = 0.000666667f;
constexpr float kFragmentSpeed = 0.8f;

bool Has(std::uint32_t flags, int bit) {
    return (flags & PowerUpMask(bit)) != 0;
}

bool LastTickOfFrame() {
    return TickIndex == FrameTicks - 1;
}

// The model of a trail shard: bank b, frame f of Debris.h.
int BankFrame(int bank, int frame) {
    return kBankFrames * bank + frame;
}

// Burst gives its fragments an owner without raising that ship's count, so more bullets can end
// than were counted; the test keeps the count from going below 0.
void LowerLiveBullets(GameObject* owner) {
    if (owner != nullptr && owner->liveBullets > 0)
        --owner->liveBullets;
}

}  // namespace

Bullet::Bullet() {
    kind = KIND_BULLET;
    speed[1] = BulletSpeed;
    maxSpeed = BulletSpeed;
    explosionColour = COLOR_ORANGE;
}

// The walk follows the links, with the cursor set on the bullet being ticked. A bomb at the tail
// has no successor before its tick, but the first fragment after it.
void UpdateBullets() {
    Bullet* bullet = BulletList.first;
    while (bullet != nullptr) {
        BulletList.current = bullet;
        const bool alive = bullet->Tick();
        // Read after the tick: a burst appends its fragments, and they fly in this walk.
        Bullet* following = bullet->next;
        if (!alive) {
            LowerLiveBullets(bullet->owner);
            // DeleteCurrent works on the cursor, so it is put back on this bullet whatever the
            // tick did to the list.
            BulletList.current = bullet;
            BulletList.DeleteCurrent();
        }
        bullet = following;
    }
    BulletList.GoHead();
}

bool Bullet::Tick() {
    bool alive = HitAliens();
    // Called on its own line, not behind a short-circuit, so a bullet that has just hit still
    // makes its last step and may still shed a shard.
    const bool inside = Move();
    alive = alive && inside;

    const int r = RuntimeRand();
    trailToggle = 1 - trailToggle;
    // One draw serves all the tests. A plain bullet sheds a shard on about one tick in 70;
    // fireballs add the multiples of 20 and rockets those of 15, while a railgun shot sheds one at
    // least every second tick.
    const bool trail = r % 70 == 0 || (Has(flags, POWER_UP_FIREBALL) && r % 20 == 0) ||
                       (Has(flags, POWER_UP_GUIDED_ROCKETS) && r % 15 == 0) ||
                       (Has(flags, POWER_UP_RAILGUN) && trailToggle == 1);
    if (!trail)
        return alive;

    const float s = VectorLength(speed[0], speed[1]) * kTrailSpeedScale;
    const float heading = VectorAngleDeg(speed[0], speed[1]);
    // Spreads the shard by -10 to +9 degrees about the flight direction: a heading of 90 gives 80
    // to 99.
    const int a = TableDegrees(heading + static_cast<float>(RuntimeRand() % 20 - 10));
    // The reference is taken before SpawnDebris, so it stays on this slot even if that call moves
    // DebrisRing on.
    DebrisShard& shard = DebrisPool[static_cast<std::size_t>(DebrisRing)];
    SpawnDebris(shard);
    *shard.posX = *posX;
    *shard.posY = *posY;
    *shard.posZ = *posZ;
    shard.speed[0] = s * CosTable[a];
    shard.speed[1] = s * SinTable[a];
    // Keeps only the position within a bank; the branches below choose the bank. Their order is a
    // priority, since a bullet can carry several flags and the first match wins.
    const int f = shard.frame % kBankFrames;
    if (Has(flags, BULLET_ALIEN_SHOT)) {
        // Skips the bank's frames 0 to 3: an f of 1 becomes 4.
        shard.frame = BankFrame(3, std::max(f, 4));
    } else if (Has(flags, POWER_UP_CAPTURE)) {
        shard.frame = BankFrame(2, std::max(f, 4));
    } else if (Has(flags, POWER_UP_SPINNER) || Has(flags, POWER_UP_BURST_BOMB) ||
               Has(flags, BULLET_ALIEN_BOMB)) {
        shard.frame = BankFrame(0, f);
    } else if (Has(flags, POWER_UP_FIREBALL)) {
        // the shard keeps its frame
    } else if (Has(flags, POWER_UP_RAILGUN)) {
        // Adding 11 switches between odd and even, and taking off 360 does not change that, so
        // successive shards alternate between the two strands: 355 becomes 366, then 6.
        spiralAngle += 11;
        if (spiralAngle > 359)
            spiralAngle -= 360;
        // The angle indexes the sine table, so it is held within 0 to 359.
        spiralAngle = std::clamp(spiralAngle, 0, 359);
        shard.speed[1] = 0.0f;
        if (spiralAngle % 2 != 0) {
            shard.speed[0] = SinTable[spiralAngle] * kSpiralSpeed;
            shard.frame = BankFrame(7, f);
        } else {
            // The opposite sign swings this strand to the other side.
            shard.speed[0] = SinTable[spiralAngle] * -kSpiralSpeed;
            shard.frame = BankFrame(2, f);
        }
    } else if (Has(flags, POWER_UP_GUIDED_ROCKETS)) {
        shard.frame = BankFrame(0, f + 5);
    } else {
        shard.frame = BankFrame(6, f);
    }
    return alive;
}

namespace {

void Burst(Bullet& bomb) {
    bomb.speed[0] = bomb.speed[1] = 0.0f;
    bomb.Explode(1.0f);
    const int fragmentModel = FindModel("bullet", nullptr);
    for (int k = 0; k < kBurstFragments; ++k) {
        BulletList.AddTail();
        // AddTail has moved the cursor to the new fragment; it goes back to the bomb after the
        // loop.
        Bullet& fragment = *BulletList.current;
        *fragment.posX = *bomb.posX;
        *fragment.posY = *bomb.posY;
        *fragment.posZ = *bomb.posZ;
        fragment.model = fragmentModel;
        // Not null here, because HitAliens bursts a bomb only when there is a current ship.
        fragment.owner = ShipList.current;
        fragment.enemy = 0;
        // Without flags a fragment flies as a plain bullet and cannot burst again.
        fragment.flags = 0;
        // Eight directions 45 degrees apart, from 22 to 337, so the table index needs no wrapping.
        const int a = 22 + 45 * k;
        fragment.speed[0] = BulletSpeed * CosTable[a] * kFragmentSpeed;
        fragment.speed[1] = BulletSpeed * SinTable[a] * kFragmentSpeed;
        fragment.ComputeRadius();
    }
    BulletList.current = &bomb;
}

}  // namespace

// Tests the aliens in list order, and the first one that stops the bullet ends the walk. Pulls
// from several aliens in range add up on the way. Shots fired by aliens skip all of it.
bool Bullet::HitAliens() {
    if (enemy != 0)
        return true;
    for (Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        if (StepHas(*alien, 0, ALIEN_PASS_THROUGH))
            continue;
        const bool invincible = StepHas(*alien, 0, ALIEN_INVINCIBLE);
        if (Has(flags, POWER_UP_GUIDED_ROCKETS) && !invincible && std::fabs(*alien->posZ) < 2.0f) {
            const float dx = *posX - *alien->posX;
            const float dy = *posY - *alien->posY;
            const float d2 = dx * dx + dy * dy;
            // Exactly on the alien's centre there is no pull to give.
            if (d2 < kHomingRange && d2 != 0.0f) {
                // The pull weakens with distance: an alien 2 units to the right at the same height
                // gives 2 / 4 x 0.5 = 0.25. Only the x speed is pulled, and only x is scaled back
                // at the limit, so the climb is unchanged.
                speed[0] += (*alien->posX - *posX) / d2 * 0.5f;
                const float length = VectorLength(speed[0], speed[1]);
                if (length > BulletSpeed)
                    speed[0] *= BulletSpeed / length;
            }
        }
        // Needs no contact: height alone sets the bomb off, provided the walk reaches an alien
        // that is not pass-through.
        if (Has(flags, POWER_UP_BURST_BOMB) && *posY > kBurstHeight &&
            ShipList.current != nullptr) {
            Burst(*this);
            AlienList.GoHead();
            return false;
        }
        if (!Collides(*alien, 0.1f, 0.6f))
            continue;
        // Stops even fireballs and railgun shots, and the alien's track does not advance.
        if (invincible) {
            Explode(0.0f);
            AlienList.GoHead();
            return false;
        }
        // Position and speed of the hit are stored in the alien before AdvanceTrack, so they are
        // in place when its next step begins.
        const float where[3] = {*posX, *posY, *posZ};
        std::copy(std::begin(where), std::end(where), std::begin(alien->temp1));
        std::copy(std::begin(speed), std::end(speed), std::begin(alien->temp2));
        AdvanceTrack(*alien, 1);
        if (Has(flags, POWER_UP_CAPTURE) && std::strcmp(alien->name, "red boing") != 0) {
            CaptureAlien(*alien);
            if (CaptureSound != nullptr)
                CaptureSound->Play();
            // CaptureAlien has deleted the alien, so the walk must end here without reading its
            // links.
            AlienList.GoHead();
            return false;
        }
        // Piercing shots go on to the next alien and can hit several in one tick.
        if (Has(flags, POWER_UP_FIREBALL) || Has(flags, POWER_UP_RAILGUN))
            continue;
        Explode(0.0f);
        AlienList.GoHead();
        return false;
    }
    AlienList.GoHead();
    return true;
}

bool Bullet::Move() {
    // The kind is tested before the cast, because only such an owner may be read as a PlayerShip.
    // A guided bullet copies its ship's sideways speed every tick and so steers with it.
    if (owner != nullptr && owner->kind == KIND_PLAIN &&
        (static_cast<PlayerShip*>(owner)->powerUps & PowerUpMask(POWER_UP_GUIDED)) != 0)
        speed[0] = owner->speed[0];
    // Added before the step, so it already counts in this tick. Speeds are in 1/1024 units per
    // tick: 512 moves the bullet by 0.5.
    speed[1] += yAcceleration;
    *posY += speed[1] / 1024.0f;
    speed[2] = 0.0f;
    *posX += speed[0] / 1024.0f;

    // Position changes on every tick, the model's orientation only on the last one of a frame.
    if (LastTickOfFrame()) {
        if (Has(flags, POWER_UP_SPINNER) || Has(flags, POWER_UP_FIREBALL) ||
            Has(flags, POWER_UP_CAPTURE)) {
            Orient(speed[0], speed[1], speed[2], 0.005f, 0, 1.5f);
        } else if (Has(flags, POWER_UP_BURST_BOMB)) {
            r3d_MatrixRotateAxis(&matrix, 0.0f, 0.0f, 1.0f, 0.2f);
        } else {
            Orient(speed[0], speed[1], speed[2], 0.005f, ROTATE_X_NONE, 1.5f);
        }
    }

    if (*posY > kArenaHalfHeight || *posY < -kArenaHalfHeight || *posX > kArenaHalfWidth ||
        *posX < -kArenaHalfWidth) {
        // Bombs, which have an acceleration, explode at the edge; other shots leave without a
        // trace.
        if (yAcceleration != 0.0f)
            Explode(0.0f);
        return false;
    }
    return true;
}

// Without a player ship the alien is simply deleted. The caller must not use the alien afterwards.
void CaptureAlien(Alien& alien) {
    if (PlayerShip* player = ShipList.first) {
        ShipList.AddTail();
        PlayerShip& ally = *ShipList.current;
        ally.fireSound = ShipDefaults.fireSound;
        ally.exploSound = player->exploSound;
        ally.matrix = alien.matrix;
        std::copy(std::begin(alien.angle), std::end(alien.angle), std::begin(ally.angle));
        std::copy(std::begin(alien.heading), std::end(alien.heading), std::begin(ally.heading));
        if (PathPoint* point = ally.controlPoints.current) {
            if (const PathPoint* playerPoint = player->controlPoints.current) {
                // Takes the player's height and depth but keeps the ally's own x.
                point->y = playerPoint->y;
                point->z = playerPoint->z;
            }
        }
        ally.model = alien.model;
        ally.formationOffset = 0.0f;
        ally.bulletModel = FindModel("bullet", nullptr);
        ally.ComputeRadius();
    }
    // Comes last, because the ally's matrix, angles and model are copied from the alien.
    AlienList.current = &alien;
    AlienList.DeleteCurrent();
}
