/*
 * Runs the monsters frame by frame: a species' Think sets speed, facing and state for the frame
 * and, as a rule, then calls Monster::Think, which moves the creature by its state, steps its
 * attack and ends in Creature::Think. The ghost is the exception and enters the shared code only
 * while it flies. The species steer that code through behaviour flags set in their constructors
 * and through shared fields: the toggle `mode`, the strike pair `striking` and `readyToFire`, and
 * the pick and dest points that span a flight. Animation events time strikes and changes of state,
 * so the order of event tests and Advance calls matters. The registration at the end ties each
 * species to its type number.
 */
#include "game/Monster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "Engine/Vec2.h"
#include "game/CreatureTypes.h"
#include "game/Deadline.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Projectile.h"
#include "game/Startup.h"
#include "game/Weapons.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kMaxPushTries = 100000;
constexpr int kMaxDestinationTries = 1000;
constexpr int kGribarusWeapon = 18;  // "bt_gribarus"

// Tests the event of the frame the animation stands on now. A frame without an event record gives
// false, so callers need no null check of their own.
bool EventIs(const AnimationSet& set, const AnimationState& anim, const char* name) {
    const AnimationEvent* event = set.GetFrameRecord(anim);
    return event && std::strcmp(event->name, name) == 0;
}

// Stereo position in percent of the screen width: x 200 gives 25, x 400 gives 50.
int Pan(int x) {
    return x * 100 / kScreenWidth;
}

// Tells the flyers that they need a new destination. The edges of the rectangle between pick and
// dest still count as inside, and a pick point of (0, 0) means that no flight has been planned
// yet.
bool OutsideBox(const Creature& c) {
    const int loX = std::min(c.pickX, c.destX), hiX = std::max(c.pickX, c.destX);
    const int loY = std::min(c.pickY, c.destY), hiY = std::max(c.pickY, c.destY);
    const bool none = c.pickX == 0 && c.pickY == 0;
    return none || c.x < loX || c.x > hiX || c.y < loY || c.y > hiY;
}

// The int only satisfies the builder signature; each species constructor hands its own type number
// to Monster.
template <class T>
std::unique_ptr<Creature> Build(int) {
    return std::make_unique<T>();
}

}  // namespace

// Defaults for every species. The derived constructors run afterwards, so whatever they assign
// replaces these values, and they can already compute from them, as the bee does with normalSpeed.
Monster::Monster(int monsterType) : Creature(monsterType) {
    normalSpeed = speed = climbSpeed = 2.0f;
    alertState = 0;
    feetWidth = 32;
    jumpPower = 160.0f;
    hp = maxHp = 100.0f;
    for (BeltSlot& slot : weapons.slots) slot.ammo = 99999999;
}

// The hero only if he is alive and in this monster's level, otherwise null. The test of
// pParentLevel is needed because two null levels would compare as equal.
Creature* Monster::HeroHere() const {
    Creature* hero = HeroCreature;
    if (!hero || hero->pParentLevel != pParentLevel || !hero->alive || !pParentLevel)
        return nullptr;
    return hero;
}

// Undoes the stop made at the start of a strike. The test for 0 keeps a speed that was set in the
// meantime from being overwritten by the saved one.
void Monster::RestoreSpeed() {
    if (!movesWhileAttacking && speed == 0)
        speed = savedSpeed;
}

// Shooting outside the strike cycle, for species that call it on every think. It tests only that
// the monster is alive and in the current level; the readyToFire flag is not consulted.
void Monster::FireWhenReady() {
    if (!alive || !pParentLevel || pParentLevel != CurrentLevel)
        return;
    FireByFacing();
}

void Monster::FireByFacing() {
    // Angles are in degrees: direction 1 shoots at 0, every other direction at 180.
    FireWeapon(this, direction == 1 ? 0.0f : 180.0f, weapons, nullptr);
}

// StateIdle covers the real state, which waits in stateBeforeIdle. Code that switches on `state`
// has to call this first, or an idle creature would match none of its cases.
void Monster::ResumeAfterIdle() {
    if (state == StateIdle)
        state = stateBeforeIdle;
}

// DirectionTo can also answer with values that are not a side; those leave the facing as it is.
void Monster::FaceTarget(const Creature* target) {
    const int d = DirectionTo(target);
    if (d == 0 || d == 1)
        direction = d;
}

// alertState is -1 at rest, 1 when awake and 2 when hunting; with other values nothing happens. A
// target at dx 120, dy 90 is 150 pixels away and starts the hunt, while dx 160, dy 120 gives
// exactly 200, which no longer counts as near and drops a hunter back to 1.
void Monster::WakeNearTarget(const Creature* target) {
    if (!target || (alertState != -1 && alertState != 1 && alertState != 2))
        return;
    const float dx = static_cast<float>(target->x - x), dy = static_cast<float>(target->y - y);
    if (std::sqrt(dx * dx + dy * dy) < 200.0f) {
        if (alertState <= 0)
            FXPlaySound("Creatures.Bat", 100, Pan(x));
        // Only the change to hunting picks a destination. The speed and AlertGroup below are
        // repeated on every think while the target stays near.
        if (alertState < 2)
            PickDestination();
        alertState = 2;
        speed = alertSpeed;
        AlertGroup();
    } else if (alertState == 2) {
        alertState = 1;
    }
}

