/*
 * Runs the two screens that follow a finished episode: the statistics page, and the fireworks page
 * shown after the last episode. Each screen paints its fixed picture and texts once onto a work
 * surface in InitSurface, and Run copies that surface to the back buffer every frame before
 * drawing the moving figures over it. Both share the keeper's gesture timing, and both leave
 * through GoToScoreScreen. The fireworks live in two fixed global pools: rockets spawn particles
 * into the particle pool, which is then moved, aged and drawn, and a record is free again when its
 * type or fuse is 0.
 */
#include "game/screens/CompletedScreen.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>

#include "Engine/Graphics/Blending.h"
#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/Random.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/Clock.h"

// Type 0 marks a free record.
FireworkParticle FireworkPool[kFireworkParticles];
// A fuse of 0 marks a free rocket; the launch code tests for exactly 0.
Rocket Rockets[kRockets];
// The counters are not reset on entry, so the gestures carry on in turn from one visit to the
// next.
int CompletedAskCounter = 0;
int EndAskCounter = 0;
// Points at the score screen once the game sets it up.
Screen* ScoreScreenTarget = &TheScoreScreen;
CompletedScreen TheCompletedScreen;
EndScreen TheEndScreen;

namespace {

constexpr int kCompletedIgnoredFrames = 10;
constexpr int kEndIgnoredFrames = 60;
constexpr int kBurstParticles = 200;
constexpr int kLastParticleFrame = 20;
constexpr const char* kQuestions[3] = {"Ask1", "Ask2", "Ask3"};

// Wrap-safe: the time t has passed at now.
bool Passed(std::uint32_t now, std::uint32_t t) {
    // The unsigned difference read as signed survives the clock's wrap: now 5 and t 0xFFFFFFFB
    // differ by 10, so t has passed. Equal times do not count as passed, and the two must lie less
    // than 2^31 ms apart.
    return static_cast<std::int32_t>(now - t) > 0;
}

// Passes the final score as the new screen's integer argument.
void GoToScoreScreen() {
    if (ScoreScreenTarget) {
        SwitchToScreen(ScoreScreenTarget, GameState.score);
        return;
    }
    LogPrint("No score screen, back to the title\n");
    ResetToRootScreen();
}

// A picture loaded for one blit onto target and released at once.
void BlitPicture(Surface* target, const char* path, int x, int y, bool colourKey) {
    // A picture that cannot be loaded is skipped and the target stays as it was, so missing art
    // does not stop the screen.
    Surface* picture = nullptr;
    if (!target || !LoadSurface(path, &picture, 0) || !picture)
        return;
    // Magenta pixels become transparent; the key must be set before the blit that uses it.
    if (colourKey)
        SetSurfaceColorKey(picture, RgbTo16(0xFF00FF));
    target->BltFast(x, y, *picture, nullptr, colourKey);
    ReleaseSurface(picture);
}

// A frame of an animation set on the back buffer with its bottom at baseline.
void DrawFrameOnBaseline(const AnimationSet& set, const AnimationState& state, int x,
                         int baseline) {
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(state, &sheet, &rect);
    // Frames may differ in height, so y is worked out from the bottom: a frame 120 high on
    // baseline 460 is drawn at y 340, and the figure's feet stay in place.
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x, baseline - (rect.bottom - rect.top), *sheet, &rect, true);
}

// When the keeper gestures next: 2 to 5 s from now. Each screen sets it on entry, so the
// wrap-safe comparison never meets a time left over from long ago.
std::uint32_t NextAskTime(std::uint32_t now) {
    return now + 2000 + static_cast<std::uint32_t>(Rand() % 3000);
}

// The keeper's gestures: when his time has come and he shows the first frame of an
// animation, the next of "Ask1" .. "Ask3" starts and the following one is 2 to 5 s away.
void Gesture(AnimationSet& set, AnimationState& state, std::uint32_t now,
             std::uint32_t& nextAskTime, int& counter) {
    // The running animation is stepped every frame, even when no gesture is due. Waiting for frame
    // 0 lets the current animation finish its cycle before the next begins.
    set.Advance(state, nullptr);
    if (!Passed(now, nextAskTime) || state.frame != 0)
        return;
    nextAskTime = NextAskTime(now);
    ++counter;
    // The counter is raised before use, so from 0 the first gesture is "Ask2", then "Ask3", then
    // "Ask1".
    set.Advance(state, kQuestions[counter % 3]);
}

