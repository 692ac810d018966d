// The game logic of one frame of a running game and the player's action queries.
#include "game/GameTick.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "Engine/Input.h"
#include "Engine/Particles.h"
#include "game/Config.h"
#include "game/Creature.h"
#include "game/EpisodeData.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/Hero.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Lighting.h"
#include "game/Panel.h"
#include "game/Projectile.h"
#include "game/SaveGames.h"
#include "game/Teleports.h"
#include "game/screens/CompletedScreen.h"
#include "game/screens/GameScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/ShopScreen.h"

int ShowFps = 0;
CheatRingRecord CheatRing;
std::int32_t ItemPinActive = 0;

namespace {

// DirectInput key codes the tick reads.
constexpr int kKeyEscape = 1;
constexpr int kKeyF = 33;
constexpr int kKeyF6 = 64;
constexpr int kKeyF9 = 67;
constexpr int kKeyF10 = 68;
constexpr int kKeyPause = 197;

// Inside GameActions the plain names mean the functions, so the bodies there pass these aliases of
// the binding enumerators.
constexpr int kLeft = ActionLeft, kRight = ActionRight, kUp = ActionUp, kDown = ActionDown;
constexpr int kJump = ActionJump, kFire = ActionFire, kNext = ActionNext, kMap = ActionMap;

// A word's position is the index ApplyCheat switches on. Words must be lower case, because typed
// characters are lowered before the comparison.
constexpr std::string_view kCheatWords[kCheatWordCount] = {
    "zorbquintex", "plankwurd", "muzzip", "cromfel", "drubbolinxy", "wexolturfin"};

constexpr int kStickThreshold = 5;
constexpr std::uint32_t kWhiteLight = 0xFFFFFF;
constexpr std::uint32_t kWaterLight = 200;  // red 0, green 0, blue 200

// A press-edge action read once per frame: the joystick button seen at the previous read,
// and this frame's answer, which every later query in the frame gets again.
struct EdgeMemory {
    int previous = 0;
    // Tells a fresh memory from one already answered, which the frame number alone could not do
    // while InputFrame is 0.
    bool cached = false;
    std::uint32_t frame = 0;
    int value = 0;
};
EdgeMemory NextEdge;
EdgeMemory MapEdge;

// The gamepad switch picks the table, but the entry's device field still decides between key and
// joystick, so either table may bind a key.
const ActionBinding& Binding(int action) {
    return Settings.Gamepad ? JoystickBindings[action] : Settings.KeyBindings[action];
}

bool KeyIsHeld(int code) {
    return code > 0 && KeyHeld(code);  // code 0 is an unbound action
}
bool KeyWasPressed(int code) {
    // The range test comes first, so a code of 256 or more is never used as an index.
    return code > 0 && code < 256 && KeyPressed[code] != 0;
}

int StickAxis(bool wantX) {
    int x = 0, y = 0;
    GetJoystickAxes(GameJoystick, &x, &y);
    return wantX ? x : y;
}

// On a joystick the four directions read the axes and ignore the bound code; the other actions
// read the bound button. The comparison is strict: an axis at -5 is still centred, -6 means left.
int HeldAction(int action) {
    const ActionBinding& b = Binding(action);
    if (b.device == 0)
        return KeyIsHeld(b.code) ? 1 : 0;
    switch (action) {
        case kLeft:
            return StickAxis(true) < -kStickThreshold;
        case kRight:
            return StickAxis(true) > kStickThreshold;
        case kUp:
            return StickAxis(false) < -kStickThreshold;
        case kDown:
            return StickAxis(false) > kStickThreshold;
        default:
            return GetJoystickButton(GameJoystick, b.code) ? 1 : 0;
    }
}

int EdgeAction(int action, EdgeMemory& memory) {
    // A second read of the button in one frame would find previous already set and lose the press,
    // so later queries get the stored answer. A button held for three frames thus gives 1, 0, 0,
    // however often it is asked for.
    if (memory.cached && memory.frame == InputFrame)
        return memory.value;
    const ActionBinding& b = Binding(action);
    int result = 0;
    if (b.device == 0) {
        result = KeyWasPressed(b.code) ? 1 : 0;
    } else {
        const int down = GetJoystickButton(GameJoystick, b.code) ? 1 : 0;
        result = down && !memory.previous;
        memory.previous = down;
    }
    memory.cached = true;
    memory.frame = InputFrame;
    memory.value = result;
    return result;
}

// A spare life revives the hero on the spot with full health. With the starting value of 1, the
// first death uses that life and the second sets gameOver, whose flag keeps ShowGameOver from
// being called again every frame.
void HandleDeath(Creature& hero) {
    if (hero.hp > 0)
        return;
    if (GameState.lives > 0) {
        --GameState.lives;
        hero.hp = hero.maxHp;
        hero.state = StateOnGround;
        hero.alive = 1;
    } else if (!GameState.gameOver) {
        GameState.gameOver = 1;
        TheGameScreen.ShowGameOver();
    }
}

// 1 when the tick ends here (the shop was opened).
int HandleTeleports(Creature& hero) {
    if (hero.hp == 0 || !TeleportReady())
        return 0;
    Teleport* teleport = FindTeleportAt(CurrentMapColumn, CurrentMapRow, hero.x, hero.y);
    if (!teleport)
        return 0;
    Teleport* destination = TeleportDestination(*teleport);
    bool use = false;
    switch (teleport->activationType) {
        case kTeleportOnDown:
            use = !teleport->disabled && destination && GameActions::ActionDown();
            break;
        case kTeleportAuto:
            use = !teleport->disabled && destination;
            break;
        case kTeleportShop:
            // The shop needs no destination, unlike the other types. Returning 1 ends the tick, so
            // belt items, the end countdown and the quick save keys do not run once the shop is
            // opened.
            if (GameActions::ActionDown() && !teleport->disabled) {
                PlayTeleportSound();
                SwitchToScreen(&TheShopScreen, 0);
                return 1;
            }
            break;
        case kTeleportExit:
            // With mainKeys at 3, two keys leave the exit shut and the third opens it.
            use = GameActions::ActionDown() && destination &&
                  GameState.keysFound >= EpisodeSettings.mainKeys;
            break;
        default:
            break;
    }
    if (use) {
        PlayTeleportSound();
        SwitchLevel(destination->column, destination->row, destination->x + 32,
                    destination->y + 62);
    }
    return 0;
}

void ClearSlot(BeltSlot& slot) {
    slot = BeltSlot{};
}

// The effect flags are cleared and then set again from the items still carried, so an effect ends
// by itself once its item is gone. Nothing else has to switch it off when a slot empties.
void UpdateBelt(Creature& hero) {
    ItemPinActive = 0;
    GameState.ring2Worn = 0;
    hero.invulnerable = 0;
    Ring5Active = 0;
    if (hero.state == StateDead) {
        hero.maxHp = 100;
        hero.hp = std::min(hero.hp, hero.maxHp);
        return;
    }
    hero.hazardImmune = 0;
    bool ring4 = false;
    WeaponBelt& belt = hero.weapons;
    for (BeltSlot& slot : belt.slots) {
        if (!slot.isItem || slot.level == 0)
            continue;
        // For an item, ammo is its remaining life in frames: 600 lasts 600 ticks. An item reaching
        // 0 here still has its effect this frame and is removed by the loop below.
        --slot.ammo;
        // The length is bounded because a name may fill its array without a terminator.
        const std::string_view name(slot.name, strnlen(slot.name, sizeof slot.name));
        if (name == "ItemBowl") {
            // Healing costs one extra unit on top of the frame count: a hurt hero gains 1 hp in 64
            // frames while the bowl loses 65.
            if (GameFrameCounter % 64 == 0 && hero.hp < hero.maxHp) {
                hero.hp += 1;
                if (--slot.ammo <= 0)
                    ClearSlot(slot);
            }
        } else if (name == "ItemPin") {
            ItemPinActive = 1;
        } else if (name == "Ring3") {
            hero.hazardImmune = 1;
        } else if (name == "Ring2") {
            GameState.ring2Worn = 1;
        } else if (name == "Ring1") {
            hero.invulnerable = 1;
        } else if (name == "Ring4") {
            ring4 = true;
        } else if (name == "Ring5") {
            Ring5Active = 1;
        }
    }
    // Removes what is used up, weapons as well as items. A selected weapon that runs out hands the
    // selection back to slot 0; isItem has to be read before the slot is cleared.
    for (int i = 0; i < kBeltSlots; ++i) {
        BeltSlot& slot = belt.slots[static_cast<std::size_t>(i)];
        if (slot.level == 0 || slot.ammo > 0)
            continue;
        if (belt.currentSlot == i && !slot.isItem)
            belt.currentSlot = 0;
        ClearSlot(slot);
    }
    if (ring4) {
        hero.maxHp = 200;
    } else {
        hero.maxHp = 100;
        // When Ring4 runs out, the limit drops from 200 to 100 and surplus health goes with it:
        // 150 hp becomes 100.
        hero.hp = std::min(hero.hp, hero.maxHp);
    }
}

// 1 when the session ended this frame.
int UpdateEndCountdown(const Creature& hero) {
    // The countdown starts once the exit level has no creature left that this search finds.
    // Clearing exitLevel makes that happen once; otherwise the countdown would be set back to 600
    // every frame.
    if (hero.state != StateDead && CurrentLevel && CurrentLevel->exitLevel == 1 &&
        !CurrentLevel->FindNearestCreature(0, 0, 1)) {
        CurrentLevel->exitLevel = 0;
        GameState.endCountdown = kEndCountdownFrames;
    }
    // 0 means no countdown is running. Without this test the decrement below would give -1 and end
    // the session at once.
    if (GameState.endCountdown == 0)
        return 0;
    if (--GameState.endCountdown > 0)
        return 0;
    EndSession(1);
    SwitchToScreen(&TheCompletedScreen, 0);
    return 1;
}

bool CellHoldsWater(const Creature& hero) {
    if (!CurrentLevel)
        return false;
    // Cells are 16 pixels wide, so x = 100 is column 6. Clamping makes a hero outside the grid
    // read the nearest edge cell.
    const int column = std::clamp(hero.x / 16, 0, kGridColumns - 1);
    const int row = std::clamp(hero.y / 16, 0, kGridRows - 1);
    return CurrentLevel->GetCell(row, column).water != 0;
}

}  // namespace

