/*
 * Nine help pages are composed once per page turn and then animated over every frame. DrawPage
 * paints the shop picture, the page's illustration and all its text into page_surface_. Run copies
 * that surface to the back buffer and draws the keeper, heroes, icons or item animations on top,
 * so these moving parts never touch the composed page. InitSurface has to make the clean copy and
 * read the texts before it calls DrawPage. OnDisplay resets the timers that Run and the two
 * animation helpers compare with the clock, and the music it saves is restored when Escape leaves
 * the screen.
 */
#include "game/screens/HelpScreen.h"

#include <cstdio>
#include <cstring>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Input.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Deadline.h"
#include "game/Items.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TitleScreen.h"
#include "platform/Clock.h"

InstructionScreen TheInstructionScreen;

namespace {

// Zero-based like page_, while the file names and the caption count from 1.
constexpr int kLastPage = kHelpPages - 1;
constexpr int kKeyBackspace = 14;
constexpr int kKeyPageUp = 201;
constexpr int kKeyPageDown = 209;

// The order must match the Icon enumerators below, which index icons_ loaded from these names; a
// name inserted in only one of the two shifts the pictures after it.
constexpr const char* kIconNames[kHelpIcons] = {"pin",      "bowl",     "hammer",   "astrolab01",
                                                "map",      "ring0011", "ring0022", "ring0033",
                                                "ring0044", "ring0055"};
enum Icon { Pin, Bowl, Hammer, Astrolab, Map, Ring1, Ring2, Ring3, Ring4, Ring5 };

constexpr const char* kHeroFolders[2] = {"Creatures\\Dwarf1\\", "Creatures\\Dwarf2\\"};
constexpr const char* kQuestions[3] = {"Ask1", "Ask2", "Ask3"};

// A UTF-16 text from a data file's bytes, up to its first zero unit; a leading byte-order
// mark is dropped. An odd last byte is ignored.
std::u16string PageTextFrom(const char* bytes, int size) {
    std::u16string text;
    // Read as unsigned, because a signed byte of 0x80 or more would extend its sign and spoil the
    // upper half of the unit it is joined into.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (int i = 0; i + 1 < size; i += 2) {
        // The low byte comes first: bytes 0x41 0x04 give the unit 0x0441.
        const char16_t unit = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        if (unit == 0)
            break;
        if (i == 0 && unit == 0xFEFF)
            continue;
        text.push_back(unit);
    }
    return text;
}

// A picture loaded for one blit into target and released at once.
void BlitPicture(Surface* target, const char* path, int x, int y, bool colourKey) {
    // The picture is read from its file on each call, which is affordable because DrawPage runs on
    // a page turn and not in every frame. One that fails to load leaves the target as it was.
    Surface* picture = nullptr;
    if (!LoadSurface(path, &picture, 0) || !picture)
        return;
    if (colourKey)
        SetSurfaceColorKey(picture, RgbTo16(0xFF00FF));
    target->BltFast(x, y, *picture, nullptr, colourKey);
    ::ReleaseSurface(picture);
}

// The caller gives the lower edge, so frames of different heights stand on the same ground line:
// with bottom 547, a frame 100 rows high starts at y 447.
void BlitFrame(const AnimationSet& set, const AnimationState& state, int x, int bottom) {
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(state, &sheet, &rect);
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x, bottom - (rect.bottom - rect.top), *sheet, &rect, true);
}

}  // namespace

// With page 3 and count 9, "Page %d of %d" becomes "Page 3 of 9". A third "%d" is copied
// unchanged, "%%" becomes a single '%', and a null format gives an empty string. Looking at p[1]
// reads at most the terminator, since p itself is not at the end.
std::u16string FormatPageCaption(const char16_t* format, int page, int count) {
    std::u16string out;
    const int values[2] = {page, count};
    int used = 0;
    for (const char16_t* p = format; p && *p; ++p) {
        if (p[0] == u'%' && p[1] == u'd' && used < 2) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", values[used++]);
            for (const char* d = digits; *d; ++d) out.push_back(static_cast<char16_t>(*d));
            ++p;
        } else if (p[0] == u'%' && p[1] == u'%') {
            out.push_back(u'%');
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

int InstructionScreen::OnDisplay(Screen*, int) {
    // The state has to be saved before the shop music starts, or the saved state would describe
    // the shop music instead of what played before.
    FXSavePlayStatus(&savedMusic_);
    FXPlayMusic("Shop", 1, 1);
    // The times start at now: the clock wraps, and a time of 0 would lie in the future
    // once it shows 2^31 ms or more.
    const std::uint32_t now = platform::TimeMs();
    // All deadlines are due at once, so the first Run plays a wave, and the keeper and heroes may
    // pick an animation as soon as they stand at frame 0.
    nextWave_ = now;
    nextQuestion_ = now;
    nextHeroSwitch_[0] = nextHeroSwitch_[1] = now;
    waves_ = 0;
    question_ = 0;
    page_ = 0;
    // Counted from this visit, so page keys in its first frames are ignored on every visit.
    frameCounter_ = 0;
    return 1;
}

int InstructionScreen::InitSurface() {
    // A second activation in a row must not leave the old surfaces behind.
    ReleaseSurface();
    BitmapToSurface(ShopBackground, &page_surface_, 0);
    // The clean copy is taken before anything is written on the page surface; DrawPage uses it to
    // wipe the previous page's text and picture.
    DXCreateSurface(800, 600, &clean_, SurfacePlainCaps);
    if (clean_ && page_surface_)
        clean_->BltFast(0, 0, *page_surface_, nullptr, false);
    for (int i = 0; i < kHelpPages; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "Texts\\eng\\hp%d.txt", i + 1);
        const DataFilePtr text(LoadDataFile(path));
        // LastDataFileSize refers to the latest load, so no other file may be loaded between the
        // two calls. A page whose file is missing keeps the empty text left by ReleaseSurface.
        if (text)
            texts_[i] = PageTextFrom(text.get(), LastDataFileSize());
    }
    keeper_.Load("Creatures\\Vivarus\\", "Creatures\\Vivarus\\Creature.ini");
    for (int h = 0; h < 2; ++h) {
        char path[64];
        std::snprintf(path, sizeof path, "%sCreature.ini", kHeroFolders[h]);
        heroes_[h].Load(kHeroFolders[h], path);
    }
    for (int i = 0; i < kHelpIcons; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "Shop\\%s.bmp", kIconNames[i]);
        if (LoadSurface(path, &icons_[i], 0) && icons_[i])
            SetSurfaceColorKey(icons_[i], RgbTo16(0xFF00FF));
    }
    // Comes last because it needs the clean copy and the text of the current page.
    DrawPage();
    return 1;
}