// The shadow is printed first so that the white text lies on top. A text 300 wide starts at x 250.
// The font size must be set beforehand, since the width is measured here.
void PrintCentred(TextFont& font, int y, int shadow, const char16_t* text) {
    const int x = (800 - font.GetTextWidth(u"%s", text)) / 2;
    if (shadow)
        font.PrintfW(x + shadow, y + shadow, 0x000000, u"%s", text);
    font.PrintfW(x, y, 0xFFFFFF, u"%s", text);
}

}  // namespace

// Expands a text-table format with typed values, so a wrong letter in the text cannot misread an
// argument. The value's own type picks the conversion: "%s" with the number 7 prints 7. Surplus
// values are ignored, and a conversion without a value is dropped: "%d/%d" with just 3 gives "3/".
// A null format gives an empty string.
std::u16string FillTextFormat(const char16_t* format, std::span<const StatValue> values) {
    std::u16string out;
    std::size_t next = 0;
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        if (p[1] == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        // Flags and a width of at most two digits, then the conversion letter.
        const char16_t* q = p + 1;
        std::u16string flags;
        while (*q == u'-' || *q == u'0') flags.push_back(*q++);
        for (int digits = 0; digits < 2 && *q >= u'0' && *q <= u'9'; ++digits)
            flags.push_back(*q++);
        if (*q != u'd' && *q != u'u' && *q != u's' && *q != u'S') {
            // Just the percent sign is copied; the loop then copies what follows as ordinary text,
            // so "%5x" comes out unchanged. A percent sign at the very end takes this path too.
            out.push_back(*p);  // not a conversion: copied as it stands
            continue;
        }
        // Leaves p on the conversion letter, which the loop's own step then skips.
        p = q;
        if (next >= values.size())
            continue;
        const StatValue& value = values[next++];
        char16_t piece[128];
        if (const int* number = std::get_if<int>(&value)) {
            // The format is rebuilt from the collected flags and width, so "%02d" with 7 still
            // prints 07.
            const std::u16string conversion = u"%" + flags + u"d";
            FormatW(piece, conversion.c_str(), *number);
        } else {
            const char16_t* text = std::get<const char16_t*>(value);
            const std::u16string conversion = u"%" + flags + u"s";
            FormatW(piece, conversion.c_str(), text ? text : u"");
        }
        out.append(piece);
    }
    return out;
}

int CompletedScreen::OnDisplay(Screen*, int) {
    // Both times are in milliseconds. 7,385,000 ms is 7385 s, shown as 2 hours and 3 minutes; the
    // remaining seconds are dropped.
    playTime = GameState.endTime - GameState.startTime;
    const std::uint32_t seconds = playTime / 1000;
    playHours = static_cast<int>(seconds / 3600);
    playMinutes = static_cast<int>((seconds % 3600) / 60);
    SaveConfig();
    FXPlayMusic("Shop", 1, 1);
    nextAskTime = NextAskTime(platform::TimeMs());
    return 1;
}

int CompletedScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    // Without the score picture the figures still show, on black.
    if (!LoadSurface("Pics\\Score.jpg", &workSurface, 0) || !workSurface)
        DXCreateSurface(800, 600, &workSurface, SurfacePlainCaps);
    char path[96];
    std::snprintf(path, sizeof path, "%s\\image.jpg", GameState.folder);
    BlitPicture(workSurface, path, 475, 275, false);
    // Drawn after the episode picture and 16 pixels up and left of it, so the frame surrounds the
    // picture and its magenta opening lets it show through.
    BlitPicture(workSurface, "Pics\\EpisodeFrame.bmp", 459, 259, true);
    // This copy is taken before any text is printed. DrawStats starts from it, so the figures can
    // be printed again without overlapping the old ones.
    DXCreateSurface(800, 600, &cleanSurface, SurfacePlainCaps);
    if (cleanSurface && workSurface)
        cleanSurface->BltFast(0, 0, *workSurface, nullptr, false);
    character.Load("Creatures\\Vivarus\\", "Creatures\\Vivarus\\CreatureLeft.ini");
    characterAnim = AnimationState{};
    character.Advance(characterAnim, "Stay");
    DrawStats();
    return 1;
}

