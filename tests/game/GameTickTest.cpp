// One frame of a running game: sub-state changes, the hero's death and lives, the end
// countdown, a teleport and the cheat words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Input.h"
#include "game/Config.h"
#include "game/CreatureTypes.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Hero.h"
#include "game/Level.h"
#include "game/ScreenTestFixture.h"
#include "game/Teleports.h"
#include "game/screens/CompletedScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/ShopScreen.h"
#include "platform/Clock.h"

namespace {

constexpr int kHeroX = 200, kHeroY = 300;

// Each test runs on the global state of the game, so SetUp puts every global it relies on back to
// a known value and TearDown releases what it built. The tests then write straight into the key
// tables or the game state, call GameTick once for each frame, and read the same globals back.
class GameTickTest : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    Level* level = nullptr;
    Creature* hero = nullptr;

    void SetUp() override {
        DataSources.Clear();
        platform::EnableVirtualTime(100000);
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        GameState = GameStateRecord{};
        // The one spare life matters: the death test spends it in its first frame, and the tests
        // that need game over at once set lives to 0 themselves.
        GameState.lives = 1;
        EpisodeSettings = EpisodeSettingsRecord{};
        GameSubState = SubStatePlaying;
        SessionRunning = true;
        GameFrameCounter = 0;
        ResetGameTick();
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(KeyPressed, 0, sizeof KeyPressed);
        Teleports.fill(Teleport{});
        LastTeleportTime = 0;
        TeleportUsed = false;
        // The level, the current map position and the position passed to CreateCreature must all
        // name column 3, row 4; otherwise the hero would stand in a level that is not the one
        // being played.
        level = GetOrLoadLevel(3, 4);
        CurrentLevel = level;
        CurrentMapColumn = 3;
        CurrentMapRow = 4;
        // A floor under the hero, so that it stands still while the world moves.
        ElementInstance& floor = level->elements[0];
        // The floor's top edge is the hero's own y, 300, and it spans x 0 to 800, so the hero at x
        // 200 has ground below it on both sides.
        floor.x = 0;
        floor.y = kHeroY;
        floor.width = 800;
        floor.height = 16;
        floor.flags = kInstanceInUse | kInstanceSolid;
        // The grid is built after the floor's fields are set, because a grid built earlier would
        // know nothing of this floor.
        level->BuildCollisionGrid();
        CreatureAnimations[1].frameWidth = 32;
        CreatureAnimations[1].frameHeight = 40;
        hero = CreateCreature(3, 4, kHeroX, kHeroY, 1, 1);
        ASSERT_NE(hero, nullptr);
        hero->hp = hero->maxHp = 100;
        hero->state = StateOnGround;
    }
    // This also runs when an ASSERT in SetUp fails, so every step here has to cope with a setup
    // that stopped half way.
    void TearDown() override {
        FreeAllLevels();
        CreatureAnimations[1].frameWidth = CreatureAnimations[1].frameHeight = 0;
        Teleports.fill(Teleport{});
        EpisodeSettings = EpisodeSettingsRecord{};
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(KeyPressed, 0, sizeof KeyPressed);
        // The countdown test leaves the completed screen current: release it while the
        // graphics it holds still exist.
        CloseScreens();
        Graphics::Release();
        platform::DisableVirtualTime();
    }
    // The text goes in one character at a time, since the cheat words are recognised from a
    // running stream of keys. No GameTick is needed for a word to take effect.
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) CheatInput(*c);
    }
};

TEST_F(GameTickTest, EscOpensTheExitMenuAndTheTickReturnsToPlayOnceTheMenuLetsGo) {
    KeyPressed[1] = 1;  // Esc
    GameTick();
    EXPECT_EQ(GameSubState, SubStateExitMenu);
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    // The count is taken after the frame that opened the menu, so the comparison covers just the
    // frozen frame.
    const auto frames = GameFrameCounter;
    GameTick();
    EXPECT_EQ(GameSubState, SubStateExitMenu) << "the world is frozen while the menu is open";
    EXPECT_EQ(GameFrameCounter, frames);
    // The test plays the part of the menu here. The tick watches this flag to learn that the menu
    // has let go, and Esc, still set in KeyPressed, does not open the menu again in that same
    // frame.
    GameState.overlayMenuOpen = 0;
    GameTick();
    EXPECT_EQ(GameSubState, SubStatePlaying);

    // The list replaces the exit menu as sub-state, yet clearing the same flag leads straight back
    // to play and not to the menu beneath.
    OpenExitMenu();
    OpenSaveLoadList(1);
    EXPECT_EQ(GameSubState, SubStateSaveLoadList);
    GameTick();
    EXPECT_EQ(GameSubState, SubStateSaveLoadList);
    GameState.overlayMenuOpen = 0;
    GameTick();
    EXPECT_EQ(GameSubState, SubStatePlaying);
}

