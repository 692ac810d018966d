// The help pages: page turning, the help line, pictures, icons, figures and the music.
#include <memory>

#include "Engine/Random.h"
#include "ScreenTestFixture.h"
#include "engine/FakeMusicBackend.h"
#include "engine/SoundSpy.h"
#include "game/Items.h"
#include "game/screens/HelpScreen.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

constexpr int kKeyBackspace = 14;
constexpr int kKeyPageUp = 201;
constexpr int kKeyPageDown = 209;
constexpr std::uint32_t kShopColour = 0x604020;  // the fixture's "Pics\shop2.jpg"
// Both of the keeper's cells get this one colour, so its checks hold in either direction. The
// hero's two cells differ, so a pixel tells which direction is drawn.
constexpr std::uint32_t kKeeperColour = 0x8000C0;
constexpr std::uint32_t kHeroLeft = 0x0040FF, kHeroRight = 0x00C000;
// The red parts are 0x10 apart, which keeps the ten colours distinct after the conversion to
// 16-bit pixels with five bits of red.
constexpr std::uint32_t kIconColours[10] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000,
                                            0x600000, 0x700000, 0x800000, 0x900000, 0xA00000};

// A figure set: one sheet of two 20 x 30 cells (direction 0 and 1, offset 1) whose
// animations each show cell 0.
std::string FigureSet(const std::string& file, const std::string& animations) {
    // The colour key 16711935 is 0xFF00FF, the border colour that SetUp gives the sheets. For the
    // file name "body" the sheet is made of body0 and body1.
    std::string text =
        "*PARAMS\n{\n*BITMAP_SIZE 20, 30\n}\n*SURFACE Body\n{\n*SIZE 2, 1\n*DIRECTION_OFFSET 1\n"
        "*COLORKEY 16711935\n*FILES " +
        file + "0, " + file + "1\n}\n";
    // Splits the list at commas. For "GO1,Strike1" the first pass takes positions 0 to 2 and goes
    // on at 4; the second finds no comma, so min turns npos into the length 11, and at becomes 12,
    // which ends the loop.
    for (std::size_t at = 0; at < animations.size();) {
        const std::size_t end = std::min(animations.find(',', at), animations.size());
        text += "*ANIMATION " + animations.substr(at, end - at) +
                "\n{\n*DELAY 100\n*FRAME Body, 0\n*FRAME Body, 0\n}\n";
        at = end + 1;
    }
    return text;
}

// SetUp writes the texts, pictures, icons and figure sets that the help screen loads, so they must
// exist before ShowHelp opens it. Tests then run frames with keys pressed or held and look in two
// places: PageSurface for what is drawn into the page, such as the caption and the help line, and
// BackPixel for the finished frame with its figures.
class HelpScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The two labels differ greatly in length on purpose: the help line is centred, so its
        // left edge shows which of them are in it.
        const std::vector<unsigned char> texts =
            Utf16(std::string(kTexts) +
                  "Help_Page =Page %d / %d:>Help_Prev =PREVIOUS PAGE PLEASE:>Help_Next =N:>");
        GameTexts.Parse(texts);
        fs::create_directories("Texts/eng");
        for (int page = 1; page <= 9; ++page) {
            // Each page file is UTF-16 with its mark, a colour escape in the middle of a line and
            // a CR LF break, so loading and drawing meet all three.
            std::vector<unsigned char> bytes = {0xFF, 0xFE};  // byte-order mark
            const std::vector<unsigned char> body =
                Utf16("Page " + std::to_string(page) + " <0xFF0000>RED\r\nsecond line");
            bytes.insert(bytes.end(), body.begin(), body.end());
            testsupport::WriteFile("Texts/eng/hp" + std::to_string(page) + ".txt",
                                   std::string(bytes.begin(), bytes.end()));
        }
        // The last two arguments give the picture a border of 4 pixels in the key colour, which
        // must let the shop show through. The picture for help8 has no border, so its outermost
        // pixels are its own colour.
        testsupport::WriteFile("Pics/help1.bmp", SolidBmp(60, 40, 0x00FFFF, 4, 0xFF00FF));
        testsupport::WriteFile("Pics/help8.jpg", SolidBmp(60, 40, 0x0000FF));
        testsupport::WriteFile("Pics/help9.bmp", SolidBmp(60, 40, 0xFFFFFF, 4, 0xFF00FF));
        fs::create_directories("Shop");
        // The order matches kIconColours and the order in which the pages show the icons, so the
        // position in one list is the position in the other.
        const char* icons[10] = {"pin",      "bowl",     "hammer",   "astrolab01", "map",
                                 "ring0011", "ring0022", "ring0033", "ring0044",   "ring0055"};
        for (int i = 0; i < 10; ++i)
            testsupport::WriteFile(std::string("Shop/") + icons[i] + ".bmp",
                                   SolidBmp(30, 30, kIconColours[i], 3, 0xFF00FF));
        for (const char* who : {"Vivarus", "Dwarf1", "Dwarf2"}) {
            const std::string dir = std::string("Creatures/") + who + "/";
            fs::create_directories(dir);
            const bool keeper = std::string(who) == "Vivarus";
            testsupport::WriteFile(
                dir + "body0.bmp",
                SolidBmp(20, 30, keeper ? kKeeperColour : kHeroLeft, 2, 0xFF00FF));
            testsupport::WriteFile(
                dir + "body1.bmp",
                SolidBmp(20, 30, keeper ? kKeeperColour : kHeroRight, 2, 0xFF00FF));
            testsupport::WriteFile(
                dir + "Creature.ini",
                FigureSet("body", keeper ? "Stay,Ask1,Ask2,Ask3" : "GO1,Strike1"));
        }
    }

    // A failed ASSERT here leaves just this helper, not the test that called it. The help is
    // opened from the menu, which is the screen Escape must return to.
    void ShowHelp() {
        StartAtMenu();
        SwitchToScreen(&TheInstructionScreen, 0);
        ASSERT_EQ(CurrentScreen(), &TheInstructionScreen);
    }

    // The leftmost white pixel of the centred help line on the page surface.
    static int HelpLineLeft() {
        Surface* s = TheInstructionScreen.PageSurface();
        // Columns are the outer loop, so the first hit is the leftmost one. 0xFFFF is white in
        // 16-bit colour, and 800, one past the last column, means that no white was found.
        for (int x = 0; x < 800; ++x)
            for (int y = 560; y < 590; ++y)
                if (SurfacePixel(s, x, y) == 0xFFFF)
                    return x;
        return 800;
    }
};