// The :: prefix selects the global function; without it the name would resolve to this method.
int CompletedScreen::ReleaseSurface() {
    ::ReleaseSurface(workSurface);
    ::ReleaseSurface(cleanSurface);
    character.Reset();
    return 1;
}

void CompletedScreen::DrawStats() {
    if (!workSurface)
        return;
    if (cleanSurface)
        workSurface->BltFast(0, 0, *cleanSurface, nullptr, false);
    SurfaceText text(workSurface, FontTahoma, kWholeScreen);
    if (!text)
        return;
    FontTahoma.SetSize(24);
    auto line = [](int y, const char16_t* key, std::initializer_list<StatValue> values) {
        // The filled text is printed through "%s", so a percent sign inside it, for instance in a
        // display name, is not taken as a conversion.
        const std::u16string filled =
            FillTextFormat(GameTexts.Get(key), std::span(values.begin(), values.size()));
        FontTahoma.PrintfW(100, y, 0xFFFFFF, u"%s", filled.c_str());
    };
    const GameStateRecord& g = GameState;
    line(160, u"Completed1", {});
    line(200, u"Completed2", {StatValue{g.displayName}});
    line(240, u"Completed3", {playHours, playMinutes});
    line(280, u"Completed4", {g.itemsFound, g.itemsTotal});
    // Optional lines push the score line down, so no gap is left: with both it stands at y 400,
    // with neither at 320.
    int y = 280;
    if (g.secretItemsTotal != 0)
        line(y += 40, u"Completed5", {g.secretItemsFound, g.secretItemsTotal});
    if (g.moneyBet != 0 || g.moneyWon != 0)
        line(y += 40, u"Completed6", {g.moneyBet, g.moneyWon});
    line(y + 40, u"Completed7", {g.score});

    FontTahoma.SetSize(20);
    PrintCentred(FontTahoma, 570, 2, GameTexts.Get(u"AnyKey"));
}

int CompletedScreen::Run() {
    const std::uint32_t now = platform::TimeMs();
    // The full background goes first each frame and wipes the keeper's previous frame.
    if (workSurface && BackBuffer)
        BackBuffer->BltFast(0, 0, *workSurface, nullptr, false);
    Gesture(character, characterAnim, now, nextAskTime, CompletedAskCounter);
    DrawFrameOnBaseline(character, characterAnim, 380, 460);

    // FirstKeyPressed gives a value below 256 when a key is down. The wait keeps a key still held
    // from play from closing the page at once.
    const bool anyKey = FramesShown > kCompletedIgnoredFrames && FirstKeyPressed() < 256;
    if (ActionHeld(ActionFire) || anyKey) {
        // With 5 episodes the end screen follows index 4. The count is tested first because with
        // no episodes an index of -1 would match.
        if (EpisodeCount > 0 && GameState.episodeIndex == EpisodeCount - 1)
            SwitchToScreen(&TheEndScreen, 0);
        else
            GoToScoreScreen();
    }
    return 1;
}

// Takes the first free record, or returns null when the pool is full, which callers must check.
// The type must not be 0, or the record would still count as free. Callers replace the starting
// velocity with their own.
FireworkParticle* SpawnFireworkParticle(float x, float y, int type, int frame) {
    for (FireworkParticle& p : FireworkPool) {
        if (p.type != 0)
            continue;
        p = FireworkParticle{static_cast<std::uint16_t>(type),
                             static_cast<std::uint16_t>(frame),
                             x,
                             y,
                             0.0f,
                             -1.0f,
                             150,
                             1};
        return &p;
    }
    return nullptr;
}

int EndScreen::OnDisplay(Screen*, int) {
    FXStopMusic(0);
    FXPlayMusic("Bonus", 1, 1);
    // The pools are global and outlive the screen, so fireworks of an earlier visit are cleared
    // here.
    for (Rocket& r : Rockets) r = Rocket{};
    for (FireworkParticle& p : FireworkPool) p = FireworkParticle{};
    nextAskTime = NextAskTime(platform::TimeMs());
    return 1;
}

int EndScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    if (!LoadSurface(kEndPicture, &workSurface, 0) || !workSurface)
        DXCreateSurface(800, 600, &workSurface, SurfacePlainCaps);
    if (LoadSurface("Particles.pcx", &particleSheet, 0) && particleSheet)
        SetSurfaceColorKey(particleSheet, RgbTo16(0xFF00FF));
    character.Load("Creatures\\Vivarus\\", "Creatures\\Vivarus\\Creature.ini");
    characterAnim = AnimationState{};
    character.Advance(characterAnim, "Stay");
    if (GameState.heroType == 1)
        heroSet.Load("Creatures\\Dwarf1\\", "Creatures\\Dwarf1\\Creature.ini");
    else
        heroSet.Load("Creatures\\Dwarf2\\", "Creatures\\Dwarf2\\Creature.ini");
    heroAnim = AnimationState{};
    heroSet.Advance(heroAnim, "STAY");
    heroAnim.direction = 0;
    // The texts go onto the work surface once, so it must exist by now and Run need not print them
    // again.
    DrawTexts();
    return 1;
}

int EndScreen::ReleaseSurface() {
    ::ReleaseSurface(workSurface);
    ::ReleaseSurface(particleSheet);
    character.Reset();
    heroSet.Reset();
    return 1;
}

void EndScreen::DrawTexts() {
    SurfaceText text(workSurface, FontTahoma, kWholeScreen);
    if (!text)
        return;
    FontTahoma.SetSize(28);
    const char16_t* const keys[4] = {u"HappyEnd1", u"HappyEnd2", u"HappyEnd3", u"HappyEnd4"};
    for (int i = 0; i < 4; ++i) {
        const char16_t* line = GameTexts.Get(keys[i]);
        // The black copy one pixel down and right must come first, or it would cover the coloured
        // line. The four lines stand at y 50, 100, 150 and 200.
        FontTahoma.PrintfW(51, 51 + 50 * i, 0x000000, u"%s", line);
        FontTahoma.PrintfW(50, 50 + 50 * i, 0x0080FF, u"%s", line);
    }
    FontTahoma.SetSize(18);
    PrintCentred(FontTahoma, 595, 0, GameTexts.Get(u"AnyKey"));
}

// Every 100th frame launches at most one rocket, if one is free; then each burning rocket loses
// fuse, and either bursts or flies on and leaves a trail.
void EndScreen::UpdateRockets() {
    constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
    if (FramesShown % 100 == 0) {
        for (Rocket& r : Rockets) {
            if (r.fuse != 0)
                continue;
            r.fuse = 300 + Rand() % 50;
            r.colour = 4 + Rand() % 3;
            r.x = static_cast<float>(200 + Rand() % 400);
            r.y = 400.0f;
            // Screen y grows downwards, so 240 to 299 degrees points up, within about 30 degrees
            // of vertical.
            const float angle = static_cast<float>(240 + Rand() % 60) * kDegrees;
            const int speed = 5 + Rand() % 5;
            r.vx = static_cast<float>(speed) * std::cos(angle);
            r.vy = static_cast<float>(speed) * std::sin(angle);
            // The fuse burns by the speed, which makes it a flight distance in pixels: fast and
            // slow rockets both burst after roughly 300 to 350. Fuse 300 at speed 5 bursts on the
            // 60th update, after 59 moves of 5 pixels.
            r.burn = speed;
            break;
        }
    }
    for (Rocket& r : Rockets) {
        if (r.fuse <= 0)
            continue;
        r.fuse -= r.burn;
        // The fuse can drop below 0, for example from 3 by 9. It is put back to exactly 0, since a
        // negative fuse would neither fly nor count as free, and the rocket would be lost until
        // the screen is entered again.
        if (r.fuse <= 0) {
            // The burst takes over the oldest records, so it replaces the previous burst.
            r.fuse = 0;
            // All 200 records are cleared before the first spawn, so the burst finds room even
            // when trails have filled the pool.
            for (int i = 0; i < kBurstParticles; ++i) FireworkPool[i] = FireworkParticle{};
            for (int i = 0; i < kBurstParticles; ++i) {
                FireworkParticle* p = SpawnFireworkParticle(r.x, r.y, r.colour, 3);
                if (!p)
                    break;
                // Speeds run from 0.5 to just under 4 pixels per update in any direction, so the
                // burst fills a disc instead of a ring.
                const float speed = static_cast<float>(100 + Rand() % 700) * 0.005f;
                const float angle = static_cast<float>(Rand() % 360) * kDegrees;
                p->vx = speed * std::cos(angle);
                p->vy = speed * std::sin(angle);
            }
            continue;
        }
        r.x += r.vx;
        r.y += r.vy;
        // The trail stops for the last 30 pixels before the burst.
        if (r.fuse <= 30)
            continue;
        for (int k = 0; k < 2; ++k) {
            const float dx = static_cast<float>(Rand() % 10 - 5);
            const float dy = static_cast<float>(Rand() % 10 - 5);
            // Rocket colours 4 to 6 become trail types 1 to 3, which UpdateParticles and
            // DrawParticles treat differently from burst types. The offset of -5 to 4 pixels
            // scatters the trail, and a full pool just thins it.
            FireworkParticle* p = SpawnFireworkParticle(r.x + dx, r.y + dy, r.colour - 3, 3);
            if (!p)
                break;
            p->vx = r.vx * 0.5f;
            p->vy = r.vy * 0.5f;
        }
    }
}