TEST_F(GameTickTest, TheMapKeyOpensAndClosesTheMapViewAndFireClosesAMessage) {
    KeyPressed[15] = 1;  // the map binding
    GameTick();
    EXPECT_EQ(GameSubState, SubStateMapView);
    // The test leaves KeyPressed[15] set, so this frame sees a second press, and the same key that
    // opened the map closes it.
    GameTick();
    EXPECT_EQ(GameSubState, SubStatePlaying);

    // The map key has to be released first, or it would act again in the frames that test the
    // message.
    KeyPressed[15] = 0;
    LevelMessage message;
    message.Init(kHeroX, kHeroY, "Hello");
    ShowLevelMessage(&message);
    EXPECT_EQ(GameSubState, SubStateLevelMessage);
    EXPECT_EQ(message.active, 0) << "a message shows once";
    GameTick();
    EXPECT_EQ(GameSubState, SubStateLevelMessage);
    // The held state is enough to close a message; no entry in KeyPressed is set. The frame
    // before, without fire, shows that the message does not close by itself.
    KeyState[29] = 0x80;  // fire held
    GameTick();
    EXPECT_EQ(GameSubState, SubStatePlaying);
}

TEST_F(GameTickTest, ADeathSpendsASpareLifeAndWithoutOneSetsGameOverOnce) {
    // With hp at -5, a refill that merely added 100 would end at 95; the expected 100 shows that
    // hp is set to the maximum.
    hero->hp = -5;
    hero->state = StateDead;
    GameTick();
    EXPECT_EQ(GameState.lives, 0);
    EXPECT_EQ(hero->hp, 100);
    EXPECT_EQ(hero->state, StateOnGround);
    EXPECT_EQ(GameState.gameOver, 0);

    // The game-over picture is drawn once: one prerender.
    folder.ClearLog();
    // No spare life is left now. The state stays StateOnGround, so hp 0 alone has to lead to game
    // over.
    hero->hp = 0;
    GameTick();
    // The second frame is there to catch a picture that is drawn again while game over lasts.
    GameTick();
    EXPECT_EQ(GameState.gameOver, 1);
    const std::string& log = folder.log();
    int shown = 0;
    for (auto at = log.find("Prerender FPS"); at != std::string::npos;
         at = log.find("Prerender FPS", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1);
}

TEST_F(GameTickTest, ALevelWithoutMonstersAndItsExitFlagEndsTheSessionAfter600Frames) {
    // The hero is the only creature the test creates, so the level counts as cleared and the flag
    // alone starts the countdown.
    level->exitLevel = 1;
    GameTick();
    // The frame that starts the countdown also takes its first step, from 600 to 599, and uses up
    // the exit flag.
    EXPECT_EQ(GameState.endCountdown, 599);
    EXPECT_EQ(level->exitLevel, 0);
    // 598 more frames bring 599 down to 1, which leaves the last step to a frame of its own.
    for (int i = 0; i < 598; ++i) GameTick();
    EXPECT_EQ(GameState.endCountdown, 1);
    EXPECT_TRUE(SessionRunning);
    // The tick ends with the switch: the quick save key of that frame is not read.
    folder.ClearLog();
    KeyPressed[64] = 1;  // F6
    GameTick();
    EXPECT_EQ(GameState.endCountdown, 0);
    EXPECT_FALSE(SessionRunning) << "the session ends as completed";
    EXPECT_EQ(CurrentScreen(), &TheCompletedScreen);
    EXPECT_EQ(folder.log().find("No game to save"), std::string::npos);
    EXPECT_FALSE(testsupport::FileExists("game0.sav"));
}

TEST_F(GameTickTest, ADeadHeroStartsNoCountdown) {
    level->exitLevel = 1;
    GameState.lives = 0;
    GameState.gameOver = 1;
    hero->hp = 0;
    hero->state = StateDead;
    // The flag is not used up either, so it stays 1 while the countdown stays at 0.
    GameTick();
    EXPECT_EQ(GameState.endCountdown, 0);
    EXPECT_EQ(level->exitLevel, 1);
    // A countdown already running goes on.
    GameState.endCountdown = 10;
    GameTick();
    EXPECT_EQ(GameState.endCountdown, 9);
}

TEST_F(GameTickTest, FireOnGameOverEndsTheSessionAndOpensTheScoreScreenWithTheScore) {
    GameState.lives = 0;
    GameState.score = 4321;
    hero->hp = 0;
    // This frame sets game over; the next one, without fire, must leave the session running.
    GameTick();
    ASSERT_EQ(GameState.gameOver, 1);
    GameTick();
    EXPECT_TRUE(SessionRunning) << "game over lasts until fire";
    // Esc in the same frame still opens the exit menu first.
    KeyState[29] = 0x80;  // fire held
    KeyPressed[1] = 1;    // Esc
    GameTick();
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    EXPECT_FALSE(SessionRunning);
    EXPECT_EQ(CurrentScreen(), &TheScoreScreen);
    EXPECT_EQ(TheScoreScreen.NewScore(), 4321);
}

TEST_F(GameTickTest, KeyCodesOutsideTheTablesAreUnboundActions) {
    // Every entry reads as down and pressed, so a lookup that reached the tables at all would
    // report an action. Code 0 lies inside the tables and still has to count as unbound.
    std::memset(KeyState, 0x80, sizeof KeyState);
    std::memset(KeyPressed, 1, sizeof KeyPressed);
    for (int code : {300, 256, -1, 0}) {
        SCOPED_TRACE(code);
        Settings.KeyBindings[ActionFire] = {0, code};
        Settings.KeyBindings[ActionMap] = {0, code};
        // Answers are kept for a whole input frame, so each code needs a new frame number to be
        // looked up afresh.
        ++InputFrame;
        EXPECT_EQ(GameActions::ActionFire(), 0);
        EXPECT_EQ(GameActions::ActionMap(), 0);
    }
    // SetUp does not reset Settings, so a test that changes them must restore them or later tests
    // would inherit the bindings.
    Settings = GameSettings{};
}

// A press edge is read once per frame: every query of that frame gets the same answer.
TEST_F(GameTickTest, AJoystickPressCountsForTheWholeFrameItHappensIn) {
    Settings.Gamepad = 1;
    JoystickRecord& stick = Joysticks[GameJoystick];
    const int next = JoystickBindings[ActionNext].code;
    const int map = JoystickBindings[ActionMap].code;
    stick.buttons[next] = stick.buttons[map] = 1;
    ++InputFrame;
    EXPECT_EQ(GameActions::ActionNext(), 1);
    EXPECT_EQ(GameActions::ActionNext(), 1) << "a second query in the same frame";
    EXPECT_EQ(ReadPlayerActions().next, true) << "the hero reads the same edge";
    EXPECT_EQ(GameActions::ActionMap(), 1);
    EXPECT_EQ(GameActions::ActionMap(), 1);
    // The buttons are still down, but the edge belonged to the previous frame, so both actions now
    // read 0.
    ++InputFrame;
    EXPECT_EQ(GameActions::ActionNext(), 0) << "held";
    EXPECT_EQ(GameActions::ActionMap(), 0);
    // The release needs an input frame of its own; without it the next press would look like the
    // same hold.
    stick.buttons[next] = stick.buttons[map] = 0;
    ++InputFrame;
    EXPECT_EQ(GameActions::ActionNext(), 0);
    stick.buttons[next] = 1;
    ++InputFrame;
    // This time the hero asks first and the action second, so neither order of queries uses up the
    // edge.
    EXPECT_EQ(ReadPlayerActions().next, true);
    EXPECT_EQ(GameActions::ActionNext(), 1);
    stick.buttons[next] = 0;
    Settings = GameSettings{};
    ResetGameTick();
}

// The source lies over the hero at (168, 260) and stays disabled throughout. With 2 of 3 main keys
// nothing moves; with 3 of 3 the hero lands at (400 + 32, 100 + 62) = (432, 162).
TEST_F(GameTickTest, AnExitTeleportWorksWhileDisabledOnlyOnceTheMainKeysAreFound) {
    Teleport* from = AddTeleport(3, 4, kHeroX - 32, kHeroY - 40, 7);
    Teleport* to = AddTeleport(3, 4, 400, 100, 8);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    from->activationType = kTeleportExit;
    from->disabled = 1;
    from->destination = 8;
    EpisodeSettings.mainKeys = 3;
    GameState.keysFound = 2;
    KeyState[208] = 0x80;  // down held
    GameTick();
    EXPECT_EQ(hero->x, kHeroX);
    GameState.keysFound = 3;
    GameTick();
    EXPECT_EQ(hero->x, 432);
    EXPECT_EQ(hero->y, 162);
}

// The shop branch plays the teleport sound, starts the pause and opens the shop.
TEST_F(GameTickTest, ATeleportWithoutADestinationDoesNothingButTheShopStillOpens) {
    Teleport* t = AddTeleport(3, 4, kHeroX - 32, kHeroY - 40, 7);
    ASSERT_NE(t, nullptr);
    t->disabled = 0;
    KeyState[208] = 0x80;  // down held
    for (int type : {kTeleportOnDown, kTeleportAuto, kTeleportExit, kTeleportShop}) {
        // The only teleport here has number 7, so neither 0 nor 99 finds a destination.
        for (int dest : {0, 99}) {
            SCOPED_TRACE(type * 1000 + dest);
            t->activationType = type;
            t->destination = dest;
            // The shop round sets this flag, and a pause left over from destination 0 would hold
            // back the shop in the round with 99.
            TeleportUsed = false;
            GameTick();
            EXPECT_EQ(hero->x, kHeroX);
            EXPECT_EQ(CurrentMapColumn, 3);
            EXPECT_EQ(TeleportUsed, type == kTeleportShop) << "the sound and the pause";
            EXPECT_EQ(CurrentScreen() == &TheShopScreen, type == kTeleportShop);
            CloseScreens();
        }
    }
    TeleportUsed = false;
}

// 128 frames hold two steps of 64, so hp goes from 90 to 92. The bowl pays one charge per frame
// and one more per healed point: 1000 - 128 - 2 = 870.
TEST_F(GameTickTest, TheBowlHealsEvery64FramesBelowTheMaximumAndRing4RaisesIt) {
    BeltSlot& bowl = hero->weapons.slots[2];
    bowl.isItem = 1;
    bowl.level = 1;
    bowl.ammo = 1000;
    std::strcpy(bowl.name, "ItemBowl");
    hero->hp = 90;
    for (int i = 0; i < 128; ++i) GameTick();
    EXPECT_EQ(hero->hp, 92);
    EXPECT_EQ(bowl.ammo, 1000 - 128 - 2);
    hero->hp = 100;
    for (int i = 0; i < 64; ++i) GameTick();
    EXPECT_EQ(hero->hp, 100) << "no healing at the maximum";

    BeltSlot& ring = hero->weapons.slots[3];
    ring.isItem = 1;
    ring.level = 1;
    ring.ammo = 2;
    std::strcpy(ring.name, "Ring4");
    GameTick();
    EXPECT_EQ(hero->maxHp, 200);
    // 150 fits under the raised maximum of 200 but not under 100, so the cut back to 100 shows
    // once the ring is gone.
    hero->hp = 150;
    GameTick();  // the last charge still counts this frame; then the slot is cleared
    EXPECT_EQ(ring.level, 0);
    EXPECT_EQ(hero->maxHp, 200);
    GameTick();
    EXPECT_EQ(hero->maxHp, 100);
    EXPECT_EQ(hero->hp, 100);
}

TEST_F(GameTickTest, CheatWordsMatchInAnyCaseAndAcrossTheRingsWrap) {
    Type("PLANKWURD");
    EXPECT_EQ(GameState.cheaterCount, 1);
    EXPECT_EQ(GameState.score, 10000);
    for (int i = 0; i < 244; ++i) CheatInput('x');  // the next word straddles the wrap point
    // Nine letters and 244 fillers make 253. The check guards the premise of the test: should the
    // ring's start or size change, the next word might no longer cross the wrap.
    ASSERT_EQ(CheatRing.position, 253);
    Type("cromfel");
    EXPECT_EQ(GameState.cheaterCount, 2);
    EXPECT_EQ(GameState.hasMap, 1);
    // Five of the six letters must do nothing; the p below completes the word and sets the
    // countdown at once.
    Type("muzzi");
    EXPECT_EQ(GameState.cheaterCount, 2);
    CheatInput('p');
    EXPECT_EQ(GameState.endCountdown, 60);
}

}  // namespace