// The order is: expiry of summoned creatures, death and respawn, healing, the toggle, movement,
// screen edges, attack, root think. Both early returns leave out Creature::Think, so a dead
// monster does nothing here but wait for its respawn.
void Monster::Think(AnimationSet& set) {
    Creature* hero = HeroHere();
    // A summoned creature does not outlast the hero's stay: it dies when he dies or leaves the
    // level, even if its time has not run out.
    if (summoned && (!hero || DeadlinePassed(now, summonExpiry))) {
        Die();
        return;
    }
    if (state == StateDead) {
        // A creature without a spawn point (a follower from another level) stays dead.
        if (DeadlinePassed(now, respawnTime) && !hero && spawnX >= 0 && spawnY >= 0) {
            speed = normalSpeed;
            x = spawnX;
            y = spawnY;
            state = initialState;
            hp = maxHp;
            alive = 1;
            // Species that alert each other come back awake, not resting, and at hunting speed.
            if (groupAlert) {
                alertState = 1;
                speed = alertSpeed;
            }
            // Clearing the pick point makes OutsideBox report true, so a flyer plans a new route
            // from the spawn point instead of following the one it had when it died.
            pickX = pickY = 0;
        }
        return;
    }
    // Heals one point per think while the hero is dead or elsewhere: from 40 to 100 takes 60
    // thinks. The cap keeps fractions from passing maxHp.
    if (!hero && hp < maxHp)
        hp = std::min(maxHp, hp + 1.0f);
    if (state == StateIdle)
        state = stateBeforeIdle;
    if (DeadlinePassed(now, modeToggleTime)) {
        mode = !mode;
        // Each phase of the toggle lasts 3000 to 7000 in steps of 1000, drawn anew each time, so
        // monsters of one kind drift out of step.
        modeToggleTime = now + 3000 + static_cast<std::uint32_t>(Rand() % 5) * 1000;
        NextWeapon();
    }
    Creature* target = ChooseTarget();
    // Positions are whole pixels, so the fraction of the speed is cut off and a speed below 1 does
    // not move the monster at all.
    const int s = static_cast<int>(speed);
    const int step = direction == 0 ? -s : s;

    switch (state) {
        case StateOnGround: {
            if (direction == 0 || direction == 1) {
                if (!WallAhead())
                    x += step;
            } else if (direction == 2) {
                y -= s;
            } else {
                y += s;
            }
            // What follows is for walkers: walls, gaps and ladders. Others on the ground, such as
            // the spider on its thread, only take the step above.
            if (!walker)
                break;
            // Seeing the target makes a tracking monster jump walls and gaps at once; without that
            // it jumps only when IsStuck() holds. It also keeps the monster off ladders.
            const bool seesTarget = tracksTarget && CanSee(target);
            bool gapCheck = true;
            // Tested again because the step above may just have brought the monster up against the
            // wall.
            if (WallAhead()) {
                if (jumpsWalls && HeadroomForJump() && (IsStuck() || seesTarget)) {
                    state = StateJumping;
                    vSpeed = jumpPower;
                } else {
                    const int away = direction == 0 ? 1 : -1;
                    int tries = 0;
                    // Backs out one pixel at a time until the wall test clears, and only then
                    // turns, since WallAhead has to keep looking the old way meanwhile. The cap
                    // ends the loop where no free place exists.
                    while (WallAhead() && tries < kMaxPushTries) {
                        x += away;
                        ++tries;
                    }
                    if (tries >= kMaxPushTries)
                        Assertion("tries<100000");
                    if (x < 0 || x >= kScreenWidth)
                        Assertion("x>=0&&x<SCREEN_SIZE_X");
                    TurnAround();
                    // The monster now faces the other way, so the gap probe would look at the side
                    // it is leaving for; it waits for the next think.
                    gapCheck = false;
                }
            }
            if (!gapCheck)
                break;
            const int probe = direction == 0 ? -16 : 16;
            bool turn = false;
            // Moves the monster 16 pixels ahead for the duration of the probe, so DropDepth and
            // CanJumpGap judge the ground there. The shift has to be taken back before TurnAround
            // or the ladder test uses x.
            x += probe;
            const int depth = DropDepth();
            if (depth > 16) {
                // A drop deeper than 16 turns the monster unless it may drop down, the depth is
                // not INT_MAX and IsStuck() holds. With a depth of 48 and all three met it walks
                // over the edge; a possible gap jump overrides the turn in either case.
                turn = !(dropsDown && depth != INT_MAX && IsStuck());
                if (jumpsGaps && CanJumpGap() && (IsStuck() || seesTarget)) {
                    state = StateGapJump;
                    vSpeed = jumpPower;
                    turn = false;
                }
            }
            x -= probe;
            if (turn)
                TurnAround();
            // A ladder is entered only in its matching direction: going up means facing
            // ladderSide, going down means facing away from it. With ladderSide 1 the monster
            // climbs when facing 1 and descends when facing 0.
            if (climbsLadders && LadderHere() && !striking &&
                ((ladderMode == kLadderUp && direction == ladderSide) ||
                 (ladderMode == kLadderDown && direction != ladderSide)) &&
                IsStuck() && !seesTarget) {
                state = StateOnLadder;
                EnterLadder();
            }
            break;
        }
        case StateJumping:
        case StateGapJump:
            // Only the sideways part of a jump; vSpeed was set at take-off and is not touched
            // here.
            if (!WallAhead())
                x += step;
            break;
        case StateOnLadder:
            x += direction == 1 ? s : -s;
            FollowLadder();
            break;
        case StateFlying: {
            // Both differences serve as divisors below, so a flight with equal x or equal y at its
            // ends does not move. Code that picks destinations itself has to avoid such pairs.
            if (destY == pickY || destX == pickX || speed == 0)
                break;
            const int dx = destX - pickX, dy = destY - pickY;
            // The longer axis advances by the speed and the other is computed from the line
            // between pick and dest, which keeps the path straight without rounding errors adding
            // up. From (100, 100) to (300, 200) at speed 2 the first step gives x 102 and y 100 +
            // 100 * 2 / 200 = 101.
            if (std::abs(dx) > std::abs(dy)) {
                x += destX > x ? s : -s;
                y = pickY + dy * (x - pickX) / dx;
            } else {
                y += destY > y ? s : -s;
                x = pickX + dx * (y - pickY) / dy;
            }
            break;
        }
        case StateGliding:
            if (direction == 0 || direction == 1) {
                if (!WallAhead())
                    x += step;
                // Gliders turn as soon as the next step would be blocked and look neither for gaps
                // nor for ladders.
                if (WallAhead())
                    TurnAround();
            }
            break;
        default:
            break;
    }

    // Half the width may not pass the edge: at x 790 and width 32 the right side is at 806, so the
    // monster is sent left. The ladder mode flips as well on each think spent past an edge.
    const bool pastRight = x + width / 2 > kScreenWidth;
    const bool pastLeft = x - width / 2 < 0;
    if (pastRight)
        direction = 0;
    if (pastLeft)
        direction = 1;
    if (pastRight || pastLeft)
        ladderMode = ladderMode == kLadderUp ? kLadderDown : kLadderUp;

    // Only species with a fighter flag go through the strike cycle; the others shoot from their
    // own Think. A strike also needs a target and one of these three states.
    const bool fighter = meleeFighter || rangedFighter;
    const bool attackState =
        state == StateOnGround || state == StateFlying || state == StateGliding;
    if (target && attackState && fighter) {
        // Follows the weapon in hand on every think, so a fighter's attackRange from the
        // constructor holds only until it has a target. A weapon range of 200 gives 160.
        attackRange = WeaponRange(weapons) * 80 / 100;
        if (readyToFire && !striking) {
            if (InAttackRange(target) || alwaysAttacks) {
                // The speed is saved only while it is not 0; otherwise a monster already standing
                // would save 0 and never get its pace back.
                if (!movesWhileAttacking && speed != 0) {
                    savedSpeed = speed;
                    speed = 0;
                }
                if (walker && DirectionTo(target) != direction &&
                    (DirectionTo(target) == 0 || DirectionTo(target) == 1))
                    TurnAround();
                striking = 1;
            } else {
                striking = 0;
                RestoreSpeed();
            }
        }
        if (striking) {
            // The shot belongs to one frame of the strike animation. Clearing readyToFire keeps
            // that frame from firing again on later thinks, until the slot's fire time has passed.
            if (readyToFire && EventIs(set, anim, "StrikeHit")) {
                float angle = direction == 1 ? 0.0f : 180.0f;
                // Tracking monsters aim along the line to the target; the others shoot straight
                // ahead.
                if (tracksTarget) {
                    Vec2 v{static_cast<float>(target->x - x), static_cast<float>(target->y - y)};
                    angle = static_cast<float>(v.Angle());
                }
                FireWeapon(this, angle, weapons, nullptr);
                readyToFire = 0;
            }
            if (EventIs(set, anim, "StrikeEnd")) {
                striking = 0;
                RestoreSpeed();
                // The target may have passed the monster during the strike, so the facing is
                // corrected once the strike is over.
                if (walker && DirectionTo(target) != direction &&
                    (DirectionTo(target) == 0 || DirectionTo(target) == 1))
                    TurnAround();
            }
        }
    } else if (striking) {
        // The target was lost or the state changed in mid-strike. Without this the monster would
        // keep the speed of 0 it got when the strike began.
        striking = 0;
        RestoreSpeed();
    }
    // Set after the attack step, so it counts from the next think on. This lets a species clear
    // readyToFire before calling Monster::Think and so hold its fire for that think.
    if (fighter) {
        const int slot = weapons.currentSlot;
        if (slot >= 0 && slot < kBeltSlots && DeadlinePassed(now, weapons.slots[slot].nextFireTime))
            readyToFire = 1;
    }
    Creature::Think(set);
}

