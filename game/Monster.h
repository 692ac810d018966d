#pragma once
// Monsters: every creature that is not the hero. Monster::Think is the generic AI
// (respawning, healing while unwatched, the behaviour toggle, walking with wall, gap and
// ladder decisions, flying, gliding and attacking); each species is a class whose
// constructor sets its behaviour flags and whose own think adds its special behaviour
// before the generic one. Window thread only.
#include "game/Creature.h"

// Species states beyond CreatureState.
enum MonsterState : std::int32_t {
    StateRising = 10,
    StateSinking = 11,
    StateHanging = 12,
    StateEyeRise = 13,
    StateEyeLook = 14,
    StateEyeLookBack = 15,
    StateEyeDown = 16,
    StateBlocking = 18,
};

class Monster : public Creature {
public:
    explicit Monster(int type);
    void Think(AnimationSet& set) override;

protected:
    // The hero when it is in this creature's level and alive, else none.
    Creature* HeroHere() const;
    // Fires the selected weapon whenever the reload allows, at 0 or 180 degrees by facing,
    // while alive in a level.
    void FireWhenReady();
    // Fires the selected weapon at 0 or 180 degrees by facing, whenever the reload allows.
    void FireByFacing();
    void RestoreSpeed();
    // A species think sees "idle after state s" as s.
    void ResumeAfterIdle();
    // Faces the target when it lies to the left or right.
    void FaceTarget(const Creature* target);
    // The wake-up of bats and bees: a target nearer than 200 pixels makes this creature
    // hunt and alerts its kind; a farther one turns hunting into alerted.
    void WakeNearTarget(const Creature* target);
};

#define KR_SPECIES(Name)                        \
    class Name : public Monster {               \
    public:                                     \
        Name();                                 \
        void Think(AnimationSet& set) override; \
    };

KR_SPECIES(Orc)
KR_SPECIES(Pikeman)
KR_SPECIES(Skeleton)
KR_SPECIES(Bat)
KR_SPECIES(Fish)
KR_SPECIES(Archer)
KR_SPECIES(Dendroid)
KR_SPECIES(Zealot)
KR_SPECIES(Snake)
KR_SPECIES(Frog)
KR_SPECIES(WoodArcher)
KR_SPECIES(Bee)
KR_SPECIES(Ghost)
KR_SPECIES(Fly)
KR_SPECIES(Golem)
KR_SPECIES(Golem2)
#undef KR_SPECIES

class Lepr : public Monster {
public:
    Lepr();
    void Think(AnimationSet& set) override;
    bool patrolSet = false;  // the hover bounds are marked on the first think
};

class Spider : public Monster {
public:
    Spider();
    void Think(AnimationSet& set) override;
    std::int32_t webTop = 0;  // the y of the thread's anchor
};

class Gribarus : public Monster {
public:
    Gribarus();
    void Think(AnimationSet& set) override;
    void Die() override;
    std::int32_t animVariant = 0;  // 0..2
    std::int32_t explodeThreshold = 3;

private:
    void BurstOrbitingShots();
    // A summoned creature of the type at (px, py), when the level has room.
    void SummonAt(int px, int py, int summonType);
};

class Helicopter : public Monster {
public:
    Helicopter();
    void Think(AnimationSet& set) override;
    bool CanSee(const Creature* other) override;
};

class Knight : public Monster {
public:
    Knight();
    void Think(AnimationSet& set) override;
    void Hurt(float damage) override;
};

// Registers the builder of each of the 21 species with the creature factory.
void RegisterMonsterCreatures();