namespace GameActions {
int ActionLeft() {
    return HeldAction(kLeft);
}
int ActionRight() {
    return HeldAction(kRight);
}
int ActionUp() {
    return HeldAction(kUp);
}
int ActionDown() {
    return HeldAction(kDown);
}
int ActionJump() {
    return HeldAction(kJump);
}
int ActionFire() {
    return HeldAction(kFire);
}
int ActionNext() {
    return EdgeAction(kNext, NextEdge);
}
int ActionMap() {
    return EdgeAction(kMap, MapEdge);
}
}  // namespace GameActions

// The sub-state stops the world from the next tick on, and overlayMenuOpen holds it there:
// GameTick leaves the menu when it finds the flag at 0.
void OpenExitMenu() {
    GameSubState = SubStateExitMenu;
    GameState.overlayMenuOpen = 1;
    TheGameScreen.ShowExitMenu(1);
}

void OpenSaveLoadList(int mode) {
    // The exit menu is taken down first, so that its panel does not stay up beside the list.
    if (GameSubState == SubStateExitMenu) {
        GameSubState = SubStatePlaying;
        GameState.overlayMenuOpen = 0;
        TheGameScreen.ShowExitMenu(0);
    }
    GameSubState = SubStateSaveLoadList;
    GameState.overlayMenuOpen = 1;
    TheGameScreen.ShowSaveLoadList(1, mode);
}

