// The weapons a ship carries: the chain built by a catch, its steady state and its swing on
// the rope, a ship without a radius, the atoms with their tilts and steps, and the aliens
// the mace and the atoms kill or spare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArenaFixture.h"

namespace {

using arenatest::ArenaFake;

// Drives a ship's carried weapons tick by tick and checks where they end up and whom they hit.
// CatchChain adds ten links to the ship's children, and Ticks sets FrameTicks and TickIndex before
// each UpdateWreckingBall; the atoms get the same through direct calls to UpdateAtoms. Both
// updates read these globals, so they must be set first. Hits show as flags on the aliens' steps.
constexpr float kLinkRadius = 0.1f;

class CarriedWeapons : public ArenaFake {
protected:
    // A ship of the radius at (0, 0) in the playing plane.
    static PlayerShip& NewShip(float radius) {
        ShipList.AddTail();
        PlayerShip& ship = *ShipList.current;
        *ship.posX = *ship.posY = *ship.posZ = 0.0f;
        ship.radius = radius;
        return ship;
    }
    // Catches a wrecking ball; the links get a radius their unloaded model cannot give.
    static void CatchChain(PlayerShip& ship) {
        ship.powerUps |= PowerUpMask(POWER_UP_WRECKING_BALL);
        ship.ApplyPowerUp(POWER_UP_WRECKING_BALL);
        // Walks all the children, so a second catch sets the first chain's radii once more. Index
        // 9 is the mace, which gets radius 0.
        for (ChainLink* link = ship.children.first; link != nullptr; link = link->next)
            link->radius = link->Index() == 9 ? 0.0f : kLinkRadius;
    }
    // n logic ticks of the chain, frames of 16 ticks; step moves the ship before each.
    static void Ticks(PlayerShip& ship, int n, float step = 0.0f) {
        FrameTicks = 16;
        for (int i = 0; i < n; ++i) {
            *ship.posX += step;
            // Counts 0 to 15 and starts at 0 in each call. Ticks(ship, 16) passes through one
            // whole frame, while repeated calls with n = 1 stay on tick 0.
            TickIndex = i % FrameTicks;
            ship.UpdateWreckingBall();
        }
    }
    static float Distance(const GameObject& a, const GameObject& b) {
        return VectorLength(*a.posX - *b.posX, *a.posY - *b.posY);
    }
    // The last child is the mace of the newest chain; an older one is reached through its links'
    // mace pointer.
    static ChainLink& Mace(PlayerShip& ship) { return *ship.children.last; }
};

TEST_F(CarriedWeapons, AChainIsTenLinksFromTheShipToTheMaceAndASecondCatchAddsTen) {
    const int link = FindModel("link", "link.mdl");
    const int mace = FindModel("mace", "mace.mdl");
    PlayerShip& ship = NewShip(0.5f);
    CatchChain(ship);
    CatchChain(ship);
    ASSERT_EQ(ship.children.count, 20);
    const ChainLink* l = ship.children.first;
    for (int chain = 0; chain < 2; ++chain) {
        const ChainLink* first = l;
        const ChainLink* previous = nullptr;
        for (int i = 0; i < 10; ++i, l = l->next) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->Index(), i);
            EXPECT_EQ(l->model, i == 9 ? mace : link) << i;
            // Links 1 to 8 hang from the link before them, but the mace hangs from the ship
            // itself, as link 0 does. The mace's swing therefore does not depend on the links
            // between.
            const GameObject* anchor =
                i == 0 || i == 9 ? static_cast<const GameObject*>(&ship) : previous;
            EXPECT_EQ(l->anchor, anchor) << chain << " " << i;
            EXPECT_EQ(l->firstLink, first);
            EXPECT_EQ(l->mace, i == 9 ? l : first->mace);
            previous = l;
        }
    }
}