// Species. Each constructor sets the state (also the initial state) and the behaviour
// flags; "range w/4" is the attack range of a quarter of the width.
namespace {
// The copy in initialState is what a respawn puts back into `state`.
void Start(Creature& c, int st) {
    c.state = c.initialState = st;
}
}  // namespace

// The only constructor here that sets jumpsGaps. With tracksTarget set too, the sight of its
// target is enough to make it jump.
Orc::Orc() : Monster(3) {
    Start(*this, StateOnGround);
    jumpsWalls = jumpsGaps = climbsLadders = dropsDown = meleeFighter = tracksTarget = 1;
    attackRange = width / 4;
}
void Orc::Think(AnimationSet& set) {
    Monster::Think(set);
}

Pikeman::Pikeman() : Monster(4) {
    Start(*this, StateOnGround);
    meleeFighter = 1;
    attackRange = width / 4;
}
void Pikeman::Think(AnimationSet& set) {
    Monster::Think(set);
}

Skeleton::Skeleton() : Monster(5) {
    Start(*this, StateOnGround);
    jumpsWalls = climbsLadders = dropsDown = meleeFighter = 1;
    attackRange = width / 4;
    speed = 3.0f;
}
void Skeleton::Think(AnimationSet& set) {
    Monster::Think(set);
}