// GameTick calls this every frame while the list is open; it does nothing until overlayMenuOpen
// has dropped to 0.
void CloseSaveLoadList() {
    if (GameState.overlayMenuOpen)
        return;
    GameSubState = SubStatePlaying;
    TheGameScreen.ShowSaveLoadList(0, TheGameScreen.saveLoadMode);
}

void OpenMapView() {
    GameSubState = SubStateMapView;
    TheGameScreen.ShowMapPanel(1);
}

void ShowLevelMessage(LevelMessage* message) {
    GameSubState = SubStateLevelMessage;
    if (!message)
        return;
    TheGameScreen.LoadMessage(message->text ? message->text->c_str() : "");
    message->Deactivate();
}

void MessageStateInput() {
    const ActionBinding& fire = Binding(kFire);
    const bool fireHeld =
        fire.device == 0 ? KeyIsHeld(fire.code) : GetJoystickButton(GameJoystick, fire.code) != 0;
    if (!fireHeld && !KeyIsHeld(kKeyEscape))
        return;
    GameSubState = SubStatePlaying;
    TheGameScreen.LoadMessage(nullptr);
    // Drops the recorded presses, so the Escape that dismissed the message does not also open the
    // exit menu.
    ClearPressedKeys();
}

void GameTick() {
    // Each overlay state returns from here, so the world, the timed belt items and
    // GameFrameCounter all stand still while a panel is open.
    switch (GameSubState) {
        case SubStateMapView:
            if (GameActions::ActionMap()) {
                GameSubState = SubStatePlaying;
                TheGameScreen.ShowMapPanel(0);
            }
            return;
        case SubStateLevelMessage:
            MessageStateInput();
            return;
        case SubStateExitMenu:
            if (GameState.overlayMenuOpen == 0) {
                GameSubState = SubStatePlaying;
                TheGameScreen.ShowExitMenu(0);
            }
            return;
        case SubStateSaveLoadList:
            CloseSaveLoadList();
            return;
        default:
            break;
    }

    // Opening the menu does not end this tick: the world still advances one frame, and the
    // sub-state takes hold at the next one.
    if (KeyWasPressed(kKeyEscape) || KeyWasPressed(kKeyF10) || KeyWasPressed(kKeyPause)) {
        ClearPressedKeys();
        OpenExitMenu();
    }
    // After the game is over the world keeps running until fire is held, which ends the session as
    // not completed and passes the score on.
    if (GameActions::ActionFire() && GameState.gameOver) {
        EndSession(0);
        SwitchToScreen(&TheScoreScreen, GameState.score);
        return;
    }
    ++GameFrameCounter;

    MoveLifts();
    TickCachedLevels();
    PickUpItems();
    UpdateProjectiles();
    UpdateParticles(GameFrameCounter);
    TickAmbientSounds();

    Creature* hero = HeroCreature;
    // Light, death, teleports and belt all work on the hero, so without one the tick stops after
    // the world update.
    if (!hero)
        return;
    if (LevelMessage* message = FindMessageAt(*hero)) {
        ShowLevelMessage(message);
        return;
    }
    AddDynamicLight(hero->x, hero->y - 40, 100, CellHoldsWater(*hero) ? kWaterLight : kWhiteLight,
                    1);
    // Death comes before teleports and belt, so a hero revived by a spare life already takes part
    // in both this frame.
    HandleDeath(*hero);
    if (GameActions::ActionMap()) {
        OpenMapView();
        return;
    }
    if (KeyWasPressed(kKeyF))
        ShowFps = !ShowFps;
    if (HandleTeleports(*hero))
        return;
    UpdateBelt(*hero);
    if (UpdateEndCountdown(*hero))
        return;
    // Checked after the end countdown, whose early return keeps a session that has just ended from
    // being saved. Both keys pass 0, so F9 loads what F6 saved.
    if (KeyWasPressed(kKeyF6))
        SaveGame(0);
    if (KeyWasPressed(kKeyF9))
        LoadGame(0);
}

