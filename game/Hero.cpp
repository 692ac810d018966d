/*
 * Turns the player's actions into the hero's movement and shots. Think reads the actions once,
 * carries the hero along with its lift, moves it as its state allows, fires through a replaceable
 * function and then hands over to Creature::Think. Readiness to fire, the running strike and the
 * protection after a hit outlive the frame; the clock or an animation event ends them.
 */
#include "game/Hero.h"

#include <strings.h>

#include <memory>

#include "Engine/SoundBank.h"
#include "game/CreatureTypes.h"
#include "game/Deadline.h"
#include "game/EpisodeData.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Projectile.h"

std::int32_t Ring5Active = 0;

namespace {

// Never null, since SetHeroFireFunction turns null into FireWeapon; Think relies on that and calls
// it unchecked.
HeroFireFunction FireFunction = FireWeapon;

// The type number goes unused because T already fixes it.
template <class T>
std::unique_ptr<Creature> Build(int) {
    return std::make_unique<T>();
}

}  // namespace

PlayerActions ReadPlayerActions() {
    PlayerActions a;
    a.left = GameActions::ActionLeft() != 0;
    a.right = GameActions::ActionRight() != 0;
    a.up = GameActions::ActionUp() != 0;
    a.down = GameActions::ActionDown() != 0;
    a.jump = GameActions::ActionJump() != 0;
    a.fire = GameActions::ActionFire() != 0;
    a.next = GameActions::ActionNext() != 0;
    return a;
}

void SetHeroFireFunction(HeroFireFunction fire) {
    FireFunction = fire ? fire : FireWeapon;
}

void RegisterHeroCreatures() {
    SetCreatureBuilder(1, Build<Dwarf1>);
    SetCreatureBuilder(2, Build<Dwarf2>);
}

Hero::Hero(int heroType) : Creature(heroType) {
    state = initialState = StateOnGround;
    side = 0;
    hazardImmune = 0;
    speed = kHeroSpeed;
    climbSpeed = kHeroClimbSpeed;
    jumpPower = kHeroJumpPower;
    feetWidth = kHeroFeetWidth;
    attackRange = kHeroAttackRange;
    ridesLifts = 1;
    switchesLevels = 1;
    // Copied at construction, so the episode's settings must be in place before the hero is built.
    checkHead = EpisodeSettings.checkHead;
    hurtCooldownUntil = 0;
    onLift = 0;
    weapons.currentSlot = 0;
    // The first slot keeps the type's weapon name but always starts at level 1 with 500.
    weapons.slots[0].level = 1;
    weapons.slots[0].ammo = kHeroFirstWeaponAmmo;
}

// On a lift, x is recomputed each frame as the lift's position minus the offset, so a step must
// change the offset too or the next frame would undo it. With the lift at 300 and offset 20, x is
// 280; a step of 3 to the right makes the offset 17 and x 283.
void Hero::WalkSideways(const PlayerActions& actions, int walkStep) {
    if (actions.right) {
        direction = 1;
        if (!WallAhead()) {
            x += walkStep;
            if (onLift)
                liftOffsetX -= walkStep;
        }
    }
    if (actions.left) {
        direction = 0;
        if (!WallAhead()) {
            x -= walkStep;
            if (onLift)
                liftOffsetX += walkStep;
        }
    }
}

// ladderSide 1 means the ladder rises to the right, 0 to the left. On side 1, Right and Up both
// add climbStep and set kLadderUp, while Left and Down do the reverse. With another side value, Up
// and Down change only the mode before FollowLadder.
void Hero::Climb(const PlayerActions& actions, int climbStep) {
    if (actions.right) {
        x += climbStep;
        direction = 1;
        ladderMode = ladderSide == 1 ? kLadderUp : kLadderDown;
        return;
    }
    if (actions.left) {
        x -= climbStep;
        direction = 0;
        ladderMode = ladderSide == 0 ? kLadderUp : kLadderDown;
        return;
    }
    if (actions.up) {
        if (ladderSide == 1) {
            x += climbStep;
            direction = 1;
        } else if (ladderSide == 0) {
            x -= climbStep;
            direction = 0;
        }
        ladderMode = kLadderUp;
    }
    if (actions.down) {
        if (ladderSide == 1) {
            x -= climbStep;
            direction = 0;
        } else if (ladderSide == 0) {
            x += climbStep;
            direction = 1;
        }
        ladderMode = kLadderDown;
    }
    FollowLadder();
}