Bat::Bat() : Monster(6) {
    Start(*this, StateFlying);
    // Drawn per bat, 4 or 5, so a hunting group spreads out.
    alertSpeed = static_cast<float>(4 + Rand() % 2);
    tracksTarget = groupAlert = perches = 1;
    alertState = 1;
    attackRange = width / 4;
}
void Bat::Think(AnimationSet& set) {
    Creature* target = ChooseTarget();
    if (alive && (alertState == 1 || alertState == 2)) {
        if (OutsideBox(*this))
            PickDestination();
        // A bat settles only while no other of its type is hunting. It needs the top of the
        // playfield or a ceiling: with y 100 and height 20 the head is in row 80 / 16 = 5, which
        // must be open, and pixel 79 lies in row 4, which must be solid.
        if (!SameTypeHunting()) {
            const int headRow = (y - height) / 16, col = x / 16;
            const bool hangs = y - height - 1 >= 0 && headRow >= 0 &&
                               !(ProbeCell(headRow, col).flags & kCellSolid) &&
                               (ProbeCell((y - height - 1) / 16, col).flags & kCellSolid);
            if (y <= height || hangs) {
                alertState = -1;
                speed = 0;
            }
        }
    }
    // Comes after the roosting test, so a bat that has just settled close to a target wakes again
    // in the same think.
    WakeNearTarget(target);
    FireWhenReady();
    Monster::Think(set);
}

Fish::Fish() : Monster(7) {
    Start(*this, StateGliding);
    meleeFighter = 1;
    hazardImmune = 1;
    attackRange = width / 4;
    // The speed is 2 or 3, drawn per fish, and a respawn keeps it because normalSpeed gets the
    // same value.
    speed = normalSpeed = static_cast<float>(2 + Rand() % 2);
}
void Fish::Think(AnimationSet& set) {
    Monster::Think(set);
}

Archer::Archer() : Monster(8) {
    Start(*this, StateFixed);
    speed = normalSpeed = savedSpeed = 0;
    alive = 0;
    rangedFighter = 1;
}
// Hidden in the ground until a target is there and the toggle is set; it rises, shoots while
// the toggle holds and sinks back once it is clear. Only the risen archer can be hurt.
void Archer::Think(AnimationSet& set) {
    ResumeAfterIdle();
    switch (state) {
        case StateFixed: {
            // In the states with ownAnimation 1 this function advances the clip itself and reads
            // its end event; the standing archer sets it back to 0.
            ownAnimation = 1;
            alive = 0;
            rangedFighter = 0;
            set.Advance(anim, "Wait");
            Creature* target = ChooseTarget();
            if (target && mode) {
                FaceTarget(target);
                state = StateRising;
                FXPlaySound("Creatures.Skel_Archer", 100, Pan(x));
            }
            break;
        }
        case StateRising:
            ownAnimation = 1;
            set.Advance(anim, "RISE");
            if (EventIs(set, anim, "RiseEnd")) {
                state = StateOnGround;
                rangedFighter = 1;
                // The first shot after rising does not wait for the slot's fire time.
                alive = readyToFire = 1;
            }
            break;
        case StateOnGround:
            ownAnimation = 0;
            rangedFighter = 1;
            // Waits for the strike to end, so that sinking does not cut off a shot.
            if (!striking && !mode) {
                state = StateSinking;
                FXPlaySound("Creatures.Skel_Down", 100, Pan(x));
            }
            break;
        case StateSinking:
            ownAnimation = 1;
            set.Advance(anim, "Down");
            if (EventIs(set, anim, "DownEnd")) {
                state = StateFixed;
                alive = 0;
            }
            break;
        default:
            break;
    }
    Monster::Think(set);
}

Dendroid::Dendroid() : Monster(9) {
    Start(*this, StateOnGround);
    attackRange = width / 4;
}
// With no fighter flag set in the constructor, it takes no part in the strike cycle and shoots on
// its way, by facing and without needing a target.
void Dendroid::Think(AnimationSet& set) {
    FireWhenReady();
    Monster::Think(set);
}

Zealot::Zealot() : Monster(10) {
    Start(*this, StateGliding);
    rangedFighter = tracksTarget = 1;
    attackRange = width / 4;
}
void Zealot::Think(AnimationSet& set) {
    Monster::Think(set);
}

Spider::Spider() : Monster(11) {
    Start(*this, StateHanging);
    walker = 0;
    speed = normalSpeed = 4.0f;
    direction = 3;
    attackRange = width / 4;
}
void Spider::Think(AnimationSet& set) {
    // A spider hanging still is idle after hanging: it still hangs.
    if (state == StateIdle)
        state = stateBeforeIdle;
    if (state == StateOnGround) {
        // Direction 3 is down and 2 is up. The spider turns back at the floor or at the lower edge
        // of the playfield.
        if (IsOnGround(0) || y > 543)
            direction = 2;
        // The climb goes in steps of 4 and may pass the thread's top, so the position is put back:
        // y 96 with webTop 100 becomes 100. Otherwise the spider would creep upward with each
        // drop.
        if (direction == 2 && y < webTop) {
            y = webTop;
            state = StateHanging;
            direction = 3;
        }
    }
    if (state == StateHanging) {
        webTop = y;
        direction = 3;
        Creature* target = ChooseTarget();
        // y is at the feet, so the line goes to the middle of the target's body.
        if (target && CanSee(target) &&
            HasLineOfSight(x, y, target->x, target->y - target->height / 2)) {
            state = StateOnGround;
            FXPlaySound("Creatures.Spider", 100, Pan(x));
        }
    }
    FireWhenReady();
    Monster::Think(set);
}

Snake::Snake() : Monster(12) {
    Start(*this, StateOnGround);
    meleeFighter = 1;
    speed = normalSpeed = 0;
    attackRange = width / 4;
}
void Snake::Think(AnimationSet& set) {
    // With a target the snake creeps while the toggle is set and stands still to strike; without
    // one its speed is left alone.
    if (ChooseTarget())
        speed = mode && !striking ? 2.0f : 0.0f;
    Monster::Think(set);
}

