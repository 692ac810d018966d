/*
 * Builds a one-line snapshot of the game by appending to one string in stages: the screen name,
 * then while a session runs the counters, and then the hero and belt if a hero exists.
 */
#include "game/StateReport.h"

#include <cstdio>
#include <cstring>

#include "game/Creature.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/screens/ScreenManager.h"

std::string GameStateReportLine() {
    std::string line = "screen=";
    Screen* screen = CurrentScreen();
    line += screen ? screen->GetName() : "-";
    // Without a session the line ends after the screen, so a reader must accept a line with no
    // counters.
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
            // An empty slot still prints "-", which keeps positions fixed: three slots with just
            // the middle one filled give "-,name,-". strnlen bounds the read should a name fill
            // its array without a terminating zero.
            line += slot.level != 0 && slot.name[0]
                        ? std::string(slot.name, strnlen(slot.name, sizeof slot.name))
                        : "-";
        }
    }
    return line;
}