TEST_F(CarriedWeapons, AStillShipHoldsTheMaceFourRadiiBelowWithTheLinksInOrder) {
    PlayerShip& ship = NewShip(0.5f);
    CatchChain(ship);
    // Long enough for the swing to die down. The mace then rests at 4 * 0.5 = 2 below the ship.
    Ticks(ship, 20000);
    const ChainLink& mace = Mace(ship);
    EXPECT_NEAR(*mace.posX, 0.0f, 1e-3f);
    EXPECT_NEAR(*mace.posY, -2.0f, 1e-3f);
    // Starts above the ship, so the first link passes; after that no link may be higher than the
    // one before it.
    float above = 1.0f;
    for (const ChainLink* l = ship.children.first; l != nullptr; l = l->next) {
        EXPECT_NEAR(*l->posX, 0.0f, 5e-3f) << l->Index();
        EXPECT_LE(*l->posY, above) << l->Index();
        EXPECT_GE(*l->posY, -2.0f - 1e-3f) << l->Index();
        above = *l->posY;
    }
    // The order check would also pass if the links stayed bunched at the ship, so this asks that
    // the second one has come down.
    EXPECT_LT(*ship.children.first->next->posY, -0.05f) << "the links hang";
}

TEST_F(CarriedWeapons, TheMaceSwingsBehindAMovingShipOnTheRopesCircle) {
    PlayerShip& ship = NewShip(0.5f);
    CatchChain(ship);
    Ticks(ship, 4000);
    bool behind = false;
    for (int i = 0; i < 3000; ++i) {
        // The ship goes 1500 * 0.004 = 6 units to the right and then the same way back.
        Ticks(ship, 1, i < 1500 ? 0.004f : -0.004f);
        const float d = Distance(Mace(ship), ship);
        ASSERT_LE(d, 2.0f + 1e-4f) << i;
        behind |= i < 1500 && *Mace(ship).posX < *ship.posX - 0.5f;
    }
    EXPECT_TRUE(behind) << "the mace trails a ship moving right";
    EXPECT_NEAR(Distance(Mace(ship), ship), 2.0f, 1e-3f) << "the rope is taut";
}

// The rope is four radii long, so here its length is 0 and the mace sits on the ship, where a
// direction between the two has no length to divide by. The ship moves 500 * 0.003 = 1.5 units, so
// a link left behind would fail the limit of 1.
TEST_F(CarriedWeapons, AShipWithoutARadiusKeepsItsChainAtItsSideWithoutNaN) {
    PlayerShip& ship = NewShip(0.0f);
    CatchChain(ship);
    Ticks(ship, 500, 0.003f);
    for (const ChainLink* l = ship.children.first; l != nullptr; l = l->next) {
        ASSERT_TRUE(std::isfinite(*l->posX) && std::isfinite(*l->posY)) << l->Index();
        EXPECT_LT(Distance(*l, ship), 1.0f) << l->Index();
    }
    EXPECT_NEAR(Distance(Mace(ship), ship), 0.0f, 1e-5f);
}

// A link just below the line to the right of its neighbour points at 360.0 degrees, which
// the tables read as 0.
TEST_F(CarriedWeapons, ALinkAtThreeHundredSixtyDegreesReadsInsideTheTables) {
    PlayerShip& ship = NewShip(0.5f);
    CatchChain(ship);
    // The true angle is a tiny amount below 360, less than the gap between neighbouring floats
    // there, and rounds to 360.0. If it did not, the rest would not reach the case it is meant
    // for.
    ASSERT_EQ(VectorAngleDeg(1.0f, -1e-9f), 360.0f);
    ChainLink& link = *ship.children.first->next;
    ChainLink& following = *link.next;
    *link.posX = 1.0f;
    *link.posY = -1e-9f;
    *following.posX = 0.0f;
    *following.posY = 5e-10f;
    link.speed[0] = 0.0f;
    link.speed[1] = 5.0f * Gravity;  // this tick's fall leaves it where it is
    // Updates this link alone, so its neighbours stay where they were put.
    link.Update();
    EXPECT_TRUE(std::isfinite(*link.posX) && std::isfinite(*link.posY));
    EXPECT_NEAR(*link.posX, kLinkRadius, 1e-3f) << "one radius from each neighbour, between";
}