TEST_F(HelpScreenTest, PageKeysCountAfterNineFramesAndStopAtTheEnds) {
    const int nextKeys[] = {kKeyDown, kKeySpace, kKeyPageDown};
    const int previousKeys[] = {kKeyUp, kKeyPageUp, kKeyBackspace};
    // The second visit shows that both the page and the count of ignored frames start afresh
    // whenever the screen is opened.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ShowHelp();
        for (int frame = 1; frame <= 9; ++frame) Frame({kKeyDown});
        EXPECT_EQ(TheInstructionScreen.PageIndex(), 0) << "first nine frames";
        // This is the tenth frame, the first in which a page key counts, so the page stays at 0
        // because of the lower end and not because of the delay.
        Frame({kKeyUp});
        EXPECT_EQ(TheInstructionScreen.PageIndex(), 0) << "no page before the first";
        for (int page = 1; page <= 8; ++page) {
            // The remainder takes the keys in turn: page 1 uses space, page 2 page down, page 3
            // the down arrow. The way back rotates through its three keys likewise.
            Frame({nextKeys[page % 3]});
            EXPECT_EQ(TheInstructionScreen.PageIndex(), page);
        }
        Frame({kKeyDown});
        EXPECT_EQ(TheInstructionScreen.PageIndex(), 8) << "no page after the ninth";
        for (int page = 7; page >= 0; --page) {
            Frame({previousKeys[page % 3]});
            EXPECT_EQ(TheInstructionScreen.PageIndex(), page);
        }
        Frames(2);
        Frame({kKeyEscape});
        ASSERT_EQ(CurrentScreen(), &TheMenuScreen);
    }
}

// Unlike the arrow keys, which the other tests press anew for each page, fire acts for as long as
// it is held. One page per frame gives 1 + 3 = 4, and ten more frames stop at page index 8 instead
// of reaching 14.
TEST_F(HelpScreenTest, HeldFireTurnsAPageInEveryFrameAfterTheNinth) {
    ShowHelp();
    // Fire (left control) held from the menu.
    Frames(9, {29});
    EXPECT_EQ(TheInstructionScreen.PageIndex(), 0) << "the first nine frames";
    Frame({}, {29});
    EXPECT_EQ(TheInstructionScreen.PageIndex(), 1);
    Frames(3, {29});
    EXPECT_EQ(TheInstructionScreen.PageIndex(), 4);
    Frame();
    EXPECT_EQ(TheInstructionScreen.PageIndex(), 4) << "released";
    Frames(10, {29});
    EXPECT_EQ(TheInstructionScreen.PageIndex(), 8) << "up to the last page";
}