void EndScreen::UpdateParticles() {
    const bool fallFrame = FramesShown % 16 == 0;
    for (FireworkParticle& p : FireworkPool) {
        if (p.type == 0)
            continue;
        p.x += p.vx;
        p.y += p.vy;
        // Burst particles gain 1 pixel per update of downward speed on every 16th frame; trail
        // particles keep their velocity.
        const bool burst = p.type >= 4;
        if (burst && fallFrame)
            p.vy += 1.0f;
        if (p.delay > 0)
            --p.delay;
        // Once its first delay has run out, a burst particle changes frame every 5 updates and a
        // trail particle every 2. Going past frame 20 clears the record and frees it.
        if (p.delay == 0) {
            p.delay = burst ? 5 : 2;
            ++p.frame;
        }
        if (p.frame > kLastParticleFrame)
            p = FireworkParticle{};
    }
}

void EndScreen::DrawParticles() {
    if (!particleSheet || !BackBuffer)
        return;
    for (const FireworkParticle& p : FireworkPool) {
        if (p.type < 1 || p.type > 6)
            continue;
        // The two kinds share sheet rows but start at different columns: type 1 and type 4 both
        // read row 15, yet at frame 3 type 1 starts at x 25 and type 4 at x 10.
        const int offset = p.type <= 3 ? 10 : -5;
        const int left = p.frame * 5 + offset;
        const int top = p.type * 5 + offset;
        // A burst type at frame 0 would give x -5, outside the sheet, so it is not drawn.
        if (left < 0 || top < 0)
            continue;
        platform::Rect src{left, top, left + 5, top + 5};
        int x = static_cast<int>(std::trunc(p.x));
        int y = static_cast<int>(std::trunc(p.y));
        if (!ClipBlitRect(x, y, src))
            continue;
        BackBuffer->BltFast(x, y, *particleSheet, &src, true);
    }
}

int EndScreen::Run() {
    now = platform::TimeMs();
    if (workSurface && BackBuffer)
        BackBuffer->BltFast(0, 0, *workSurface, nullptr, false);
    Gesture(character, characterAnim, now, nextAskTime, EndAskCounter);
    DrawFrameOnBaseline(character, characterAnim, 250, 583);
    heroSet.Advance(heroAnim, nullptr);
    DrawFrameOnBaseline(heroSet, heroAnim, 330, 583);
    // Rockets are updated first, so particles they spawn are moved and drawn in the same frame.
    UpdateRockets();
    UpdateParticles();
    DrawParticles();
    const bool leave = ActionHeld(ActionFire) || KeyPressed[kKeySpace] || KeyPressed[kKeyEnter] ||
                       KeyPressed[kKeyEscape];
    // All input is ignored for the first 60 frames, so a key or fire button still held from the
    // screen before does not skip the fireworks.
    if (FramesShown > kEndIgnoredFrames && leave)
        GoToScoreScreen();
    return 1;
}
