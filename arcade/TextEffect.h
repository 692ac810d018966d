#pragma once
// Text effects: every text on screen is a string whose letters fly in from an edge of the
// screen, rest (possibly wobbling or turning) and fly out again, each letter on its own
// timeline of four phases: 0 waiting, 1 in, 2 idle, 3 out, 4 and more finished. Times are
// clock ticks of 1/1024 s; each frame advances every letter by FrameTicks (FrameLoop.h).
//
// Screen configurations declare texts with TEXT tags (TextEffect::ReadDefinition); the game
// makes others itself (TextEffect::Setup, TextEffect::Start). Letters are drawn with the
// bitmap fonts (Font.h). The characters "{", "}", "[", "]", "<" and ">" show the running
// stage's numbers (TextCounterSource), taken when the letter is first drawn.
//
// One game thread uses all of this; nothing is locked.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "arcade/CursorList.h"
#include "arcade/Font.h"
#include "arcade/MarkupTag.h"
#include "render3d/Matrix.h"

inline constexpr int kTextEffectLength = 2128;  // at most 2127 characters are used

inline constexpr float kScreenEdgeX = 7.6736264f;
inline constexpr float kScreenEdgeY = 5.774741f;

enum TextPhase : std::int32_t {
    TEXT_WAITING = 0,
    TEXT_IN = 1,
    TEXT_IDLE = 2,
    TEXT_OUT = 3,
    TEXT_FINISHED = 4,  // and above
};
enum TextMovement : std::int32_t {
    MOVE_NONE = 0,
    MOVE_X_SIN = 1,
    MOVE_Y_SIN = 2,
    MOVE_SQUARED = 3,
    MOVE_SQUARE_ROOT = 4,
};
enum TextRotation : std::int32_t {
    ROTATE_NONE = 0,
    ROTATE_X = 1,
    ROTATE_Y = 2,
    ROTATE_Z = 3,
};

struct TextLetter {
    std::uint32_t phaseTime = 0;      // ticks spent in the current phase
    std::uint32_t phaseLength = 600;  // length of the current phase (the start time waiting)
    std::uint32_t inTime = 0, idleTime = 0, outTime = 0;
    std::int32_t phase = TEXT_WAITING;
    std::int32_t movement[3] = {};   // per phase in, idle, out
    std::int32_t rotation[3] = {};   // per phase in, idle, out
    _R3D_MATRIX matrix;              // the letter's rotation; identity at first
    float targetX = 0, targetY = 0;  // where the current phase moves the letter to
    float fromX = 0, fromY = 0;      // where it moves it from
    float endX = 0, endY = 0;        // where the out phase takes it
    float startX = 0, startY = 0;    // the first from position (for repeats)
    float restX = 0, restY = 0;      // the first target: the resting place
    char glyph[4] = {};              // the character (a special one becomes its digits)
    Font* font = nullptr;

    TextLetter();

    // Advances by FrameTicks, draws the letter in phases 1 to 3, and moves on to the next
    // phase when the current one is over. The phase after the update.
    int Update();
};

struct TextEffect {
    TextEffect* next = nullptr;
    TextEffect* prev = nullptr;
    std::vector<TextLetter> letters;  // letterCount of them, made by Start
    char text[kTextEffectLength] = {};
    Font* font = nullptr;  // null when the font name was not found
    std::int32_t letterCount = 0;
    std::int32_t repeat = 0;  // 0: once; else the ticks to wait before starting over

    // A TEXT tag already read into tag (position, the text behind it, is not read).
    void ReadDefinition(std::string_view position, const MarkupTag& tag);

    // Start with FindFont(fontName) as the font.
    bool Setup(const char* text, const char* fontName, const char* inEffect, const char* outEffect,
               const char* modifier, std::uint32_t inTime, std::uint32_t outTime,
               std::uint32_t startTime, std::uint32_t idleTime, const char* inMovement,
               const char* idleMovement, const char* outMovement, const char* inRotation,
               const char* idleRotation, const char* outRotation, float x, float y,
               std::int32_t repeat);

    // Lays the letters out centred on (x, y), each from its in-edge position to its resting
    // place and on to its out-edge position. Names of effects, movements and rotations may
    // be null (none). False, with the letters left as constructed, when font is null.
    bool Start(const char* text, Font* font, const char* inEffect, const char* outEffect,
               const char* modifier, std::uint32_t inTime, std::uint32_t outTime,
               std::uint32_t startTime, std::uint32_t idleTime, const char* inMovement,
               const char* idleMovement, const char* outMovement, const char* inRotation,
               const char* idleRotation, const char* outRotation, float x, float y,
               std::int32_t repeat);

    // Once per frame: the number of letters still animating, or 1 when the text has just
    // started over; 0 when it is finished.
    int Update();

    // One letter's rotation or movement of phase 1, 2 or 3 from its keyword (ROTATE_X ..;
    // X_SIN ..); any other keyword, or null, is none. Another phase is ignored.
    static void ParseRotation(const char* name, TextLetter& letter, int phase);
    static void ParseModifier(const char* name, TextLetter& letter, int phase);

    // The position of letter i outside the screen for an edge effect, with the string's
    // layout kept; an effect that is not an edge keeps px, py (shifted into the layout).
    void EdgePosition(const char* effect, float& px, float& py, int i, float textX, float textY);
};

// The texts of the running stage, drawn and updated by the HUD pass.
extern CursorList<TextEffect> TextList;

// True when every letter of every text of TextList is in phase 2 (also for an empty list).
bool AllTextsIdle();

// The running stage's numbers shown by the special characters: the alien count ("{" tens,
// "}" last digit), the kill count ("[", "]") and LevelCounter ("<", ">"). The level stage
// installs its source; without one every number is 0.
enum TextCounter : int {
    COUNTER_ALIENS = 0,
    COUNTER_KILLS = 1,
    COUNTER_LEVEL = 2,
};
using TextCounterFunction = int (*)(TextCounter counter);
extern TextCounterFunction TextCounterSource;