Frog::Frog() : Monster(13) {
    Start(*this, StateOnGround);
    movesWhileAttacking = 1;
    speed = normalSpeed;
    attackRange = width / 4;
}
void Frog::Think(AnimationSet& set) {
    // Has to run before Monster::Think, which replaces StateIdle with the state behind it.
    if (state == StateIdle && mode)
        speed = normalSpeed;
    // The frog stops only on the first frame of a hop, so that no hop is broken off in the air.
    if (state == StateOnGround && EventIs(set, anim, "GoBegin") && !mode && !striking) {
        if (speed != 0 && pParentLevel && pParentLevel == CurrentLevel)
            FXPlaySound("Creatures.Frog", 100, Pan(x));
        speed = 0;
    }
    FireWhenReady();
    Monster::Think(set);
}

Lepr::Lepr() : Monster(14) {
    Start(*this, StateGliding);
    rangedFighter = tracksTarget = 1;
    speed = normalSpeed = savedSpeed = 0;
    attackRange = width / 4;
}
// It hovers up and down by 20 pixels while it stands. The hover step moves the previous
// position along, so the root think still finds it standing and it keeps its idle state and
// animation from frame to frame.
void Lepr::Think(AnimationSet& set) {
    // Done on the first think because the constructor is not given a position. From y 100 the ends
    // are 80 and 120.
    if (!patrolSet) {
        patrolSet = true;
        pickY = y - 20;
        destY = y + 20;
    }
    if (state == StateIdle && !striking) {
        // One pixel every second frame, so the 40 pixels from end to end take about 80 frames.
        // Swapping the ends on arrival turns the hover around.
        if (GameFrameCounter % 2 == 1) {
            const int step = destY > y ? 1 : (destY < y ? -1 : 0);
            y += step;
            prevY += step;
        }
        if (y == destY)
            std::swap(pickY, destY);
    }
    Creature* target = ChooseTarget();
    if (target)
        FaceTarget(target);
    else if (!mode)
        direction = 1;
    Monster::Think(set);
}

WoodArcher::WoodArcher() : Monster(15) {
    Start(*this, StateOnGround);
    rangedFighter = 1;
    speed = normalSpeed = 0;
    attackRange = width / 4;
}
void WoodArcher::Think(AnimationSet& set) {
    Creature* target = ChooseTarget();
    if (target && !striking) {
        const int d = DirectionTo(target);
        if (d != 4 && d != direction)
            TurnAround();
    }
    Monster::Think(set);
}

Bee::Bee() : Monster(16) {
    Start(*this, StateFlying);
    // Monster's constructor has already set normalSpeed to 2, so a hunting bee flies at 5.
    alertSpeed = normalSpeed + 3.0f;
    tracksTarget = groupAlert = 1;
    alertState = 1;
    speed = 0;
    attackRange = width / 4;
}
// The bat's wake-up without its rest: between hunts a bee flies only while the toggle is set
// and pauses after each flight.
void Bee::Think(AnimationSet& set) {
    Creature* target = ChooseTarget();
    if (alive && (alertState == 1 || alertState == 2) && OutsideBox(*this)) {
        PickDestination();
        if (SameTypeHunting()) {
            speed = alertSpeed;
        } else {
            // A speed other than 0 means that a flight has just ended; clearing the toggle turns
            // that into a pause. Hunting bees skip this and fly on.
            if (speed != 0)
                mode = 0;
            speed = mode ? normalSpeed : 0.0f;
        }
    }
    WakeNearTarget(target);
    if (speed == 0 && target)
        FaceTarget(target);
    FireWhenReady();
    Monster::Think(set);
}

Ghost::Ghost() : Monster(17) {
    Start(*this, StateFixed);
    alive = 0;
    movesWhileAttacking = 1;
    speed = 0;
    normalSpeed = 3.0f;
    attackRange = width / 4;
    CreatureAnimations[static_cast<std::size_t>(type)].Advance(anim, "EYE_LOOK");
}
namespace {
// A new hiding place anywhere in the playfield.
void MoveToRandomPlace(Creature& c) {
    // x lies in 50..750 and y in 50..494, which keeps the ghost clear of the playfield's edges.
    c.x = 50 + Rand() % 701;
    c.y = 50 + Rand() % 445;
}
}  // namespace

// An eye rises out of nothing, looks both ways and sinks again; when it spots the hero on a
// clear line the ghost rises whole, flies through the hero's place shooting, and sinks to
// appear elsewhere. Only the flight runs the generic think.
void Ghost::Think(AnimationSet& set) {
    ResumeAfterIdle();
    Creature* hero = HeroHere();
    if (!hero) {
        state = StateFixed;
        return;
    }
    // The ghost keeps its own toggle because Monster::Think, which has the common one, is not run
    // while it hides or looks around. The wait is anything below 10000, so its appearances are
    // irregular.
    if (DeadlinePassed(now, modeToggleTime)) {
        mode = !mode;
        modeToggleTime = now + static_cast<std::uint32_t>(Rand() % 10000);
        NextWeapon();
    }
    switch (state) {
        case StateFixed:
            set.Advance(anim, "EMPTY");
            if (mode)
                state = StateEyeRise;
            break;
        case StateEyeRise:
            set.Advance(anim, "EYE_RISE");
            if (EventIs(set, anim, "END_EYE_RISE")) {
                readyToFire = 0;
                direction = Rand() % 2;
                state = StateEyeLook;
            }
            break;
        case StateEyeLook:
            // readyToFire marks that the eye has looked one way already.
            set.Advance(anim, "EYE_LOOK");
            if (EventIs(set, anim, "END_EYE_LOOK")) {
                readyToFire = 1;
            } else if (readyToFire && EventIs(set, anim, "BEGIN_EYE_LOOK")) {
                state = StateEyeLookBack;
                TurnAround();
            } else if (EventIs(set, anim, "SEEK") && !ItemPinActive &&
                       HasLineOfSight(x, y + fireOffsetY, hero->x, hero->y - hero->height / 2)) {
                state = StateRising;
            }
            break;
        case StateEyeLookBack:
            set.Advance(anim, "EYE_LOOK");
            if (EventIs(set, anim, "END_EYE_LOOK"))
                state = StateEyeDown;
            break;
        case StateEyeDown:
            set.Advance(anim, "EYE_DOWN");
            if (EventIs(set, anim, "END_EYE_DOWN")) {
                MoveToRandomPlace(*this);
                state = StateFixed;
                mode = 0;
            }
            break;
        case StateRising:
            set.Advance(anim, "RISE");
            if (EventIs(set, anim, "END_RISE")) {
                FXPlaySound("Creatures.Ghost", 100, Pan(x));
                // The flight starts where the ghost stands and ends within 5 pixels of the hero: x
                // 400 gives 395 to 405. If the ends share an x or a y the flight could not move,
                // so the ghost stays in StateRising.
                pickX = x;
                pickY = y;
                destX = std::clamp(hero->x - 5 + Rand() % 11, 1, 799);
                destY = std::clamp(hero->y - 5 + Rand() % 11, 1, 543);
                if (destX != pickX && destY != pickY) {
                    state = StateFlying;
                    speed = normalSpeed;
                }
                direction = destX >= x ? 1 : 0;
            }
            break;
        case StateFlying:
            FireByFacing();
            Monster::Think(set);
            // Tested after the movement in Monster::Think, so the ghost starts to sink in the same
            // think in which it leaves the rectangle of its flight.
            if (OutsideBox(*this)) {
                state = StateSinking;
                speed = 0;
            }
            break;
        case StateSinking:
            set.Advance(anim, "DOWN");
            if (EventIs(set, anim, "END_DOWN")) {
                MoveToRandomPlace(*this);
                state = StateFixed;
            }
            break;
        default:
            break;
    }
}