TEST_F(HelpScreenTest, HelpLineShowsPreviousAndNextOnlyWhereThereIsSuchAPage) {
    ShowHelp();
    // No frame has run yet, so the first page must already be drawn when the screen opens.
    const int first = HelpLineLeft();  // "N    Esc: back"
    Frames(10);
    Frame({kKeyDown});
    const int middle = HelpLineLeft();  // "PREVIOUS PAGE PLEASE    N    Esc: back"
    for (int i = 0; i < 7; ++i) Frame({kKeyDown});
    ASSERT_EQ(TheInstructionScreen.PageIndex(), 8);
    const int last = HelpLineLeft();  // "PREVIOUS PAGE PLEASE    Esc: back"
    EXPECT_LT(first, 800);
    // A longer centred line starts further left, so the expected order from the left is middle,
    // last, first.
    EXPECT_LT(last, first);
    EXPECT_LT(middle, last);
    // Four blanks stand before "Help_Esc" on every page, the last one too.
    FontZepplin.SetSize(18);
    // Centring puts a line of width w at (800 - w) / 2. The tolerance of 3 pixels below allows for
    // a first letter whose white does not begin exactly at the text's origin.
    auto centredLeft = [](const char16_t* line) {
        return (800 - FontZepplin.GetTextWidth(u"%s", line)) / 2;
    };
    EXPECT_NEAR(first, centredLeft(u"N    Esc: back"), 3);
    EXPECT_NEAR(middle, centredLeft(u"PREVIOUS PAGE PLEASE    N    Esc: back"), 3);
    // Without a next page the blanks of both gaps remain, which makes eight between the two
    // labels.
    EXPECT_NEAR(last, centredLeft(u"PREVIOUS PAGE PLEASE        Esc: back"), 3);
    // The caption "Page 9 / 9" in green from (700, 20) up.
    EXPECT_GT(CountNot(TheInstructionScreen.PageSurface(), 700, 0, 800, 22, To565(kShopColour)),
              20);
}

// The sea: "Shop.Wave" and "Shop.Gulls" played into a mixer that plays nothing.
class HelpSoundTest : public HelpScreenTest {
protected:
    std::unique_ptr<soundspy::SoundSpy> spy;
    void SetUp() override {
        HelpScreenTest::SetUp();
        spy =
            std::make_unique<soundspy::SoundSpy>(std::initializer_list{"Shop.Wave", "Shop.Gulls"});
    }
    // The screen goes first, while the spy it plays into still exists; the spy follows, and the
    // base class closes down last.
    void TearDown() override {
        CloseScreens();
        spy.reset();
        HelpScreenTest::TearDown();
    }
    static int Played(const char* name, int* volume = nullptr, int* pan = nullptr) {
        return soundspy::SoundSpy::Played(name, volume, pan);
    }
};

TEST_F(HelpSoundTest, WavesAndTheKeeperRunPastTheClocksHalfWayAndAgainOnTheNextVisit) {
    // The clock at 2^31 ms: times kept as 0 would never come.
    platform::EnableVirtualTime(0x80000000u);
    // The seed makes the draws repeatable. The test draws a volume of 80 to 99 and a pan of 0 to
    // 99 in that order and plays the wave itself, so the screen's wave can be compared as the
    // mixer received it.
    SeedRand(7);
    const int volume = 80 + Rand() % 20;
    const int pan = Rand() % 100;
    FXPlaySound("Shop.Wave", volume, pan);
    int refVolume = 0, refPan = 0;
    // Played reports what has started since it was last asked, so this call also clears the
    // reference wave away before the visits begin.
    ASSERT_EQ(Played("Shop.Wave", &refVolume, &refPan), 1);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ShowHelp();
        // Seeding again after the screen has opened makes the first frame's draws the same as the
        // reference ones, whatever was drawn while opening.
        SeedRand(7);
        Frame();
        int waveVolume = 0, wavePan = 0;
        EXPECT_EQ(Played("Shop.Wave", &waveVolume, &wavePan), 1) << "the first wave at once";
        EXPECT_EQ(waveVolume, refVolume) << "volume drawn first";
        EXPECT_EQ(wavePan, refPan) << "then the pan";
        EXPECT_EQ(Played("Shop.Gulls"), 0);
        // Four waves: the count of a visit ends on no multiple of three, and the gulls come
        // with the third wave of each visit.
        int waves = 1, frames = 0;
        std::vector<int> waveFrames = {0}, gullWaves;
        // The limit keeps a missing wave from looping for ever. Three gaps of at most 7.5 seconds
        // take about 1,400 frames of 16 ms, well below 3000.
        while (waves < 4 && frames < 3000) {
            Frame();
            ++frames;
            if (Played("Shop.Wave")) {
                ++waves;
                waveFrames.push_back(frames);
            }
            if (Played("Shop.Gulls"))
                gullWaves.push_back(waves);
        }
        ASSERT_EQ(waves, 4);
        EXPECT_EQ(gullWaves, std::vector<int>{3});
        for (std::size_t i = 1; i < waveFrames.size(); ++i) {
            const int gap = (waveFrames[i] - waveFrames[i - 1]) * 16;
            EXPECT_GE(gap, 1500);
            // A wave can start only when a frame runs, so a gap may exceed its drawn time by up to
            // one frame of 16 ms.
            EXPECT_LT(gap, 7500 + 16);
        }
        // The keeper stands at the bottom, and the hero of page 2 is drawn.
        EXPECT_EQ(BackPixel(410, 547 - 15), To565(kKeeperColour));
        Frame({kKeyDown});
        Frame();
        EXPECT_EQ(BackPixel(105, 200 - 30 + 5), To565(kHeroRight));
        Frame({kKeyEscape});
        ASSERT_EQ(CurrentScreen(), &TheMenuScreen);
    }
}