// Frees what InitSurface builds and also empties the texts, so a later load that fails cannot show
// an old page. The animation states and the page number are left alone.
int InstructionScreen::ReleaseSurface() {
    ::ReleaseSurface(page_surface_);
    ::ReleaseSurface(clean_);
    keeper_.Reset();
    for (AnimationSet& hero : heroes_) hero.Reset();
    for (std::u16string& text : texts_) text.clear();
    for (Surface*& icon : icons_) ::ReleaseSurface(icon);
    return 1;
}

// The order is clean background, illustration, then text, so that the text lies over the picture.
// Whoever changes page_ must call this, since Run only copies the finished surface.
void InstructionScreen::DrawPage() {
    if (!page_surface_)
        return;
    if (clean_)
        page_surface_->BltFast(0, 0, *clean_, nullptr, false);
    if (page_ == 0)
        BlitPicture(page_surface_, "Pics\\help1.bmp", 200, 200, true);
    else if (page_ == 7)
        BlitPicture(page_surface_, "Pics\\help8.jpg", 50, 200, false);
    else if (page_ == 8)
        BlitPicture(page_surface_, "Pics\\help9.bmp", 50, 200, true);

    SurfaceText text(page_surface_, FontZepplin, kWholeScreen);
    if (!text)
        return;
    FontZepplin.SetSize(21);
    const char16_t* body = texts_[page_].c_str();
    // The body is printed twice: a dark copy one pixel right and down as a shadow, then the bright
    // one. Colour escapes are off for the shadow, so colours set inside the text do not apply to
    // it, and are switched on again for the upper copy.
    FontZepplin.SetColorEscapes(0);
    FontZepplin.PrintfW(51, 51, 0x808000, u"%s", body);
    FontZepplin.SetColorEscapes(1);
    FontZepplin.PrintfW(50, 50, 0xFFFF00, u"%s", body);

    // The caption's text is data: it is never used as a format of its own.
    FontZepplin.SetSize(20);
    const std::u16string caption =
        FormatPageCaption(GameTexts.Get(u"Help_Page"), page_ + 1, kHelpPages);
    FontZepplin.PrintfW(700, 20, 0x00FF00, u"%s", caption.c_str());

    FontZepplin.SetSize(18);
    // The hint names only the keys that do something here: the first page has no previous entry
    // and the last page no next one.
    std::u16string line;
    if (page_ > 0)
        line.append(GameTexts.Get(u"Help_Prev")).append(u"    ");
    if (page_ < kLastPage)
        line.append(GameTexts.Get(u"Help_Next"));
    line.append(u"    ").append(GameTexts.Get(u"Help_Esc"));
    const int width = FontZepplin.GetTextWidth(u"%s", line.c_str());
    FontZepplin.PrintfW((800 - width) / 2, 580, 0xFFFFFF, u"%s", line.c_str());
}

// A new question starts only when its time has come and the keeper is at frame 0, so a running
// animation is not cut off in the middle. The frame is drawn before that choice, so the question
// becomes visible in the next call.
void InstructionScreen::DrawKeeper(std::uint32_t now) {
    keeper_.Advance(keeperState_, nullptr);
    BlitFrame(keeper_, keeperState_, 400, 547);
    if (TimeReached(now, nextQuestion_) && keeperState_.frame == 0) {
        // The next question is due 2000 to 4999 ms from now; the three questions follow one
        // another in a fixed circle.
        nextQuestion_ = now + 2000 + static_cast<std::uint32_t>(Rand() % 3000);
        keeper_.Advance(keeperState_, kQuestions[question_]);
        question_ = (question_ + 1) % 3;
    }
}