Fly::Fly() : Monster(18) {
    Start(*this, StateFlying);
    speed = normalSpeed = 2.0f;
    alive = 0;
    alertState = 1;
    attackRange = width / 4;
    // Of the first five slots only the one drawn, 0 or 1, keeps level 1, so each fly gets one of
    // two weapons.
    for (int i = 0; i < 5; ++i) weapons.slots[static_cast<std::size_t>(i)].level = 0;
    weapons.currentSlot = Rand() % 2;
    weapons.slots[static_cast<std::size_t>(weapons.currentSlot)].level = 1;
}
void Fly::Think(AnimationSet& set) {
    if (state != StateDead) {
        if (OutsideBox(*this)) {
            PickDestination();
            // The end of a flight clears the toggle and the fly rests until Monster::Think sets it
            // again. The test of the speed saves a toggle that came on while the fly was still
            // resting.
            if (speed != 0)
                mode = 0;
        }
        speed = mode ? normalSpeed : 0.0f;
    }
    Monster::Think(set);
}

Gribarus::Gribarus() : Monster(19) {
    Start(*this, StateOnGround);
    rangedFighter = alwaysAttacks = ownAnimation = 1;
    walker = 0;
    attackRange = 800;
    hp = maxHp = 100000.0f;
    speed = 0;
    animVariant = 0;
    // The number of orbiting shots needed for a burst, 3 to 7.
    explodeThreshold = 3 + Rand() % 5;
}
namespace {
constexpr int kOrbitGroup = 100, kBallGroup = 101, kSeekGroup = 103;
constexpr int kBeeType = 16, kBatType = 6;
}  // namespace

void Gribarus::Think(AnimationSet& set) {
    // A new clip is chosen only at the End event of the current one, so clips play out. The event
    // is read before Advance below moves the animation on. While variant 2 plays, the burst is
    // tried on every think.
    if (HeroHere()) {
        if (EventIs(set, anim, "End"))
            animVariant = Rand() % 3;
        if (animVariant == 2)
            BurstOrbitingShots();
    }
    Monster::Think(set);
    static const char* const kVariants[3] = {"Stay1", "Stay2", "Explode"};
    set.Advance(anim, kVariants[std::clamp(animVariant, 0, 2)]);
}
// Once enough shots orbit, all of them change alike: into bouncing balls, into summoned
// bees, into seekers or into summoned bats.
void Gribarus::BurstOrbitingShots() {
    int orbiting = 0;
    for (const Projectile& p : Projectiles)
        if (p.weaponIndex == kGribarusWeapon && p.group == kOrbitGroup)
            ++orbiting;
    if (orbiting < explodeThreshold)
        return;
    // Drawn once for the whole burst: 0 makes balls, 1 bees, 2 seekers and 3 bats.
    const int r = Rand() % 4;
    for (Projectile& p : Projectiles) {
        if (p.weaponIndex != kGribarusWeapon || p.group != kOrbitGroup)
            continue;
        if (r == 0) {
            p.group = kBallGroup;
            p.movement.param1 = 1 + Rand() % 3;
        } else if (r == 2) {
            p.group = kSeekGroup;
        } else {
            // The shot vanishes without its hit effect; a summoned creature takes its place.
            const int px = ShotPixel(p.x), py = ShotPixel(p.y);
            // The position has to be read before this line, because the reset clears the whole
            // shot.
            p = Projectile{};
            SpawnExplosionParticle(px, py, 253, 255);
            SummonAt(px, py, r == 1 ? kBeeType : kBatType);
        }
    }
    explodeThreshold = 3 + Rand() % 5;
}

