#include "game/StateReport.h"

#include <cstdio>
#include <cstring>

#include "game/Creature.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/screens/ScreenManager.h"

std::string GameStateReportLine() {
    std::string line = "screen=";
    Screen* screen = CurrentScreen();
    line += screen ? screen->GetName() : "-";
    if (!SessionRunning)
        return line;
    char text[256];
    std::snprintf(text, sizeof text,
                  " sub=%d level=%d,%d lives=%d score=%d keys=%d items=%d secrets=%d"
                  " countdown=%d gameover=%d",
                  static_cast<int>(GameSubState), static_cast<int>(CurrentMapColumn),
                  static_cast<int>(CurrentMapRow), GameState.lives, GameState.score,
                  GameState.keysFound, GameState.itemsFound, GameState.secretItemsFound,
                  GameState.endCountdown, GameState.gameOver);
    line += text;
    // The living monsters of the current level and the first of them.
    if (CurrentLevel) {
        int monsters = 0;
        const Creature* first = nullptr;
        for (const auto& c : CurrentLevel->creatures) {
            if (!c || !c->alive || c->side == 0)
                continue;
            ++monsters;
            if (!first)
                first = c.get();
        }
        std::snprintf(text, sizeof text, " monsters=%d", monsters);
        line += text;
        if (first) {
            std::snprintf(text, sizeof text, " monster=%d,%d,%d", first->x, first->y,
                          static_cast<int>(first->hp));
            line += text;
        }
    }
    // The first lift in use, in world pixels (its centre and top).
    for (const Lift& lift : Lifts) {
        if (!lift.inUse)
            continue;
        std::snprintf(text, sizeof text, " firstlift=%d,%d", static_cast<int>(lift.x),
                      static_cast<int>(lift.y));
        line += text;
        break;
    }
    if (const Creature* hero = HeroCreature) {
        std::snprintf(text, sizeof text, " hero=%d,%d state=%d hp=%d water=%d lift=%d slot=%d",
                      hero->x, hero->y, static_cast<int>(hero->state), static_cast<int>(hero->hp),
                      hero->mode, hero->onLift, hero->weapons.currentSlot);
        line += text;
        line += " belt=";
        for (std::size_t i = 0; i < hero->weapons.slots.size(); ++i) {
            const BeltSlot& slot = hero->weapons.slots[i];
            if (i)
                line += ",";
            line += slot.level != 0 && slot.name[0]
                        ? std::string(slot.name, strnlen(slot.name, sizeof slot.name))
                        : "-";
        }
    }
    return line;
}