TEST_F(HelpScreenTest, PageTextIsYellowWithEscapesAndItsShadowIsNot) {
    ShowHelp();
    EXPECT_EQ(TheInstructionScreen.PageText(0).substr(0, 6), u"Page 1") << "mark dropped";
    Surface* s = TheInstructionScreen.PageSurface();
    int yellow = 0, red = 0, shadow = 0;
    // Each comparison adds 0 or 1, so the sums count exact colour matches. 0x808000 is the text's
    // yellow at half brightness, the colour expected of its shadow.
    for (int y = 25; y < 80; ++y)
        for (int x = 40; x < 400; ++x) {
            const std::uint16_t p = SurfacePixel(s, x, y);
            yellow += p == To565(0xFFFF00);
            red += p == To565(0xFF0000);
            shadow += p == To565(0x808000);
        }
    EXPECT_GT(yellow, 50);
    EXPECT_GT(red, 20);
    EXPECT_GT(shadow, 20);
}

TEST_F(HelpScreenTest, PicturesIconsAndFiguresSitWherePagesShowThem) {
    struct Spot {
        int x, y;
        std::uint32_t colour;
    };
    struct Row {
        int page;
        std::vector<Spot> spots;
    };
    // Rows must stay in ascending page order, because the loop below turns pages forwards only.
    // Pages count from 0 here, while the files count from 1, so row 7 shows help8.
    const Row rows[] = {
        // Pictures with colour key: the border shows the shop picture.
        {0, {{210, 210, 0x00FFFF}, {201, 201, kShopColour}}},
        {1, {{105, 200 - 30 + 5, kHeroRight}}},
        {2, {{105, 200 - 30 + 5, kHeroRight}}},
        {3, {{60, 110, kIconColours[0]}, {60, 290, kIconColours[1]}, {51, 101, kShopColour}}},
        {4, {{60, 80, kIconColours[2]}, {60, 210, kIconColours[3]}, {60, 340, kIconColours[4]}}},
        {5, {{60, 80, kIconColours[5]}, {60, 210, kIconColours[6]}, {60, 340, kIconColours[7]}}},
        {6, {{60, 80, kIconColours[8]}, {60, 210, kIconColours[9]}}},
        {7, {{51, 201, 0x0000FF}}},
        {8, {{60, 210, 0xFFFFFF}, {51, 201, kShopColour}}},
    };
    ShowHelp();
    // Ten frames carry the screen past the nine in which page keys are ignored; without them the
    // key presses below would be lost at first.
    Frames(10);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        while (TheInstructionScreen.PageIndex() < r.page) Frame({kKeyDown});
        Frame();
        for (const Spot& s : r.spots) EXPECT_EQ(BackPixel(s.x, s.y), To565(s.colour)) << s.x;
        // The keeper stands on the floor at (400, 547 - 30) on every page.
        EXPECT_EQ(BackPixel(410, 547 - 15), To565(kKeeperColour));
        // Pictures are drawn into the page, not left behind on the next one.
        if (r.page != 1 && r.page != 2) {
            // This spot lies inside the hero of pages 1 and 2, so on the other pages it must show
            // the bare shop.
            EXPECT_EQ(BackPixel(105, 200 - 30 + 5), To565(kShopColour));
        }
    }
}