void Gribarus::SummonAt(int px, int py, int summonType) {
    if (!pParentLevel)
        return;
    // A full level takes no more creatures.
    Creature* c = CreateCreature(pParentLevel->column, pParentLevel->row, px, py, summonType, 0);
    if (!c)
        return;
    // Marks the creature for the expiry test at the start of Monster::Think. Its life is 5000 to
    // 14999 from now on, and it fights on its summoner's side.
    c->summoned = 1;
    c->side = side;
    c->summonExpiry = CoarseClock + 5000 + static_cast<std::uint32_t>(Rand() % 10000);
    // A pick point of (0, 0) counts as no flight planned, so the creature chooses its destination
    // on its first think.
    c->destX = c->destY = c->pickX = c->pickY = 0;
    if (summonType == kBatType) {
        c->meleeFighter = 0;
        c->alive = 1;
    }
}

void Gribarus::Die() {
    // Shots still in orbit go off together with their owner; those already changed into balls or
    // seekers fly on.
    for (Projectile& p : Projectiles)
        if (p.weaponIndex == kGribarusWeapon && p.group == kOrbitGroup)
            ApplyHitEffect(p);
    Creature::Die();
}

Helicopter::Helicopter() : Monster(20) {
    Start(*this, StateFlying);
    rangedFighter = tracksTarget = movesWhileAttacking = switchesLevels = 1;
    direction = 1;
    normalSpeed = 3.0f;
    attackRange = width / 4;
}
void Helicopter::Think(AnimationSet& set) {
    Creature* target = ChooseTarget();
    // Monster::Think sets readyToFire again at its end, so this has to be repeated on every think,
    // and before that call, to hold fire while the target is out of sight.
    if (target && !CanSee(target))
        readyToFire = 0;
    if (speed == 0 && target) {
        const int d = DirectionTo(target);
        if (d == 0 || d == 1)
            direction = d;
    }
    if (OutsideBox(*this)) {
        Creature* hero = HeroHere();
        pickX = x;
        pickY = y;
        // A level that is all water or walls keeps the current destination.
        for (int tries = 0; tries < kMaxDestinationTries; ++tries) {
            int nx = 0, ny = 0;
            // With side 1 or without a hero it roams the whole playfield. Otherwise it stays near
            // the hero's column, x from 25 left to 24 right of him, at any height from 25 to 518.
            if (side == 1 || !hero) {
                nx = 50 + Rand() % 700;
                ny = 50 + Rand() % 444;
            } else {
                nx = std::clamp(hero->x - 25 + Rand() % 50, 12, 788);
                ny = 25 + Rand() % 494;
            }
            const LevelCell cell = ProbeCell(ny / 16, nx / 16);
            // The destination has to be open and dry, and it must differ from the start in both x
            // and y, because the flight does not move otherwise.
            if (!(cell.flags & kCellSolid) && !cell.water && nx != pickX && ny != pickY) {
                destX = nx;
                destY = ny;
                break;
            }
        }
        // A roaming helicopter rests after each flight until the toggle comes on again; one that
        // hunts the hero flies on at once.
        if (side == 1 || !hero) {
            mode = 0;
            speed = 0;
        } else {
            speed = normalSpeed;
        }
    }
    if (mode)
        speed = normalSpeed;
    if (speed != 0 && walker)
        direction = destX < x ? 0 : 1;
    Monster::Think(set);
}
bool Helicopter::CanSee(const Creature* other) {
    // This query has a side effect: each call lets the helicopter shoot on the move or makes it
    // stop to shoot, depending on the toggle.
    movesWhileAttacking = mode;
    if (!other || !other->alive)
        return false;
    const float mx = static_cast<float>(x), my = static_cast<float>(y - height / 2);
    // Angles from the middle of the body to the other's feet and head. One of them in the viewing
    // cone is enough: 15 to 44 degrees when facing right, 135 to 164 when facing left.
    // Creature::CanSee must then agree as well.
    const int a1 = Vec2{other->x - mx, other->y - my}.Angle();
    const int a2 = Vec2{other->x - mx, other->y - height - my}.Angle();
    auto in = [](int a, int lo, int hi) { return a >= lo && a < hi; };
    if (direction == 1 && (in(a1, 15, 45) || in(a2, 15, 45)) && Creature::CanSee(other))
        return true;
    if (direction == 0 && (in(a1, 135, 165) || in(a2, 135, 165)) && Creature::CanSee(other))
        return true;
    // Within 50 pixels the other is noticed whatever the facing.
    const float dx = static_cast<float>(other->x - x), dy = static_cast<float>(other->y - y);
    return std::sqrt(dx * dx + dy * dy) < 50.0f;
}

// It never walks: the speed is 0 and the walker flag is off. Because of alwaysAttacks it strikes
// at a target at any distance.
Golem::Golem() : Monster(21) {
    Start(*this, StateOnGround);
    rangedFighter = alwaysAttacks = 1;
    walker = 0;
    attackRange = 800;
    speed = 0;
}
void Golem::Think(AnimationSet& set) {
    Monster::Think(set);
}

Knight::Knight() : Monster(22) {
    Start(*this, StateOnGround);
    rangedFighter = 1;
    attackRange = 800;
    speed = 0;
}
namespace {
// The leap's upward speed for a hero d pixels away (integer arithmetic).
int KnightLeapPower(int d) {
    // Each band adds about 50: distance 100 gives 50 * 50 / 65 + 50 = 88, distance 150 gives 119
    // and distance 400 gives 233. From 450 on the power stays at 251.
    if (d < 120)
        return (d - 50) * 50 / 65 + 50;
    if (d < 210)
        return (d - 115) * 50 / 90 + 100;
    if (d < 310)
        return (d - 205) * 50 / 100 + 150;
    if (d < 450)
        return (d - 305) * 50 / 140 + 200;
    return 251;
}
}  // namespace