void InstructionScreen::DrawHero(int which, std::uint32_t now) {
    AnimationState& state = heroStates_[which];
    // A reference, so the chosen animation is remembered between frames and page turns.
    const char*& name = heroAnimation_[which];
    if (TimeReached(now, nextHeroSwitch_[which]) && state.frame == 0) {
        // Alternates walking and striking, starting with the walk while no name is set. The walk
        // holds for at least 6000 ms and the strike for 1000 ms; the change then waits for frame
        // 0.
        const bool walk = !name || std::strcmp(name, "GO1") != 0;
        name = walk ? "GO1" : "Strike1";
        nextHeroSwitch_[which] = now + 1000 + (walk ? 5000u : 0u);
    }
    state.direction = 1;
    heroes_[which].Advance(state, name);
    BlitFrame(heroes_[which], state, 100, 200);
}

void InstructionScreen::DrawIcon(int icon, int x, int y) {
    if (icons_[icon] && BackBuffer)
        BackBuffer->BltFast(x, y, *icons_[icon], nullptr, true);
}

// The state advances once per call and the same frame is drawn at each x, so copies in a row move
// in step. Advancing inside the loop would speed the animation up with the number of copies. An
// unknown item draws nothing.
void InstructionScreen::DrawItemAnimation(const char* item, const char* animation,
                                          AnimationState& state, std::span<const int> xs, int y) {
    ItemDef* def = FindItemDef(item);
    if (!def)
        return;
    def->animation.Advance(state, animation);
    Surface* picture = nullptr;
    platform::Rect source{};
    def->animation.GetFrame(state, &picture, &source);
    if (!picture || !BackBuffer)
        return;
    for (int x : xs) BackBuffer->BltFast(x, y, *picture, &source, true);
}

int InstructionScreen::Run() {
    ++frameCounter_;
    now_ = platform::TimeMs();

    // The draws go into locals one by one: volume, then pan, then the next wave's time.
    if (TimeReached(now_, nextWave_)) {
        const int volume = 80 + Rand() % 20;
        const int pan = Rand() % 100;
        FXPlaySound("Shop.Wave", volume, pan);
        // The next wave follows in 1500 to 7499 ms, and every third wave brings the gulls as well.
        nextWave_ = now_ + 1500 + static_cast<std::uint32_t>(Rand() % 6000);
        if (++waves_ % 3 == 0) {
            const int gullsVolume = 80 + Rand() % 20;
            const int gullsPan = Rand() % 100;
            FXPlaySound("Shop.Gulls", gullsVolume, gullsPan);
        }
    }

    // Covers the whole back buffer, so it must come before the animated parts.
    if (page_surface_ && BackBuffer)
        BackBuffer->BltFast(0, 0, *page_surface_, nullptr, false);

    // Held fire turns a page in every frame.
    if (frameCounter_ > 9) {
        const bool next = ActionHeld(ActionFire) != 0 || KeyPressed[kKeySpace] ||
                          KeyPressed[kKeyPageDown] || KeyPressed[kKeyDown];
        const bool previous =
            KeyPressed[kKeyPageUp] || KeyPressed[kKeyBackspace] || KeyPressed[kKeyUp];
        if (next && page_ < kLastPage) {
            ++page_;
            DrawPage();
        } else if (previous && page_ > 0) {
            --page_;
            DrawPage();
        }
    }

    DrawKeeper(now_);

    // Cases are zero-based: pages 1 and 2 show heroes 0 and 1. Page 0 has no case because DrawPage
    // already put its picture into the page surface.
    switch (page_) {
        case 1:
        case 2:
            DrawHero(page_ - 1, now_);
            break;
        case 3:
            DrawIcon(Pin, 50, 100);
            DrawIcon(Bowl, 50, 280);
            break;
        case 4:
            DrawIcon(Hammer, 50, 70);
            DrawIcon(Astrolab, 50, 200);
            DrawIcon(Map, 50, 330);
            break;
        case 5:
            DrawIcon(Ring1, 50, 70);
            DrawIcon(Ring2, 50, 200);
            DrawIcon(Ring3, 50, 330);
            break;
        case 6:
            DrawIcon(Ring4, 50, 70);
            DrawIcon(Ring5, 50, 200);
            break;
        case 7: {
            constexpr int xs[] = {50};
            DrawItemAnimation("Teleport", "GO_HELP", teleportState_, xs, 400);
            break;
        }
        case 8: {
            constexpr int xs[] = {50, 90, 130, 170, 210, 250, 290};
            DrawItemAnimation("KeyMain", "GO", keyState_, xs, 100);
            break;
        }
        default:
            break;
    }

    // The earlier music is restored before Back hands over to another screen.
    if (FramesShown > 10 && KeyPressed[kKeyEscape]) {
        FXRestorePlayStatus(&savedMusic_);
        Back(0);
    }
    return 1;
}