TEST_F(HelpScreenTest, TheLastTwoPagesShowTheTeleportAndTheKeysFromTheItemDefinitions) {
    testsupport::WriteFile("Items/f0.bmp", SolidBmp(8, 8, 0xFF8000));
    testsupport::WriteFile("Items/f1.bmp", SolidBmp(8, 8, 0x00FF80));
    // Both items share this set, whose GO shows the orange cell and GO_HELP the green one. The
    // colour on the page therefore tells which animation was picked: the teleport shows GO_HELP,
    // the keys show GO.
    testsupport::WriteFile("Items/Set.anm",
                           "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n"
                           "*SURFACE Sheet\n{\n *SIZE 2, 1\n *FILES f0, f1\n}\n"
                           "*ANIMATION GO\n{\n *FRAME Sheet, 0, 100\n}\n"
                           "*ANIMATION GO_HELP\n{\n *FRAME Sheet, 1, 100\n}\n");
    testsupport::WriteFile("Items/items.ini",
                           "*ITEM Teleport\n{\n *ANIMATION_FILE Set\n *SCORE 1\n}\n"
                           "*ITEM KeyMain\n{\n *ANIMATION_FILE Set\n *SCORE 100\n}\n");
    ASSERT_EQ(LoadItems(), 1);
    ShowHelp();
    Frames(10);
    while (TheInstructionScreen.PageIndex() < 7) Frame({kKeyDown});
    Frame();
    EXPECT_EQ(BackPixel(54, 404), To565(0x00FF80)) << "the teleport's GO_HELP";
    Frame({kKeyDown});
    Frame();
    // Keys stand 40 pixels apart from x 50 to 290, which makes seven, each probed 4 pixels inside
    // its 8 x 8 cell. An eighth would start at 330 and cover the pixel at 334 checked next.
    for (int x = 50; x <= 290; x += 40) EXPECT_EQ(BackPixel(x + 4, 104), To565(0xFF8000)) << x;
    EXPECT_EQ(BackPixel(334, 104), To565(kShopColour)) << "seven keys only";
    ClearItemDefs();  // before the graphics go, which own the sheets
}

TEST_F(HelpScreenTest, CaptionTextIsNeverUsedAsAFormat) {
    struct Row {
        const char16_t* format;
        const char16_t* expected;
    };
    // The first %d becomes the page and the second the page count; a third has no value left and
    // stays as text. %% shrinks to one sign, other specifiers and a lone % pass through unchanged,
    // and a null format gives an empty string.
    const Row rows[] = {
        {u"Page %d / %d", u"Page 3 / 9"},    {u"%d", u"3"}, {u"%s%s%n %x", u"%s%s%n %x"},
        {u"100%% %d %d %d", u"100% 3 9 %d"}, {u"%", u"%"},  {nullptr, u""}};
    for (const Row& r : rows) EXPECT_EQ(FormatPageCaption(r.format, 3, 9), r.expected);
    // Drawn from a hostile table entry without harm.
    const std::vector<unsigned char> texts = Utf16(std::string(kTexts) + "Help_Page =%s%s%s%n:>");
    GameTexts.Parse(texts);
    ShowHelp();
    EXPECT_GT(CountNot(TheInstructionScreen.PageSurface(), 700, 0, 800, 22, To565(kShopColour)),
              20);
}

TEST_F(HelpScreenTest, EscapeAfterTenFramesResumesTheMusicThatPlayed) {
    FakeMusicBackend music;
    // The session is declared after the backend, so it is destroyed first and never outlives the
    // backend it was given.
    const MusicSession session(music);
    fs::create_directories("Music");
    testsupport::WriteFile(
        "Music/Music.ini",
        "*MUSIC Title\n{\n *FILE title.mod\n}\n*MUSIC Shop\n{\n *FILE shop.mod\n}\n");
    testsupport::WriteFile("Music/title.mod", "title");
    testsupport::WriteFile("Music/shop.mod", "shop");
    ASSERT_EQ(FXInit(nullptr), 0);
    StartAtMenu();
    FXPlayMusic("Title", 0, 1);
    ASSERT_EQ(music.Audible(), "title");

    SwitchToScreen(&TheInstructionScreen, 0);
    EXPECT_EQ(music.Audible(), "shop");
    // Escape waits one frame longer than the page keys: those count from the tenth frame, while
    // Escape is still ignored there and leaves in the eleventh.
    for (int frame = 1; frame <= 10; ++frame) {
        Frame({kKeyEscape});
        ASSERT_EQ(CurrentScreen(), &TheInstructionScreen) << frame;
    }
    // The load count is taken just before leaving, so a title tune loaded anew would raise it,
    // even though the same tune would be audible.
    const int loads = music.loads;
    Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_EQ(music.Audible(), "title");
    EXPECT_EQ(music.loads, loads) << "resumed, not started again";
}

}  // namespace