TEST_F(CarriedWeapons, AtomsComeInThreesWithTheirOwnTilts) {
    const int models[] = {FindModel("atomr", "atomr.mdl"), FindModel("atomg", "atomg.mdl"),
                          FindModel("atomb", "atomb.mdl")};
    PlayerShip& ship = NewShip(0.5f);
    SeedRuntimeRand(99);
    float draws[12];
    // Six atoms take two numbers each. The remainder 0 to 99 becomes -1.0 to 0.98; a remainder of
    // 25, for example, gives -0.5 and so a second tilt of 1 - 0.5 = 0.5. Seeding again with 99
    // makes ApplyPowerUp draw the same row, so an extra draw inside it would shift the values.
    for (float& d : draws) d = float(RuntimeRand() % 100 - 50) * 0.02f;
    SeedRuntimeRand(99);
    ship.ApplyPowerUp(POWER_UP_ATOMS);
    ship.ApplyPowerUp(POWER_UP_ATOMS);
    ASSERT_EQ(ship.atoms.count, 6);
    int i = 0;
    for (const GameObject* atom = ship.atoms.first; atom != nullptr; atom = atom->next, ++i) {
        EXPECT_EQ(atom->model, models[i % 3]);
        EXPECT_EQ(atom->temp2[0], float(i % 3));
        EXPECT_EQ(atom->temp1[0], draws[2 * i]);
        EXPECT_EQ(atom->temp1[1], 1.0f - std::fabs(draws[2 * i]));
        EXPECT_EQ(atom->temp1[2], draws[2 * i + 1]);
        EXPECT_GE(atom->temp1[0], -1.0f);
        EXPECT_LE(atom->temp1[0], 0.98f);
    }
}

TEST_F(CarriedWeapons, AnAtomTurnsOncePerFrameByItsTicksAndStaysInsideTheTable) {
    PlayerShip& ship = NewShip(0.5f);
    *ship.posX = 1.0f;
    ship.ApplyPowerUp(POWER_UP_ATOMS);
    GameObject& atom = *ship.atoms.first;
    atom.temp1[0] = 0.5f;
    atom.temp1[1] = 0.5f;
    atom.temp1[2] = -0.25f;
    struct Row {
        int frameTicks;
        float from, to;
    };
    // The turn is 1.5 degrees times one less than the frame's ticks: 16 * 1.5 = 24 for 17 ticks.
    // For 512 it is 766.5, so 300 becomes 1066.5 and must lose 360 twice to reach 346.5, and 359.5
    // must lose it three times to reach 46.
    const Row rows[] = {{17, 0.0f, 24.0f},
                        {4, 10.0f, 14.5f},
                        {17, 350.0f, 14.0f},
                        {512, 300.0f, 346.5f},
                        {512, 359.5f, 46.0f}};
    for (const Row& row : rows) {
        atom.angle[0] = row.from;
        FrameTicks = row.frameTicks;
        TickIndex = 0;
        ship.UpdateAtoms();
        EXPECT_EQ(atom.angle[0], row.from) << "only the frame's last tick turns it";
        TickIndex = FrameTicks - 1;
        ship.UpdateAtoms();
        EXPECT_NEAR(atom.angle[0], row.to, 1e-3f) << row.frameTicks << " from " << row.from;
        ASSERT_GE(atom.angle[0], 0.0f);
        ASSERT_LT(atom.angle[0], 360.0f);
        const int t = DegreeIndex(atom.angle[0]);
        EXPECT_FLOAT_EQ(*atom.posX, 1.0f + (CosTable[t] - SinTable[t]) * 0.5f);
        EXPECT_FLOAT_EQ(*atom.posY, (SinTable[t] + CosTable[t]) * 0.5f);
        EXPECT_FLOAT_EQ(*atom.posZ, (SinTable[t] + CosTable[t]) * -0.25f);
    }
}