void Hero::Think(AnimationSet& set) {
    ThinkingCreature = this;
    const PlayerActions actions = ReadPlayerActions();
    // 1. A slowed hero moves at half speed, truncated.
    const int walkStep = static_cast<int>(speed - static_cast<float>(slowed) * speed * 0.5f);
    const int climbStep =
        static_cast<int>(climbSpeed - static_cast<float>(slowed) * climbSpeed * 0.5f);
    // 2.
    if (Ring5Active)
        FireFunction(this, 0.0f, specialBelt, nullptr);
    // 3. mode doubles as the in-water flag for the hero.
    if (ProbeCell(y / 16, x / 16).water) {
        // mode is still 0 only on the frame the hero enters the water, so the splash plays once
        // per dip.
        if (mode == 0)
            FXPlaySound("Level.WaterSplash", 100, 50);
        mode = 1;
    } else {
        mode = 0;
    }
    // 4.
    if (actions.next)
        NextWeapon();
    // 5. The lift moves in world pixels; the hero stays in the pixels of its level.
    if (onLift && lift) {
        // Taken before x and y change, as the difference is the level's offset in the world. A
        // lift at 900 with offset 20 in a level starting at 640 gives x = 240.
        const int originX = WorldX() - x, originY = WorldY() - y;
        x = static_cast<int>(lift->x - static_cast<float>(liftOffsetX)) - originX;
        y = static_cast<int>(lift->y - static_cast<float>(liftOffsetY)) - originY;
    }
    // 6.
    if (state == StateIdle)
        state = stateBeforeIdle;
    // 7.
    switch (state) {
        case StateOnGround:
            // A strike pins the hero on the ground and on ladders, but not in the air.
            if (striking)
                break;
            if (actions.jump) {
                state = StateJumping;
                vSpeed = jumpPower;
                onLift = 0;
            }
            if (actions.up && LadderHere() && ladderMode == kLadderUp) {
                state = StateOnLadder;
                EnterLadder();
            }
            if (actions.down && LadderHere() && ladderMode == kLadderDown) {
                state = StateOnLadder;
                EnterLadder();
            }
            WalkSideways(actions, walkStep);
            break;
        case StateFalling:
        case StateJumping:
            WalkSideways(actions, walkStep);
            break;
        case StateOnLadder:
            if (!striking)
                Climb(actions, climbStep);
            break;
        default:  // a gap jump takes no steering
            break;
    }
    // 8.
    if (hurtCooldown && TimePassed(now, hurtCooldownUntil)) {
        hurtCooldown = 0;
        blinking = 0;
    }
    // 9.
    BeltSlot& selected = weapons.slots[static_cast<std::size_t>(weapons.currentSlot) % kBeltSlots];
    // A slot that never fired (time 0) is ready at any clock.
    if (DeadlinePassed(now, selected.nextFireTime))
        readyToFire = 1;
    // 10.
    if (actions.fire && readyToFire)
        striking = 1;
    // 11.
    if (striking) {
        if (readyToFire) {
            int reload = 0;
            // readyToFire drops only when a shot really left, so a refused one is tried again on
            // each further frame of the strike.
            if (FireFunction(this, direction == 1 ? 0.0f : 180.0f, weapons, &reload))
                readyToFire = 0;
        }
        const AnimationEvent* event = set.GetFrameRecord(anim);
        // The strike lasts until this animation event, even if fire was released long before.
        if (event && strcasecmp(event->name, "StrikeEnd") == 0)
            striking = 0;
    }
    // 12.
    Creature::Think(set);
}

void Hero::ThinkRevealingBlocks(AnimationSet& set) {
    // The qualified name bypasses virtual dispatch; a plain Think(set) would call the dwarf's
    // override, which calls this method again without end.
    Hero::Think(set);
    if (CurrentLevel && RevealHiddenBlock(*CurrentLevel, x, y)) {
        // The grid would otherwise learn of the new block only at the next redraw, and
        // the snap would leave the hero inside it.
        CurrentLevel->BuildCollisionGrid();
        SnapToGround();
    }
}

void Hero::Hurt(float damage) {
    // Hits during protection are ignored and do not prolong it.
    if (invulnerable || damage <= 0 || hurtCooldown)
        return;
    hurtCooldownUntil = now + kHeroHurtProtectionMs;
    hurtCooldown = 1;
    blinking = 1;
    Creature::Hurt(damage);
}
