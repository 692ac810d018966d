/*
 * Runs animated text: Start lays a string out into letters that each carry their own path and
 * timing, and the per-frame update then moves, turns and draws them until they have flown out.
 * ReadDefinition and Setup both end in Start, which must run before Update has anything to show.
 * Each letter's update draws first and changes phase afterwards, so a phase's last drawing stands
 * exactly on its target. TextEffect::Update counts the unfinished letters and rewinds them when
 * the text repeats. The frame's tick count, the counter source and the list of texts are shared
 * global state.
 */
#include "arcade/TextEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "arcade/FrameLoop.h"
#include "arcade/Random.h"

CursorList<TextEffect> TextList;
TextCounterFunction TextCounterSource = nullptr;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Null matches nothing, so an effect, movement or rotation name left out falls through to the none
// case. Case must match exactly.
bool Is(const char* value, const char* keyword) {
    return value != nullptr && std::strcmp(value, keyword) == 0;
}

int Counter(TextCounter counter) {
    return TextCounterSource ? TextCounterSource(counter) : 0;
}

// A special character's number, or false for an ordinary character.
bool SpecialValue(char c, int& value) {
    // The first of each pair gives everything above the last digit: 27 aliens give 2 and 7, while
    // 123 give 12 and 3, so the pair still reads correctly.
    switch (c) {
        case '{':
            value = Counter(COUNTER_ALIENS) / 10;
            return true;
        case '}':
            value = Counter(COUNTER_ALIENS) % 10;
            return true;
        case '[':
            value = Counter(COUNTER_KILLS) / 10;
            return true;
        case ']':
            value = Counter(COUNTER_KILLS) % 10;
            return true;
        case '<':
            value = Counter(COUNTER_LEVEL) / 10;
            return true;
        case '>':
            value = Counter(COUNTER_LEVEL) % 10;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The matrix has no initial value of its own, and Update writes it only in phases with a rotation,
// so a letter that never turns is drawn with this identity.
TextLetter::TextLetter() {
    r3d_MatrixIdentity(&matrix);
}

int TextLetter::Update() {
    // A negative tick count becomes 0 here; converted directly to unsigned it would end the phase
    // at once.
    const std::uint32_t ticks = FrameTicks > 0 ? std::uint32_t(FrameTicks) : 0u;
    // Comparing the time left with the ticks, instead of adding first, cannot overflow and keeps
    // phaseTime at or below phaseLength. With 590 of 600 ticks spent, a frame of 25 stops at 600;
    // the other 15 are dropped, not carried into the next phase.
    phaseTime = phaseLength - phaseTime > ticks ? phaseTime + ticks : phaseLength;

    if (phase >= TEXT_IN && phase <= TEXT_OUT) {
        const int p = phase - 1;
        // A phase of length 0 counts as complete, which avoids dividing by zero; its letter is
        // still drawn once, at the target.
        float f = phaseLength == 0 ? 1.0f : float(phaseTime) / float(phaseLength);
        const float turn = (1.0f - f) * kTwoPi;  // one full turn that ends square
        switch (rotation[p]) {
            case ROTATE_X:
                r3d_MatrixIdentity(&matrix);
                r3d_MatrixRotateAxis(&matrix, 1, 0, 0, turn);
                break;
            case ROTATE_Y:
                r3d_MatrixIdentity(&matrix);
                r3d_MatrixRotateAxis(&matrix, 0, 1, 0, turn);
                break;
            case ROTATE_Z:
                r3d_MatrixIdentity(&matrix);
                r3d_MatrixRotateAxis(&matrix, 0, 0, 1, turn);
                break;
            // The matrix is left as it is. A turning phase ends with f at 1 and a turn of 0, so an
            // upright letter is what the next phase inherits.
            default:
                break;
        }
        // Squared only after turn was taken from f, so the movement starts slowly while the
        // rotation stays even: halfway through the time the letter has covered a quarter of the
        // way.
        if (movement[p] == MOVE_SQUARED) {
            f *= f;
        }
        float px = fromX + (targetX - fromX) * f;
        float py = fromY + (targetY - fromY) * f;
        // The swing is 0 at both ends of the phase and reaches 2 units a quarter of the way
        // through, so the letter joins the neighbouring phases without a jump.
        if (movement[p] == MOVE_X_SIN) {
            px += 2.0f * std::sin(kTwoPi * f);
        } else if (movement[p] == MOVE_Y_SIN) {
            py += 2.0f * std::sin(kTwoPi * f);
        }
        int value = 0;
        // The digits overwrite the glyph and are not special themselves, so the counter is read
        // once and the number then stays fixed, through repeats too.
        if (SpecialValue(glyph[0], value)) {
            // Two digits in play; a larger number keeps what fits.
            char digits[16] = {};
            std::snprintf(digits, sizeof digits, "%d", value);
            // Copies three characters and ends the string after them: 1234 would show as 123. The
            // zeroed buffer supplies the terminator for shorter numbers.
            std::memcpy(glyph, digits, sizeof glyph - 1);
            glyph[sizeof glyph - 1] = '\0';
        }
        if (font != nullptr) {
            font->DrawText(glyph, px, py, 1.0f, &matrix);
        }
    }

    // At most one phase is passed per update, however long the frame was. A finished letter keeps
    // coming through here and its phase climbs past 4, which is why callers compare with
    // TEXT_FINISHED by order, not equality.
    if (phaseTime >= phaseLength) {
        ++phase;
        phaseTime = 0;
        switch (phase) {
            case TEXT_IN:
                phaseLength = inTime;
                break;
            case TEXT_IDLE:
                // Start and target become the same point, so an idle letter rests in place and
                // only a sine movement shifts it. The out phase then starts from this point as
                // well.
                fromX = targetX;
                fromY = targetY;
                phaseLength = idleTime;
                break;
            case TEXT_OUT:
                targetX = endX;
                targetY = endY;
                phaseLength = outTime;
                break;
            default:
                break;
        }
    }
    return phase;
}

void TextEffect::ReadDefinition(std::string_view, const MarkupTag& tag) {
    const auto text = [&](const char* key) { return tag.GetAttribute(key); };
    const auto ticks = [&](const char* key) { return std::uint32_t(tag.GetAttributeInt(key)); };
    const char* letters = text("LETTERS");
    Setup(letters ? letters : "", text("FONT"), text("IN_EFFECT"), text("OUT_EFFECT"),
          text("MODIFIER"), ticks("IN_TIME"), ticks("OUT_TIME"), ticks("START_TIME"),
          ticks("IDLE_TIME"), text("IN_MOVEMENT"), text("IDLE_MOVEMENT"), text("OUT_MOVEMENT"),
          text("IN_ROTATION"), text("IDLE_ROTATION"), text("OUT_ROTATION"),
          float(tag.GetAttributeFloat("X")), float(tag.GetAttributeFloat("Y")),
          tag.GetAttributeInt("REPEAT"));
}

bool TextEffect::Setup(const char* chars, const char* fontName, const char* inEffect,
                       const char* outEffect, const char* modifier, std::uint32_t inTime,
                       std::uint32_t outTime, std::uint32_t startTime, std::uint32_t idleTime,
                       const char* inMovement, const char* idleMovement, const char* outMovement,
                       const char* inRotation, const char* idleRotation, const char* outRotation,
                       float x, float y, std::int32_t repeatTicks) {
    return Start(chars, FindFont(fontName), inEffect, outEffect, modifier, inTime, outTime,
                 startTime, idleTime, inMovement, idleMovement, outMovement, inRotation,
                 idleRotation, outRotation, x, y, repeatTicks);
}

bool TextEffect::Start(const char* chars, Font* textFont, const char* inEffect,
                       const char* outEffect, const char* modifier, std::uint32_t inTime,
                       std::uint32_t outTime, std::uint32_t startTime, std::uint32_t idleTime,
                       const char* inMovement, const char* idleMovement, const char* outMovement,
                       const char* inRotation, const char* idleRotation, const char* outRotation,
                       float x, float y, std::int32_t repeatTicks) {
    font = textFont;
    std::snprintf(text, sizeof text, "%s", chars ? chars : "");
    repeat = repeatTicks;
    // The text is cut to 2127 characters, and there is one letter per character kept.
    letterCount = std::int32_t(std::strlen(text));
    // Replaces the letters of any earlier Start with fresh ones, so no old phase, glyph or matrix
    // survives.
    letters.assign(std::size_t(letterCount), TextLetter{});
    if (font == nullptr) {
        return false;  // the letters wait out their 600 ticks and finish, drawing nothing
    }
    const float width = Font::TextWidth(text, font);
    const bool staggered = Is(modifier, "STAGGERED");
    for (int i = 0; i < letterCount; ++i) {
        TextLetter& letter = letters[std::size_t(i)];
        letter.glyph[0] = text[i];
        letter.glyph[1] = '\0';
        letter.font = font;
        // The string begins half its width left of x and each letter adds the width of those
        // before it. With x 0 and width 4, a letter after a prefix of 1.5 lands at -0.5 plus
        // boxRight.
        letter.targetX = x - width / 2 + Font::PrefixWidth(text, font, i) + font->boxRight;
        letter.targetY = y;
        letter.phaseLength = startTime;
        letter.inTime = inTime;
        letter.idleTime = idleTime;
        letter.outTime = outTime;
        // fromX and fromY are still 0 here, so an effect that names no edge brings the letters in
        // from the string's layout around the screen's origin. Each letter makes its own call, so
        // RANDOM can send neighbours to different edges.
        EdgePosition(inEffect, letter.fromX, letter.fromY, i, x, y);
        EdgePosition(outEffect, letter.endX, letter.endY, i, x, y);
        ParseModifier(inMovement, letter, TEXT_IN);
        ParseModifier(idleMovement, letter, TEXT_IDLE);
        ParseModifier(outMovement, letter, TEXT_OUT);
        ParseRotation(inRotation, letter, TEXT_IN);
        ParseRotation(idleRotation, letter, TEXT_IDLE);
        ParseRotation(outRotation, letter, TEXT_OUT);
        // Update overwrites the from and target positions as the phases pass; these copies are
        // what a repeat restores.
        letter.startX = letter.fromX;
        letter.startY = letter.fromY;
        letter.restX = letter.targetX;
        letter.restY = letter.targetY;
        if (staggered) {
            // Spreads the starts over inTime + 100 ticks. With an inTime of 500 and four letters
            // the extra waits are 0, 150, 300 and 450; multiplying before dividing keeps the
            // fractions.
            letter.phaseLength += (inTime + 100) * std::uint32_t(i) / std::uint32_t(letterCount);
        }
    }
    return true;
}

int TextEffect::Update() {
    int animating = 0;
    // Every letter must be visited, even once one is known to be animating, because its update
    // also draws it.
    for (int i = 0; i < letterCount; ++i) {
        if (letters[std::size_t(i)].Update() < TEXT_FINISHED) {
            ++animating;
        }
    }
    // The wait begins only when the last letter has finished, and all letters get the same one, so
    // a staggered text returns together. A text with a repeat never reports 0.
    if (animating == 0 && repeat != 0) {
        for (int i = 0; i < letterCount; ++i) {
            TextLetter& letter = letters[std::size_t(i)];
            letter.fromX = letter.startX;
            letter.fromY = letter.startY;
            letter.targetX = letter.restX;
            letter.targetY = letter.restY;
            letter.phase = TEXT_WAITING;
            letter.phaseTime = 0;
            letter.phaseLength = std::uint32_t(repeat);
        }
        return 1;
    }
    return animating;
}

void TextEffect::ParseRotation(const char* name, TextLetter& letter, int phase) {
    // The phase indexes a three-element array as phase - 1, so anything outside 1 to 3 must stop
    // here.
    if (phase < TEXT_IN || phase > TEXT_OUT) {
        return;
    }
    int value = ROTATE_NONE;
    if (Is(name, "ROTATE_X")) {
        value = ROTATE_X;
    } else if (Is(name, "ROTATE_Y")) {
        value = ROTATE_Y;
    } else if (Is(name, "ROTATE_Z")) {
        value = ROTATE_Z;
    }
    letter.rotation[phase - 1] = value;
}

void TextEffect::ParseModifier(const char* name, TextLetter& letter, int phase) {
    if (phase < TEXT_IN || phase > TEXT_OUT) {
        return;
    }
    // An unknown keyword also stores this, clearing any movement set for the phase before.
    int value = MOVE_NONE;
    if (Is(name, "X_SIN")) {
        value = MOVE_X_SIN;
    } else if (Is(name, "Y_SIN")) {
        value = MOVE_Y_SIN;
    } else if (Is(name, "SQUARED")) {
        value = MOVE_SQUARED;
    } else if (Is(name, "SQUARE_ROOT")) {
        value = MOVE_SQUARE_ROOT;
    }
    letter.movement[phase - 1] = value;
}

void TextEffect::EdgePosition(const char* effect, float& px, float& py, int i, float x, float y) {
    if (font == nullptr) {
        return;
    }
    const float width = Font::TextWidth(text, font);
    const float top = font->boxTop + kScreenEdgeY;
    const float bottom = font->boxBottom - kScreenEdgeY;
    // Half the width is added because the layout shift below takes it off again. At width 4 the
    // string's middle is at about 9.67, so it spans 7.67 to 11.67, just past the edge; left
    // mirrors this.
    const float right = kScreenEdgeX + width / 2;
    const float left = -kScreenEdgeX - width / 2;
    // The eight edges, in the order RANDOM counts them.
    static constexpr const char* kEdges[8] = {
        "TOP", "RIGHT", "LEFT", "BOTTOM", "TOP_LEFT", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_RIGHT"};
    int edge = -1;
    if (Is(effect, "RANDOM")) {
        edge = RuntimeRand() % 8;
    } else {
        for (int e = 0; e < 8; ++e) {
            if (Is(effect, kEdges[e])) {
                edge = e;
            }
        }
    }
    switch (edge) {
        case 0:
            px = x;
            py = top;
            break;
        case 1:
            px = right;
            py = y;
            break;
        case 2:
            px = left;
            py = y;
            break;
        case 3:
            px = x;
            py = bottom;
            break;
        case 4:
            px = left;
            py = top;
            break;
        case 5:
            px = right;
            py = top;
            break;
        case 6:
            px = left;
            py = bottom;
            break;
        case 7:
            px = right;
            py = bottom;
            break;
        default:
            break;
    }
    px = px - width / 2 + Font::PrefixWidth(text, font, i);
    // Scattered letters give up the string's layout, so this replaces the shifted position. One
    // draw picks the pair of edges (51 to 99 means top or bottom), one the place along it from
    // -7.67 to 7.66 or -5.77 to 5.76, and one the side.
    if (Is(effect, "SCRAMBLE")) {
        if (RuntimeRand() % 100 > 50) {
            px = float(RuntimeRand() % 1534 - 767) * 0.01f;
            py = RuntimeRand() % 100 < 51 ? top : bottom;
        } else {
            py = float(RuntimeRand() % 1154 - 577) * 0.01f;
            px = RuntimeRand() % 100 > 50 ? left : right;
        }
    }
}

// Walks the list with its own cursor and leaves that at the head, so a caller in the middle of a
// walk over TextList loses its place. Finished letters count as not idle, while a text without
// letters does not hold the result back.
bool AllTextsIdle() {
    if (!TextList.GoHead()) {
        return true;
    }
    bool idle = true;
    do {
        const TextEffect& t = *TextList.current;
        for (int i = 0; i < t.letterCount && idle; ++i) {
            idle = t.letters[std::size_t(i)].phase == TEXT_IDLE;
        }
    } while (idle && TextList.GoNext());
    TextList.GoHead();
    return idle;
}