// The same five aliens for the mace and for an atom: only the plain one is killed.
TEST_F(CarriedWeapons, TheMaceAndTheAtomsSpareTheRedBoingAndAliensInvincibleOrGoing) {
    for (const bool withMace : {true, false}) {
        // Both rounds run in one fixture, so the aliens and the ship of the mace's round have to
        // go before the atoms'.
        AlienList.Clear();
        ShipList.Clear();
        PlayerShip& ship = NewShip(0.5f);
        struct Case {
            const char* name;
            AlienStepBit flag;  // on track 1; ALIEN_NULL for none
            bool killed;
        };
        const Case cases[] = {{"red boing", ALIEN_NULL, false},
                              {"guard", ALIEN_INVINCIBLE, false},
                              {"burning", ALIEN_EXPLODING, false},
                              {"leaving", ALIEN_DELETING, false},
                              {"drone", ALIEN_NULL, true}};
        for (const Case& c : cases) {
            Alien& alien = AddAlien(0.0f, -1.0f);
            alien.radius = 5.0f;  // every weapon near the ship touches it
            std::strncpy(alien.name, c.name, sizeof alien.name - 1);
            // A hit marks the current step, here 3, and the one after it, which is why step 4 is
            // read below.
            alien.stepIndex[1] = 3;
            if (c.flag != ALIEN_NULL)
                SetStep(alien, 1, 3, StepFlag(c.flag));
        }
        if (withMace) {
            CatchChain(ship);
            Ticks(ship, 16);
        } else {
            ship.ApplyPowerUp(POWER_UP_ATOMS);
            FrameTicks = 16;
            // The last of the frame's 16 ticks.
            TickIndex = 15;
            ship.UpdateAtoms();
        }
        const Alien* alien = AlienList.first;
        for (const Case& c : cases) {
            ASSERT_NE(alien, nullptr);
            const bool exploding = StepHas(*alien, 1, ALIEN_EXPLODING);
            const bool next = (alien->steps[1][4].flagsLow & StepFlag(ALIEN_DELETING)) != 0;
            // The burning alien has the exploding flag from the start, so that flag alone would
            // count it as killed. The deleting flag on the next step shows a new kill.
            EXPECT_EQ(exploding && next, c.killed) << c.name << (withMace ? " mace" : " atom");
            alien = alien->next;
        }
        // The search for hits leaves the list's current pointer at the first alien.
        EXPECT_EQ(AlienList.current, AlienList.first);
    }
}

TEST_F(CarriedWeapons, OfTwoChainsOnlyTheLastMaceHits) {
    PlayerShip& ship = NewShip(0.5f);
    CatchChain(ship);
    CatchChain(ship);
    Ticks(ship, 8000);
    // The first mace is swung out to the right; the second hangs below.
    ChainLink* firstMace = ship.children.first->mace;
    *firstMace->posX = 2.0f;
    *firstMace->posY = 0.0f;
    firstMace->speed[0] = firstMace->speed[1] = 0.0f;
    // The aliens are added only after the chains have settled, so neither can be hit on the way.
    // This one sits at the rope's full length of 2, where the first mace was put at rest and
    // drifts less than 0.1 in the 16 ticks.
    Alien& right = AddAlien(2.0f, 0.0f);
    right.radius = 0.3f;
    Alien& below = AddAlien(0.0f, -2.0f);
    below.radius = 0.3f;
    Ticks(ship, 16);
    EXPECT_NEAR(Distance(*firstMace, right), 0.0f, 0.1f) << "the first mace is in the alien";
    EXPECT_FALSE(StepHas(right, 1, ALIEN_EXPLODING));
    EXPECT_TRUE(StepHas(below, 1, ALIEN_EXPLODING));
}

}  // namespace