void Knight::Think(AnimationSet& set) {
    if (state == StateIdle)
        state = stateBeforeIdle;
    Creature* hero = HeroHere();
    // Leaves currentSlot on the slot it fired, so code that needs slot 0 afterwards has to select
    // it again.
    auto fireSlot = [this](int slot) {
        weapons.currentSlot = slot;
        FireWeapon(this, direction == 1 ? 0.0f : 180.0f, weapons, nullptr);
    };
    auto faceHero = [this, hero]() {
        const int d = DirectionTo(hero);
        if (d == 0 || d == 1)
            direction = d;
    };
    // A block may hand over to standing with the think run once more at once.
    for (int pass = 0; pass < 2; ++pass) {
        bool again = false;
        if (state == StateOnGround) {
            ownAnimation = 0;
            weapons.currentSlot = 0;
            speed = 0;
            // Clearing the toggle allows one leap for each time it comes on. A hero within 55
            // pixels is fought on foot, which leaves the toggle set.
            if (mode && hero && !striking) {
                faceHero();
                const int d = std::abs(hero->x - x);
                if (d > 55) {
                    mode = 0;
                    state = StateJumping;
                    vSpeed = static_cast<float>(KnightLeapPower(d));
                }
            }
        } else if (state == StateFalling || state == StateJumping) {
            // Monster::Think moves a jumping creature sideways but has no case for StateFalling,
            // so that half of the leap is steered here.
            if (state == StateFalling && !WallAhead())
                x += static_cast<int>(direction == 0 ? -speed : speed);
            ownAnimation = 1;
            // The speed is still 0 on the first think after take-off, since standing set it so.
            // That keeps the ground under the take-off from being taken for a landing; the 6 set
            // below arms the test for the next think.
            if (speed != 0 && IsOnGround(5)) {
                modeToggleTime = now + 1000;
                y += 5;
                state = StateBlocking;
                fireSlot(0);
            }
            speed = 6.0f;
            {
                const char* name = nullptr;
                // The clip follows the phase of the leap, from fast rise to fast fall. A leap of
                // power 233 begins with Jump0, one of 88 with Jump1. Slot 1 is fired in all phases
                // but the last.
                if (state == StateJumping && vSpeed >= 150 && vSpeed < 300)
                    name = "Jump0";
                else if (state == StateJumping && vSpeed >= 0 && vSpeed < 150)
                    name = "Jump1";
                else if (state == StateFalling && vSpeed >= 0 && vSpeed < 150)
                    name = "Jump2";
                else if (state == StateFalling && vSpeed >= 150 && vSpeed < 300)
                    name = "Jump3";
                if (name) {
                    if (std::strcmp(name, "Jump3") != 0)
                        fireSlot(1);
                    set.Advance(anim, name);
                }
            }
        } else if (state == StateBlocking) {
            ownAnimation = 1;
            fireSlot(1);
            speed = 0;
            if (hero) {
                faceHero();
                weapons.currentSlot = 0;
                // The guard drops when the hero comes into range, when its time is up or, with the
                // toggle set, by a chance of 5 in 100 per think. The last case runs the standing
                // block at once, so the knight can leap out of its guard.
                if (InAttackRange(hero))
                    state = StateOnGround;
            }
            if (state == StateBlocking && mode && Rand() % 100 < 5) {
                state = StateOnGround;
                mode = 1;
                again = true;
            }
            if (DeadlinePassed(now, modeToggleTime))
                state = StateOnGround;
            set.Advance(anim, "Block");
        }
        if (!again)
            break;
    }
    Monster::Think(set);
}
void Knight::Hurt(float damage) {
    // An idle knight is judged by the state behind the idling, or a hit while it stands still
    // would not raise the guard.
    const int st = state == StateIdle ? stateBeforeIdle : state;
    // A blocked hit counts a tenth, 50 becoming 5. The hit that raises the guard still does full
    // damage, because the state changes only afterwards.
    if (st == StateBlocking)
        damage *= 0.1f;
    if ((st == StateOnGround || st == StateBlocking) && !striking) {
        state = StateBlocking;
        // Every further hit prolongs the guard. The same field times the toggle in Monster::Think,
        // so the toggle cannot flip during that time either.
        modeToggleTime = now + 1000;
    }
    Creature::Hurt(damage);
}

// Set up like Golem, under its own type number.
Golem2::Golem2() : Monster(23) {
    Start(*this, StateOnGround);
    rangedFighter = alwaysAttacks = 1;
    walker = 0;
    attackRange = 800;
    speed = 0;
}
void Golem2::Think(AnimationSet& set) {
    Monster::Think(set);
}

// Each number has to equal the one that the species' constructor passes to Monster; otherwise a
// creature would be built for one type and carry another.
void RegisterMonsterCreatures() {
    SetCreatureBuilder(3, Build<Orc>);
    SetCreatureBuilder(4, Build<Pikeman>);
    SetCreatureBuilder(5, Build<Skeleton>);
    SetCreatureBuilder(6, Build<Bat>);
    SetCreatureBuilder(7, Build<Fish>);
    SetCreatureBuilder(8, Build<Archer>);
    SetCreatureBuilder(9, Build<Dendroid>);
    SetCreatureBuilder(10, Build<Zealot>);
    SetCreatureBuilder(11, Build<Spider>);
    SetCreatureBuilder(12, Build<Snake>);
    SetCreatureBuilder(13, Build<Frog>);
    SetCreatureBuilder(14, Build<Lepr>);
    SetCreatureBuilder(15, Build<WoodArcher>);
    SetCreatureBuilder(16, Build<Bee>);
    SetCreatureBuilder(17, Build<Ghost>);
    SetCreatureBuilder(18, Build<Fly>);
    SetCreatureBuilder(19, Build<Gribarus>);
    SetCreatureBuilder(20, Build<Helicopter>);
    SetCreatureBuilder(21, Build<Golem>);
    SetCreatureBuilder(22, Build<Knight>);
    SetCreatureBuilder(23, Build<Golem2>);
}
