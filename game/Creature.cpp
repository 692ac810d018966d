/*
 * Runs the creatures of a level and the hero: their think step, movement against the 16-pixel cell
 * grid, target choice, damage and death. ThinkLevelCreatures gives each creature the frame time
 * and calls Think, which applies hazards, moves the body by its state, picks the animation and
 * stores the position for the next frame's comparison. In the geometry x is the middle of the body
 * and y the feet, and grid reads go through ProbeCell. ThinkingCreature is shared state: Assertion
 * kills whichever creature it names, so it must be set before a think and cleared before its
 * object is freed. A dead summoned creature is only marked with type -1 and is destroyed after the
 * thinks.
 */
#include "game/Creature.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "game/CreatureTypes.h"
#include "game/Deadline.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Panel.h"
#include "platform/Clock.h"

// Does not own the hero: it mirrors HeroOwner, and SetHeroCreature and FreeHeroCreature change the
// two together.
Creature* HeroCreature = nullptr;
// The creature that Assertion hurts. The functions here that destroy creatures clear it first, so
// that it does not dangle.
Creature* ThinkingCreature = nullptr;

namespace {

// The hero is held apart from the level slots, so emptying those slots does not free it.
std::unique_ptr<Creature> HeroOwner;

// On only inside the landing step of the root think: TurnAround ignores its timer then.
bool TurnTimerBypassed = false;

constexpr int kTurnIntervalMs = 500;
// How long IsStuck remembers a position.
constexpr std::uint32_t kVisitLifetimeMs = 3000;
// Bounds the random draws in PickDestination, so a level with no suitable cell cannot loop
// forever.
constexpr int kDestinationTries = 1000;

// Division truncates toward zero, so pixels -15 to -1 still give column 0 and only -16 gives -1. A
// negative pixel therefore does not always trip the index check in ProbeCell. Row behaves the same
// way.
int Col(int px) {
    return px / 16;
}
int Row(int py) {
    return py / 16;
}
int ClampColumn(int c) {
    return std::clamp(c, 0, kGridColumns - 1);
}
int ClampRow(int r) {
    return std::clamp(r, 0, kGridRows - 1);
}

// Measured from feet to feet and cut to whole pixels: offsets of 3 and 4 give 5.
int Distance(const Creature& a, const Creature& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

int OtherSide(int side) {
    return side == 0 ? 1 : 0;
}

// Edges are inclusive: a box that ends at 10 overlaps one that starts at 10.
bool BoxesOverlap(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
    return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

}  // namespace

void SetHeroCreature(std::unique_ptr<Creature> hero) {
    // This must come before the assignment to HeroOwner, which destroys the previous hero.
    if (HeroCreature && ThinkingCreature == HeroCreature)
        ThinkingCreature = nullptr;
    HeroOwner = std::move(hero);
    HeroCreature = HeroOwner.get();
}

void FreeHeroCreature() {
    if (ThinkingCreature == HeroCreature)
        ThinkingCreature = nullptr;
    HeroOwner.reset();
    HeroCreature = nullptr;
}

CreatureSlots& LevelCreatures(Level& level) {
    return level.creatures;
}

void FreeAllLevelCreatures() {
    // Cleared before the slots are emptied, since it may point into one of them. The slots
    // themselves stay, and the hero is not touched.
    ThinkingCreature = nullptr;
    for (std::unique_ptr<Level>& level : LevelTable)
        if (level)
            for (std::unique_ptr<Creature>& c : level->creatures) c.reset();
}

// Returns the closest living creature of the given side, or null. For side 0 the hero is the first
// candidate, and hero types found in the slots are skipped. The comparison is strict, so on a tie
// the hero or the earlier slot wins.
Creature* FindNearestCreature(Level& level, int x, int y, int side) {
    Creature* best = nullptr;
    double bestDistance = 1000000.0;
    auto distance = [x, y](const Creature& c) {
        const double dx = c.x - x, dy = c.y - y;
        return std::sqrt(dx * dx + dy * dy);
    };
    if (side == 0 && HeroCreature && HeroCreature->pParentLevel == &level && HeroCreature->alive) {
        best = HeroCreature;
        bestDistance = distance(*HeroCreature);
    }
    for (const std::unique_ptr<Creature>& c : LevelCreatures(level)) {
        if (!c || c->side != side || c->IsHeroType() || !c->alive)
            continue;
        const double d = distance(*c);
        if (d < bestDistance) {
            best = c.get();
            bestDistance = d;
        }
    }
    return best;
}

void ThinkLevelCreatures(Level& level, std::uint32_t frameTime) {
    CreatureSlots& slots = LevelCreatures(level);
    for (std::unique_ptr<Creature>& c : slots) {
        if (!c || c->type < 1 || c->type >= kCreatureTypeCount)
            continue;
        c->now = frameTime;
        ThinkingCreature = c.get();
        c->Think(CreatureAnimations[static_cast<std::size_t>(c->type)]);
    }
    // The hero thinks last, so during the loop above the others still see it where it stood before
    // its own think.
    if (HeroCreature && HeroCreature->pParentLevel == &level && HeroCreature->type > 0) {
        HeroCreature->now = frameTime;
        ThinkingCreature = HeroCreature;
        HeroCreature->Think(CreatureAnimations[static_cast<std::size_t>(HeroCreature->type)]);
    }
    // Removal waits until the thinks are over, because a summoned creature can die in the middle
    // of its own Think and must stay valid until that returns. The type test in the first loop
    // keeps one that is already marked from thinking again.
    for (std::unique_ptr<Creature>& c : slots) {
        if (c && c->type == -1) {
            if (ThinkingCreature == c.get())
                ThinkingCreature = nullptr;
            c.reset();
        }
    }
}

// A type outside the tables keeps the member defaults and gets no hit points, size or weapons from
// here. The clock is read at once so that timers based on now work before the first think.
Creature::Creature(int creatureType) : type(creatureType), now(platform::TimeMs()) {
    if (type > 0 && type < kCreatureTypeCount) {
        const auto t = static_cast<std::size_t>(type);
        hp = maxHp = static_cast<float>(TypeHitPoints[t]);
        fireOffsetX = FireOffsetX[t];
        fireOffsetY = FireOffsetY[t];
        weapons = DefaultWeapons[t];
        width = CreatureAnimations[t].width;
        height = CreatureAnimations[t].height;
    }
    // The copied weapon set may name another slot, so selection is put back to the first one.
    weapons.currentSlot = 0;
    BeltSlot& star = specialBelt.slots[0];
    std::snprintf(star.name, sizeof star.name, "%s", "bt_stardance");
    star.level = 1;
    star.ammo = 9999999;
}

// For a type outside the table the surface comes back null and the rectangle is left as it was, so
// test the surface before using the rectangle.
void Creature::GetFrame(AnimationState& state, Surface** surfaceOut, platform::Rect* rectOut) {
    state.direction = direction;
    if (type < 1 || type >= kCreatureTypeCount) {
        if (surfaceOut)
            *surfaceOut = nullptr;
        return;
    }
    CreatureAnimations[static_cast<std::size_t>(type)].GetFrame(state, surfaceOut, rectOut);
}

// Does not stop the program. It logs the text and deals the thinking creature damage equal to its
// hit points, which kills it unless it is invulnerable or already dead. The victim is
// ThinkingCreature, not this object: the two differ when AlertGroup makes another creature pick a
// destination.
void Creature::Assertion(const char* text) {
    LogPrint("%s\n", text);
    if (ThinkingCreature)
        ThinkingCreature->Hurt(ThinkingCreature->hp);
}

// Callers whose body can hang over the left or top edge clamp or test the index first, because a
// negative one costs the thinking creature its life. Without a level the answer is a default cell.
LevelCell Creature::ProbeCell(int row, int column) {
    if (row < 0 || column < 0)
        Assertion("!((x<0)||(y<0)||(x>=SCREEN_SIZE_X)||(y>=SCREEN_SIZE_Y))");
    if (!pParentLevel) {
        Assertion("pParentLevel");
        return LevelCell{};
    }
    return pParentLevel->GetCell(row, column);
}

bool Creature::IsOnGround(int dy) {
    // Looks at the pixel just below the feet. With y at 95 and dy 0 this is 96 / 16 = row 6, so a
    // body resting on row 6 has its feet at 95.
    const int r = (y + dy + 1) / 16;
    if (r >= kGridRows)
        return false;
    const int first = std::max(0, Col(x - width / 2));
    const int last = std::min(kGridColumns - 1, Col(x + width / 2));
    for (int c = first; c <= last; ++c) {
        if (!(ProbeCell(ClampRow(r), c).flags & kCellSolid))
            continue;
        // For the hero a solid cell is ground only when the cell above it is open; otherwise a
        // wall that the body touches would hold the hero up. For other creatures a solid cell is
        // enough.
        if (!(ProbeCell(ClampRow(r - 1), c).flags & kCellSolid) || !IsHeroType())
            return true;
    }
    return false;
}

bool Creature::WallAhead() {
    if (direction != 0 && direction != 1)
        return false;
    // The column next to the one holding the body's edge: with x 100, width 20 and direction 1,
    // 110 / 16 = 6, so column 7 is tested.
    const int c = ClampColumn(direction == 0 ? Col(x - width / 2) - 1 : Col(x + width / 2) + 1);
    int bottom = Row(y);
    // On the ground the feet's own row is left out, so a step one cell high is no wall:
    // SnapToGround lifts the walker onto it.
    if (state == StateOnGround && !onLift)
        --bottom;
    int top = checkHead ? Row(y - height) : bottom;
    bottom = ClampRow(bottom);
    top = ClampRow(top);
    for (int r = top; r <= bottom; ++r)
        if (ProbeCell(r, c).flags & kCellSolid)
            return true;
    return false;
}

bool Creature::CeilingAbove() {
    const int head = Row(y - height);
    if (head < 0)
        return false;
    // Without checkHead a creature passes through ceilings, except in the top row of the grid.
    if (head != 0 && !checkHead)
        return false;
    const int first = std::max(0, Col(x - width / 2));
    const int last = std::min(kGridColumns - 1, Col(x + width / 2));
    for (int c = first; c <= last; ++c)
        if (ProbeCell(head, c).flags & kCellSolid)
            return true;
    return false;
}

// At the picture's bottom edge the feet stand in the grid's last row, below the picture,
// where a stair goes on into the level below (the hero crosses the edge on it, as it does
// at the top edge); rows past the grid read as empty.
bool Creature::FeetOnLadder() {
    const int r = Row(y + 1);
    const int first = std::max(0, Col(x - feetWidth / 2));
    const int last = std::min(kGridColumns - 1, Col(x + feetWidth / 2));
    for (int c = first; c <= last; ++c)
        if (ProbeCell(r, c).flags & kCellLadder)
            return true;
    return false;
}

// Tells whether a ladder is at or just below the feet. On first contact it also fixes ladderMode
// and ladderSide, which EnterLadder and FollowLadder rely on, and they are kept until the ladder
// is left. Creatures other than the hero may not use the variant ladder cells.
bool Creature::LadderHere() {
    const int c = Col(x), r = Row(y), below = Row(y + 1);
    if (!IsHeroType() && ((ProbeCell(r, c).flags & kCellLadderVariant) ||
                          (ProbeCell(below, c).flags & kCellLadderVariant)))
        return false;
    // Cells left of or above the grid are empty: they are not probed, so a creature on a
    // ladder at the edge does not trip the negative-index assertion.
    auto ladder = [this](int row, int column) {
        return row >= 0 && column >= 0 && (ProbeCell(row, column).flags & kCellLadder) != 0;
    };
    if (!ladder(below, c) && !ladder(r, c)) {
        ladderMode = kLadderNone;
        return false;
    }
    if (ladderMode == kLadderNone) {
        // A ladder in the feet's own cell means climbing, one only below means descending. The
        // diagonal cells then give the slope: 1 rises to the right, 0 rises to the left. Later
        // tests override earlier ones, and with no match the old side stays.
        ladderMode = ladder(r, c) ? kLadderUp : kLadderDown;
        if (ladder(r - 1, c + 1))
            ladderSide = 1;
        if (ladder(r - 1, c - 1))
            ladderSide = 0;
        if (ladder(r + 2, c - 1))
            ladderSide = 1;
        if (ladder(r + 2, c + 1))
            ladderSide = 0;
    }
    return true;
}

// Sets the point that FollowLadder draws its slope through, using the side found by LadderHere.
// With the ladder in column 6, row 5, the anchor y is 80. The anchor x is 120 for side 1 with a
// ladder cell to the right, 88 for side 0 without one, and 104 otherwise.
void Creature::EnterLadder() {
    const int c = Col(x);
    int r = Row(y);
    if (!(ProbeCell(r, c).flags & kCellLadder))
        ++r;
    ladderAnchorY = r * 16;
    const bool rightLadder = (ProbeCell(r, c + 1).flags & kCellLadder) != 0;
    if (ladderSide == 1 && rightLadder)
        ladderAnchorX = c * 16 + 24;
    else if (ladderSide == 0 && !rightLadder)
        ladderAnchorX = c * 16 - 8;
    else
        ladderAnchorX = c * 16 + 8;
}

void Creature::FollowLadder() {
    if (!(ProbeCell(Row(y), Col(x)).flags & kCellLadder) && ladderMode == kLadderDown &&
        ladderSide == 0 && x <= ladderAnchorX)
        return;
    // The slope is 45 degrees, so y changes one pixel for each pixel of x. With side 0, anchor
    // (104, 80) and x 110, the line is at 86. Any side but 0 or 1 leaves y as it is.
    int line = y;
    if (ladderSide == 0)
        line = ladderAnchorY - ladderAnchorX + x;
    else if (ladderSide == 1)
        line = ladderAnchorY + ladderAnchorX - x;
    // Going up never lowers the feet and going down never raises them; a line on the wrong side is
    // ignored until x has moved far enough.
    if (ladderMode == kLadderUp && line > y)
        return;
    if (ladderMode == kLadderDown && line < y)
        return;
    y = line;
}

// Raises the feet out of solid cells one pixel at a time and never lowers them. Feet at 100 inside
// row 6 end at 95.
bool Creature::SnapToGround() {
    const int first = std::max(0, Col(x - width / 2));
    const int last = std::min(kGridColumns - 1, Col(x + width / 2));
    auto solidRow = [&](int py) {
        for (int c = first; c <= last; ++c)
            if (ProbeCell(Row(py), c).flags & kCellSolid)
                return true;
        return false;
    };
    int top = y;
    while (solidRow(top)) {
        --top;
        if (top < 0) {
            Assertion("y1>=0");
            break;
        }
    }
    // A falling creature may be raised by 10 pixels at most. Feet at 107 would need 12 to reach
    // 95, so y stays and the caller keeps it falling instead of pulling it up onto a ledge.
    if (state == StateFalling && y - top > 10)
        return false;
    y = top;
    return true;
}

// Tests in steps of 16 pixels, so the result is a multiple of 16 and can exceed the real drop.
// From y 90 with ground at row 8 the feet would rest at 127, 37 pixels lower, but the answer is
// 48. Water on the way, or no ground at all, gives INT_MAX.
int Creature::DropDepth() {
    for (int py = y; py < kLevelHeight; py += 16) {
        if (ProbeCell(Row(py), Col(x)).water)
            return INT_MAX;
        if (IsOnGround(py - y))
            return py - y;
    }
    return INT_MAX;
}

bool Creature::CanJumpGap() {
    const int step = direction == 1 ? 1 : -1;
    int c = Col(x);
    const int r = Row(y + 1);
    if (c < 0)
        return false;
    int steps = 0;
    // Counts the open cells at ground level from the creature's own column onward. Five is the
    // widest gap accepted, and a far side in the first or last column is refused. Ground right
    // below gives zero steps and passes.
    while (c >= 0 && c < kGridColumns && !(ProbeCell(r, c).flags & kCellSolid)) {
        c += step;
        ++steps;
    }
    if (c <= 0 || c >= kGridColumns - 1 || steps > 5)
        return false;
    // The air over the jump must be free too: five columns, from 64 pixels above the head down to
    // the row above the feet's. Both loops stop short of their upper end, so column 10 facing
    // right tests 10 to 14 and facing left tests 5 to 9.
    const int a = Col(x), b = Col(x) + 5 * step;
    const int from = ClampColumn(std::min(a, b)), to = ClampColumn(std::max(a, b));
    const int rowFrom = std::max(0, Row(y - height - 64)), rowTo = Row(y);
    for (int column = from; column < to; ++column)
        for (int row = rowFrom; row < rowTo; ++row)
            if (ProbeCell(row, column).flags & kCellSolid)
                return false;
    return true;
}

bool Creature::HeadroomForJump() {
    // Looks at a single column, the one just past the body on the facing side; a direction other
    // than 1 counts as left.
    const int c = ClampColumn(direction == 1 ? Col(x + width / 2) + 1 : Col(x - width / 2) - 1);
    const int from = std::max(0, Row(y - height) - 4);
    const int to = Row(y) < 38 ? Row(y) - 4 : kGridRows - 1;
    for (int r = from; r <= to; ++r)
        if (ProbeCell(r, c).flags & kCellSolid)
            return false;
    return true;
}

bool Creature::HasLineOfSight(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    const int n =
        static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    // Samples a point every 4 pixels, so a ray may clip less than that off a cell's corner
    // unnoticed. From (0,0) to (30,40) the length is 50, and t 20 gives (12,16). Equal points give
    // length 0: the loop, and with it the division, is skipped and the answer is true.
    for (int t = 0; t < n; t += 4) {
        const int px = x1 + t * dx / n, py = y1 + t * dy / n;
        if (py < 0 || (ProbeCell(Row(py), Col(px)).flags & kCellSolid))
            return false;
    }
    return true;
}

// Lifts move in world pixels: the level's position on the map plus the level pixels. A
// creature's own level places it (the current level for one without a level).
int Creature::WorldX() const {
    const int column = pParentLevel ? pParentLevel->column : CurrentMapColumn;
    return x + column * kLevelWidth;
}

int Creature::WorldY() const {
    const int row = pParentLevel ? pParentLevel->row : CurrentMapRow;
    return y + row * kLevelHeight;
}

// Compares in world pixels, where a lift's x is its middle and its y the top edge. The top counts
// as on the lift, the bottom does not. The first match in table order wins, and slot 0 is not
// searched.
Lift* Creature::FindLiftUnder() {
    const int wx = WorldX(), feet = WorldY();
    const int left = wx - width / 2, right = wx + width / 2;
    for (int i = 1; i < kLiftSlots; ++i) {
        Lift& l = Lifts[static_cast<std::size_t>(i)];
        if (!l.inUse)
            continue;
        const int liftLeft = static_cast<int>(l.x - static_cast<float>(l.width / 2));
        const int liftRight = static_cast<int>(static_cast<float>(l.width / 2) + l.x);
        if (liftLeft > right || left > liftRight)
            continue;
        if (static_cast<int>(l.y) <= feet && feet < static_cast<int>(l.y + l.height))
            return &l;
    }
    return nullptr;
}

void Creature::StepOntoLift() {
    if (!lift)
        return;
    const int top = static_cast<int>(lift->y);
    const int bottom = static_cast<int>(lift->y + lift->height);
    // Raises the feet to the lift's top edge. With the top at 200, the bottom at 216 and the feet
    // at 206, y drops by 6.
    for (int wy = WorldY(); top + 1 <= wy && wy < bottom; --wy) --y;
    // Taken after the raise. Think compares these offsets instead of x and y while riding, because
    // a rider's position changes with the lift even when it stands still.
    liftOffsetX = static_cast<int>(lift->x - static_cast<float>(WorldX()));
    liftOffsetY = static_cast<int>(lift->y - static_cast<float>(WorldY()));
}

void Creature::SwitchLevelAtEdge() {
    if (!switchesLevels || !IsHeroType())
        return;
    int column = CurrentMapColumn, row = CurrentMapRow;
    int newX = x, newY = y;
    // The map's side and top edges are walls: there is no level beyond them. Falling out of
    // the bottom row is left to the bounds check at the end of the think.
    if (x < 0) {
        if (column > 0) {
            --column;
            newX += kLevelWidth;
        } else {
            x = newX = 0;
        }
    } else if (x >= kLevelWidth) {
        // Crossing an edge keeps the overshoot: x of kLevelWidth + 3 becomes 3 in the next column.
        // The two axes are handled separately, so a corner can change column and row at once.
        if (column < kMapColumns - 1) {
            ++column;
            newX -= kLevelWidth;
        } else {
            x = newX = kLevelWidth - 1;
        }
    }
    if (y < 0) {
        if (row > 0) {
            --row;
            newY += kLevelHeight;
        } else {
            y = newY = 0;
        }
    } else if (y >= kLevelHeight && row < kMapRows - 1) {
        ++row;
        newY -= kLevelHeight;
    }
    if (column == CurrentMapColumn && row == CurrentMapRow)
        return;
    SwitchLevel(column, row, newX, newY);
    x = newX;
    y = newY;
    // The old anchor was in the pixels of the level just left; FollowLadder would throw the hero
    // far off if it were kept.
    ladderAnchorX = newX;
    ladderAnchorY = newY;
    if (onLift && lift) {
        liftOffsetX = static_cast<int>(lift->x - static_cast<float>(WorldX()));
        liftOffsetY = static_cast<int>(lift->y - static_cast<float>(WorldY()));
    }
}

// A creature with tracksTarget needs only a free line between the two body middles, whichever way
// it faces. Others need the target to touch a view box: a body-high strip one level wide to the
// left or right, or an area below for direction 3. Other directions see nothing.
bool Creature::CanSee(const Creature* other) {
    if (!other)
        return false;
    // The clamps matter at the top edge, where a tall body's middle can lie above the picture and
    // HasLineOfSight would refuse it.
    if (tracksTarget)
        return HasLineOfSight(x, std::max(0, y - height / 2), other->x,
                              std::max(0, other->y - other->height / 2));
    int left = 0, top = y - height, right = 0, bottom = y;
    switch (direction) {
        case 0:
            left = x - kLevelWidth, right = x;
            break;
        case 1:
            left = x, right = x + kLevelWidth;
            break;
        case 3:
            left = x - width, right = x + width, top = y, bottom = y + kLevelHeight;
            break;
        default:
            return false;
    }
    if (!BoxesOverlap(left, top, right, bottom, other->x - other->width / 2,
                      other->y - other->height, other->x + other->width / 2, other->y))
        return false;
    if (!walker)
        return true;
    // A walker needs two free lines to the target's middle, one from its own middle and one from
    // its feet, so a low obstacle also hides the target.
    const int mx = other->x, my = other->y - other->height / 2;
    return HasLineOfSight(x, y - height / 2, mx, my) && HasLineOfSight(x, y, mx, my);
}

// Starts from a default target, the hero for sides other than 0, and lets living rivals from the
// slots replace it. The first slot that qualifies ends the search, so slot order matters. The
// result may be out of sight or null; InAttackRange tests for both.
Creature* Creature::ChooseTarget() {
    if (!pParentLevel)
        return nullptr;
    CreatureSlots& slots = LevelCreatures(*pParentLevel);
    Creature* best = nullptr;
    if (side != 0) {
        if (HeroCreature && HeroCreature->pParentLevel == pParentLevel && HeroCreature->alive)
            best = HeroCreature;
    } else {
        for (const std::unique_ptr<Creature>& c : slots)
            if (c && c->side != 0) {
                best = c.get();
                break;
            }
    }
    const bool bestSeen = best && CanSee(best);
    const bool bestNear = best && Distance(*this, *best) < attackRange;
    for (const std::unique_ptr<Creature>& slot : slots) {
        Creature* rival = slot.get();
        if (!rival || rival == this || !rival->alive || rival->side == side)
            continue;
        Creature* nearest = FindNearestCreature(*pParentLevel, x, y, OtherSide(side));
        if (CanSee(rival)) {
            if (Distance(*this, *rival) < attackRange &&
                (!best || !bestSeen || !bestNear || rival == nearest))
                return rival;
            if (!bestSeen || rival == nearest)
                return rival;
        } else if (best == nearest) {
            return rival;
        }
    }
    return best;
}

bool Creature::InAttackRange(const Creature* target) {
    return target && CanSee(target) && Distance(*this, *target) < attackRange;
}

// 1 is right and 0 is left, also when both stand at the same x. 4 stands for no target and is a
// direction that TurnAround does not flip.
int Creature::DirectionTo(const Creature* other) const {
    if (!other)
        return 4;
    return x < other->x ? 1 : 0;
}

// A call within 500 ms of the last turn does nothing, and the caller is not told. With the timer
// bypassed the turn time is left alone, so the landing test does not delay the next real turn.
void Creature::TurnAround() {
    if (!TurnTimerBypassed) {
        // The first turn is always allowed, whatever the clock shows.
        if (hasTurned && !TimePassed(now, lastTurnTime + kTurnIntervalMs))
            return;
        lastTurnTime = now;
        hasTurned = true;
    }
    if (direction == 0)
        direction = 1;
    else if (direction == 1)
        direction = 0;
}

// Six steps at most: a belt without a weapon leaves the slot as it is.
void Creature::NextWeapon() {
    for (int i = 1; i <= kBeltSlots; ++i) {
        // Wraps around the belt and comes to the current slot last: from slot 4 the order is 5, 0,
        // 1, 2, 3, 4.
        const int s = (weapons.currentSlot + i) % kBeltSlots;
        const BeltSlot& slot = weapons.slots[static_cast<std::size_t>(s)];
        if (slot.level != 0 && !slot.isItem) {
            weapons.currentSlot = s;
            return;
        }
    }
}

// Asking also records: when no remembered position is near, the current one goes into the free
// records. A call at (100,95) followed within 3 seconds by one at (104,95) therefore answers true,
// since 104 lies in 92 to 107. Call it once per decision. A non-zero mode answers true without
// touching the records.
bool Creature::IsStuck() {
    if (mode)
        return true;
    for (VisitedRecord& v : visited)
        if (v.used && TimePassed(now, v.time + kVisitLifetimeMs))
            v.used = 0;
    for (const VisitedRecord& v : visited)
        if (v.used && v.x - 8 <= x && x < v.x + 8 && v.y - 8 <= y && y < v.y + 8)
            return true;
    for (VisitedRecord& v : visited)
        if (!v.used)
            v = {1, now, x, y};
    return false;
}

bool Creature::SameTypeHunting() {
    // The belt pin keeps a group from hunting together.
    if (ItemPinActive || !pParentLevel)
        return false;
    // The creature itself is not left out, so it counts when its own alertState is 2.
    for (const std::unique_ptr<Creature>& c : LevelCreatures(*pParentLevel))
        if (c && c->type == type && c->alive && c->alertState == 2)
            return true;
    return false;
}

void Creature::AlertGroup() {
    // The belt pin keeps a group from being alerted.
    if (ItemPinActive || !pParentLevel)
        return;
    for (const std::unique_ptr<Creature>& c : LevelCreatures(*pParentLevel)) {
        // Members that are already alert are skipped, so their state and destination are not
        // reset.
        if (!c || c.get() == this || c->type != type || !c->alive || c->alertState > 0)
            continue;
        // Must be set before PickDestination, which chooses its way of drawing by alertState.
        c->alertState = 1;
        c->speed = alertSpeed;
        c->PickDestination();
    }
}

// Draws a new destination by alertState: 0 wanders, 1 and 2 go by the target, and other values
// change nothing. The position at the time of the pick is kept in pickX and pickY, and the next
// wandering draw must differ from it in both coordinates.
void Creature::PickDestination() {
    const int keptX = destX, keptY = destY;
    auto freeCell = [this](int px, int py) {
        const LevelCell cell = ProbeCell(Row(py), Col(px));
        return !cell.water && !(cell.flags & kCellSolid);
    };
    auto randomPoint = [this]() {
        // Gives x from 50 to 749 and y from 50 to 493, which keeps destinations off the picture's
        // edges.
        destX = 50 + Rand() % 700;
        destY = 50 + Rand() % 444;
    };
    if (alertState == 0) {
        int tries = 0;
        for (;;) {
            randomPoint();
            if (freeCell(destX, destY) && destX != pickX && destY != pickY)
                break;
            if (++tries >= kDestinationTries) {
                LogPrint("TryCount overload 3\n");
                break;
            }
        }
    } else if (alertState == 1 || alertState == 2) {
        const Creature* target = ChooseTarget();
        bool drawFree = true;
        if (target && SameTypeHunting()) {
            drawFree = false;
            int tries = 0;
            for (; tries < kDestinationTries - 1; ++tries) {
                // While one of the same type hunts, the point is drawn around the target, from 100
                // pixels before it to 99 past it, then clamped. A target at x 80 gives -20 to 179,
                // which becomes 50 to 179.
                destX = std::clamp(target->x - 100 + Rand() % 200, 50, 750);
                destY = std::clamp(target->y - target->height / 2 - 100 + Rand() % 200, 50, 494);
                if (destX != x && destY != y && freeCell(destX, destY))
                    break;
            }
            if (tries == kDestinationTries - 1) {
                LogPrint("TryCount overload 1\n");
                destY = height;
            }
        } else if (target) {
            int tries = 0;
            for (; tries < kDestinationTries - 1; ++tries) {
                randomPoint();
                if (!freeCell(destX, destY))
                    continue;
                if (!perches)
                    break;
                // A creature that perches is sent to hang under a ceiling. From destY 200 with
                // solid row 5 above, the search goes up to 88, then down to 96, the first open
                // pixel. A height of 30 puts the feet at 126. A column without a ceiling costs one
                // try.
                int py = destY;
                while (py >= 0 && !(ProbeCell(Row(py), Col(destX)).flags & kCellSolid)) py -= 16;
                if (py < 0)
                    continue;
                while (py < kLevelHeight && (ProbeCell(Row(py), Col(destX)).flags & kCellSolid))
                    ++py;
                if (py >= kLevelHeight)
                    continue;
                destY = py + height;
                break;
            }
            if (tries == kDestinationTries - 1)
                LogPrint("TryCount overload 2\n");
            else
                drawFree = false;
        }
        // Without a target, or after the tries ran out: a free random point. The draw is
        // bounded so that a level without a free cell cannot hang the game; when it finds
        // none, the destination held before stays.
        if (drawFree) {
            bool found = false;
            for (int tries = 0; tries < kDestinationTries && !found; ++tries) {
                randomPoint();
                found = freeCell(destX, destY);
            }
            if (!found) {
                destX = keptX;
                destY = keptY;
                LogPrint("No free destination: (%d,%d) kept\n", destX, destY);
            }
        }
    } else {
        return;
    }
    // Other creatures keep their direction here; a walker turns to its destination at once,
    // without the turn timer.
    if (walker)
        direction = destX >= x ? 1 : 0;
    pickX = x;
    pickY = y;
}

void Creature::Hurt(float damage) {
    // Ignoring the dead makes Die run once per death, so the score is not added twice when several
    // hazards or hits land in one frame.
    if (invulnerable || !alive)
        return;
    hp -= damage;
    // The blow that kills does not alert the group; only a survivor does.
    if (hp <= 0)
        Die();
    else if (groupAlert)
        AlertGroup();
}

void Creature::Die() {
    state = StateDead;
    respawnTime = now + kRespawnDelayMs;
    striking = 0;
    alive = 0;
    if (pParentLevel && pParentLevel == CurrentLevel)
        SpawnExplosionParticle(x, y, 255, 255);
    // Half the full hit points, cut to a whole number: 25 gives 12. Summoned creatures give
    // nothing, nor do deaths while a save is being loaded.
    const int reward = static_cast<int>(maxHp * 0.5f);
    if (!summoned && !GameState.loadingSave) {
        GameState.score += reward;
        SpawnFloatingNumber(x, y, reward);
    }
    // Marks the object for ThinkLevelCreatures to free. It cannot be deleted here, because Die may
    // be running inside this creature's own Think.
    if (summoned)
        type = -1;
}

void Creature::Think(AnimationSet& set) {
    // 1.
    ThinkingCreature = this;
    // Integer arithmetic: normally the steps are 5 and 8 pixels, and with slowed at 1 they are 5 -
    // 2 = 3 and 8 - 4 = 4. They are computed before the timer is tested, so the frame in which the
    // slowdown ends is still slow.
    const int fallStep = 5 - slowed * 250 / 100;
    const int gravityStep = 8 - slowed * 400 / 100;
    if (slowed && TimePassed(now, slowedUntil))
        slowed = 0;
    // 2.
    Lift* liftFound = FindLiftUnder();
    // 3. Hazards add up over the columns; each column's running total hurts.
    if (!hazardImmune) {
        const int c0 = std::max(0, Col(x - width / 2));
        const int c1 = std::min(kGridColumns - 1, Col(x + width / 2));
        const int r0 = std::max(0, Row(y - height));
        const int r1 = std::min(kGridRows - 1, Row(y));
        // The total is not reset between columns. Columns with hazards 2 and 3 hurt by 0.2 and
        // then 0.5, 0.7 together. The last column and the feet's row are outside the loops.
        int total = 0;
        for (int c = c0; c < c1; ++c) {
            for (int r = r0; r < r1; ++r) total += ProbeCell(r, c).hazard;
            if (total != 0)
                Hurt(static_cast<float>(total) * 0.1f);
        }
    }
    // 4.
    switch (state) {
        case StateOnGround:
            if (walker) {
                // The snap comes first so that a walker entering a step is raised onto it before
                // the ground test. On a lift the height comes from the lift instead, and losing
                // that lift starts a fall.
                if (!onLift)
                    SnapToGround();
                if ((!IsOnGround(0) && !onLift) || (onLift && !liftFound)) {
                    state = StateFalling;
                    onLift = 0;
                }
            }
            break;
        case StateFalling:
            // The feet may sink a few pixels into the ground before the snap: from 93 a step of 5
            // gives 98, and SnapToGround puts them back to 95, well inside its limit of 10.
            y += fallStep;
            if (IsOnGround(0)) {
                if (SnapToGround())
                    state = StateOnGround;
                // Looks for a wall on both sides by turning twice, which restores the direction.
                // With the timer on, the second turn would be refused and the creature left facing
                // the wrong way. A hero with walls on both sides keeps falling, so it does not
                // come to rest in a narrow shaft.
                TurnTimerBypassed = true;
                const bool wallOneWay = WallAhead();
                TurnAround();
                const bool wallOtherWay = WallAhead();
                TurnAround();
                TurnTimerBypassed = false;
                if (IsHeroType() && wallOneWay && wallOtherWay)
                    state = StateFalling;
            }
            // Comes after the ground test, so a lift under the feet overrides its result.
            if (liftFound && ridesLifts) {
                lift = liftFound;
                StepOntoLift();
                state = StateOnGround;
                onLift = 1;
            }
            break;
        case StateJumping:
            // The rise shrinks as vSpeed runs down. With vSpeed and jumpPower both 64 and a
            // gravity step of 8, the frames rise 8, 7, 6 and so on down to 1, 36 pixels in 8
            // frames. The test prevents a division by zero.
            if (jumpPower != 0)
                y = static_cast<int>(static_cast<float>(y) -
                                     static_cast<float>(gravityStep) * vSpeed / jumpPower);
            vSpeed -= static_cast<float>(gravityStep);
            if (vSpeed <= 0 || CeilingAbove())
                state = StateFalling;
            break;
        case StateGapJump:
            // Exactly 0 marks the way down, which is why a negative vSpeed is set to 0 below;
            // otherwise the creature would never reach the falling branch.
            if (vSpeed != 0) {
                if (jumpPower != 0)
                    y = static_cast<int>(static_cast<float>(y) -
                                         static_cast<float>(gravityStep) * vSpeed / jumpPower);
                vSpeed -= static_cast<float>(gravityStep);
                if (vSpeed < 0)
                    vSpeed = 0;
            } else {
                y += fallStep;
                if (IsOnGround(0)) {
                    SnapToGround();
                    state = StateOnGround;
                }
            }
            break;
        case StateOnLadder:
            FollowLadder();
            if (!FeetOnLadder()) {
                // Clearing the mode lets LadderHere judge the next ladder afresh, and side 4
                // matches neither slope.
                ladderMode = kLadderNone;
                ladderSide = 4;
                state = StateOnGround;
            }
            break;
        default:
            break;
    }
    // 5.
    fallCounter = state == StateFalling ? fallCounter + 5 : 0;
    // 6.
    const bool still = onLift ? (liftOffsetX == prevLiftOffsetX && liftOffsetY == prevLiftOffsetY)
                              : (x == prevX && y == prevY);
    // No movement since the last frame means idle. StateIdle has no case in the switch above, so
    // the next think does not move the body there; the former state is kept in stateBeforeIdle.
    if (still && state != StateDead) {
        if (state != StateIdle)
            stateBeforeIdle = state;
        state = StateIdle;
        if (IsHeroType()) {
            // The hero starts variant 1 or 2 with a 2 in 100 chance per idle frame and drops it
            // when the animation reaches its "BonusEnd" event.
            if (idleVariant) {
                const AnimationEvent* event = set.GetFrameRecord(anim);
                if (event && std::strcmp(event->name, "BonusEnd") == 0)
                    idleVariant = 0;
            } else if (Rand() % 100 < 2) {
                idleVariant = 1 + Rand() % 2;
            }
            idleAnimation = "Stay";
        }
    }
    // 7.
    SwitchLevelAtEdge();
    // 8.
    if (!ownAnimation) {
        char name[24];
        // Animation names count weapons from 1, so slot 0 plays "Stay1", "Go1" or "Strike1". A
        // strike wins over the state, and the idle hero uses a name without a digit.
        const int digit = weapons.currentSlot + 1;
        if (striking)
            std::snprintf(name, sizeof name, "Strike%d", digit);
        else if (state == StateIdle && IsHeroType())
            std::snprintf(name, sizeof name, "%s", idleAnimation);
        else if (state == StateIdle || (state == StateFalling && fallCounter <= 32))
            std::snprintf(name, sizeof name, "Stay%d", digit);
        else if (state == StateFalling)
            std::snprintf(name, sizeof name, "Fall");
        else if (state == StateJumping)
            std::snprintf(name, sizeof name, "Jump");
        else
            std::snprintf(name, sizeof name, "Go%d", digit);
        set.Advance(anim, name);
    }
    // 9.
    prevLiftOffsetX = liftOffsetX;
    prevLiftOffsetY = liftOffsetY;
    prevX = x;
    prevY = y;
    // 10.
    if (x < 0 || x > kLevelWidth || y < 0 || y > kLevelHeight)
        Assertion("x>=0 && x<=SCREEN_SIZE_X && y>=0&& y<= SCREEN_SIZE_Y");
}