void CheatInput(int character) {
    CheatRing.characters[CheatRing.position] = static_cast<char>(character);
    CheatRing.position = (CheatRing.position + 1) % kCheatRingSize;
    for (int index = 0; index < kCheatWordCount; ++index) {
        const std::string_view word = kCheatWords[index];
        bool match = true;
        int at = CheatRing.position;
        // Compares backwards from the newest character, so a word matches as soon as its last
        // letter is typed. Adding the ring size keeps the index from going negative: with position
        // 2, a six-letter word reads 1, 0, 255, 254, 253, 252.
        for (std::size_t i = word.size(); i-- > 0;) {
            at = (at + kCheatRingSize - 1) % kCheatRingSize;
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            const auto typed = static_cast<unsigned char>(CheatRing.characters[at]);
            if (std::tolower(typed) != word[i]) {
                match = false;
                break;
            }
        }
        if (match) {
            ++GameState.cheaterCount;
            ApplyCheat(index);
            return;
        }
    }
}

void ApplyCheat(int index) {
    switch (index) {
        case 0:
            // Meets the key test of the exit teleport exactly.
            GameState.keysFound = EpisodeSettings.mainKeys;
            break;
        case 1:
            GameState.score += 10000;
            break;
        case 2:
            // Only shortens the wait: UpdateEndCountdown counts these 60 frames down and ends the
            // session as completed.
            GameState.endCountdown = kCheatEndCountdownFrames;
            break;
        case 3:
            GameState.hasMap = 1;
            break;
        case 4:
            GameState.hasCompass = 1;
            break;
        case 5:
            GameState.hasPendant = 1;
            break;
        default:
            break;
    }
}

// Emptying the memories drops an answer cached in the same input frame. It also forgets a held
// joystick button, so one still down when the session starts counts as a new press.
void ResetGameTick() {
    NextEdge = EdgeMemory{};
    MapEdge = EdgeMemory{};
    CheatRing = CheatRingRecord{};
    ShowFps = 0;
}
