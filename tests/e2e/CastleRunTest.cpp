// End-to-end: the demo episode "The Castle" played from the menu to the high-score table
// without cheats, through one scripted session. The hero climbs down the stair through the
// start's floor into the cellar, takes the gold and the key, swims, takes the teleport back,
// jumps the hole, picks up a gem in the pool, rides the lift into the gate level, loses its
// spare life in the lava, eats, kills the orc, opens the gate with the key and ends the
// episode in the yard behind it. The game's state comes from the session's state reports
// (platform/Script.md), taken at the frames the script names; the panel and the hero from
// captured frames; the name entry from the table file. A second run finds the gate shut
// without the key.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

using e2e::B;
using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::R;

using e2e::IsGold;
using e2e::IsHeroCoat;

bool IsParchment(std::uint32_t c) {
    return R(c) > 0xB0 && G(c) > 0x90 && B(c) > 0x50 && B(c) < 0xB8 && R(c) > B(c) + 0x30;
}

// Writes a script step by step: keys held for a number of frames, waits, presses, and a
// state report after every step (and, when asked, every few frames within it). Each step
// returns the frame of its last report.
class ScriptWriter {
public:
    int frame = 170;  // the game has started and its first message is closed

    ScriptWriter() {
        // Title, menu "Menu_Begin", the first hero, the first episode; fire closes the
        // level message at the start.
        text_ =
            "10 press Space\n30 press Return\n50 press Return\n80 press Return\n"
            "100 report r.txt\n150 press Left Ctrl\n160 report r.txt\n";
    }
    int Hold(const std::vector<std::string>& keys, int frames, int every = 0) {
        for (const auto& k : keys) Line(frame, "keydown " + k);
        for (int f = frame; every && f < frame + frames; f += every) Line(f, "report r.txt");
        frame += frames;
        for (const auto& k : keys) Line(frame, "keyup " + k);
        return Report();
    }
    int Wait(int frames, int every = 0) {
        for (int f = frame + every; every && f < frame + frames; f += every)
            Line(f, "report r.txt");
        frame += frames;
        const int at = frame;
        Line(at, "report r.txt");
        return at;
    }
    int WaitUntil(int at, int every = 0) { return Wait(at - frame, every); }
    int Press(const std::string& key) {
        Line(frame, "press " + key);
        frame += 2;
        const int at = frame;
        Line(at, "report r.txt");
        return at;
    }
    void Type(const std::string& text) {
        Line(frame, "text " + text);
        frame += 10;
    }
    void Capture(const std::string& name) { Line(frame, "capture " + name); }
    std::string Text() const { return text_ + std::to_string(frame + 5) + " close\n"; }

private:
    int Report() {
        const int at = frame;
        Line(at, "report r.txt");
        ++frame;
        return at;
    }
    void Line(int f, const std::string& command) {
        text_ += std::to_string(f) + " " + command + "\n";
    }
    std::string text_;
};

// The state reports of a run by frame: name -> value.
using Report = std::map<std::string, std::string>;
std::map<int, Report> ParseReports(const std::string& text) {
    std::map<int, Report> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;  // "frame"
        int frame = 0;
        words >> frame;
        words.ignore(1);  // ':'
        Report r;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq != std::string::npos)
                r[word.substr(0, eq)] = word.substr(eq + 1);
        }
        out[frame] = r;
    }
    return out;
}

class CastleRun : public e2e::ProgramRun {
protected:
    std::map<int, Report> reports;

    const Report& At(int frame) {
        static const Report none;
        const auto it = reports.find(frame);
        EXPECT_NE(it, reports.end()) << "no report at frame " << frame;
        return it == reports.end() ? none : it->second;
    }
    static int Int(const Report& r, const std::string& name) {
        const auto it = r.find(name);
        return it == r.end() ? -1000000 : std::atoi(it->second.c_str());
    }
    static std::string Text(const Report& r, const std::string& name) {
        const auto it = r.find(name);
        return it == r.end() ? "" : it->second;
    }
    // The hero's x and y of a report.
    static std::pair<int, int> Hero(const Report& r) {
        const std::string h = Text(r, "hero");
        const auto comma = h.find(',');
        if (comma == std::string::npos)
            return {-1, -1};
        return {std::atoi(h.c_str()), std::atoi(h.c_str() + comma + 1)};
    }
    // The reports of frames first..last.
    std::vector<Report> Between(int first, int last) {
        std::vector<Report> out;
        for (auto it = reports.lower_bound(first); it != reports.end() && it->first <= last; ++it)
            out.push_back(it->second);
        return out;
    }
    // Hero pixels around the hero's reported feet in a captured frame.
    static int HeroPixels(const platform::RgbaImage& image, const Report& r) {
        const auto [x, y] = Hero(r);
        if (image.width != 800 || x < 24 || x > 776 || y < 64 || y > 540)
            return 0;
        return CountPixels(image, x - 24, y - 62, x + 24, y + 2, IsHeroCoat);
    }
};

TEST_F(CastleRun, PlayTheEpisodeToItsEndAndEnterTheHighScoreTable) {
    // After the completed screen the end screen comes when the Castle is the only episode.
    const std::string episodes =
        testsupport::ReadFile(std::string(KR_SOURCE_DIR) + "/demo/kestrunde2/Levels/Levels.txt");
    std::size_t episodeCount = 0;
    for (auto at = episodes.find("*EPISODE"); at != std::string::npos;
         at = episodes.find("*EPISODE", at + 1))
        ++episodeCount;
    ASSERT_GE(episodeCount, 1u);
    const bool endScreen = episodeCount == 1;

    ScriptWriter s;
    // Left to the top of the stair at the hole's right edge, down it into the cellar.
    const int stairTop = s.Hold({"Left"}, 18);
    const int landing = s.Hold({"Down"}, 90, 5);
    // Off the landing, up the second stair (its gold at the foot), along the ledge to the key.
    s.Hold({"Right"}, 38);
    const int climbed = s.Hold({"Up"}, 120, 10);
    const int key = s.Hold({"Right"}, 165);
    s.Capture("key.png");
    // Off the ledge into the pool, to the teleport, and back up to the start with it.
    s.Hold({"Left"}, 100);
    const int swum = s.Hold({"Right"}, 95, 10);
    s.Hold({"Down"}, 5);
    const int teleported = s.Wait(5);
    // A jump over the hole; through the shop door and the pool with its gem.
    s.Hold({"Right"}, 10);
    const int jump = s.Hold({"Right", "Space"}, 10, 2);
    const int pool = s.Hold({"Right"}, 140, 10);
    // Onto the block as the lift comes, which carries the hero into the gate level.
    s.Hold({"Right"}, 20);
    s.Hold({"Right", "Space"}, 8);
    s.Hold({"Right"}, 30);
    const int onTheLift = s.WaitUntil(1330, 10);
    // Off the lift into the lava: burnt until the spare life is gone, and once more.
    s.Hold({"Right"}, 50);
    const int burnt = s.WaitUntil(1580, 10);
    s.Capture("burnt.png");
    // Out of the lava to the food, then the orc: face it and throw the axe until it falls
    // (within five seconds; the rest is room for a livelier orc).
    const int fed = s.Hold({"Right"}, 30);
    s.Hold({"Left"}, 1);
    const int fought = s.Hold({"Left Ctrl"}, 400, 10);
    // To the gate, which opens with the key: the way out, and its message.
    const int atTheGate = s.Hold({"Right"}, 85);
    s.Hold({"Down"}, 5);
    const int out = s.Wait(10);
    s.Capture("out.png");
    const int read = s.Press("Left Ctrl");
    // The yard's treasure while the episode ends.
    const int yard = s.Hold({"Right"}, 200);
    const int completed = s.Wait(460, 20);
    s.Capture("completed.png");
    s.Press("Return");
    s.Wait(60);
    if (endScreen) {
        s.Press("Return");
        s.Wait(60);
    }
    s.Capture("entry.png");
    s.Type("Gimli");
    s.Press("Return");
    s.Wait(30);
    s.Capture("table.png");

    // About 2900 frames: a machine busy with other work may take minutes for them.
    UseScript(s.Text());
    ASSERT_EQ(Wait(Start({}), std::chrono::minutes(10)), 0) << Output();
    const std::string log = Log();
    reports = ParseReports(testsupport::ReadFile(runDir + "/r.txt"));
    ASSERT_FALSE(reports.empty()) << Output();

    std::vector<std::string> screens = {"TitleScreen", "MenuScreen", "EpisodeScreen",
                                        "LoadScreen",  "GameScreen", "CompletedScreen"};
    if (endScreen)
        screens.push_back("EndScreen");
    screens.push_back("ScoreScreen");
    EXPECT_EQ(e2e::Switches(log), screens) << log;
    // No probe of the hero left the grid on the way.
    EXPECT_FALSE(Contains(log, "y1>=0")) << log;
    EXPECT_FALSE(Contains(log, "SCREEN_SIZE")) << log;

    // The level message at the start, closed by fire.
    EXPECT_EQ(Int(At(100), "sub"), 2);
    const Report& start = At(160);
    EXPECT_EQ(Int(start, "sub"), 0);
    EXPECT_EQ(Text(start, "level"), "0,0");
    EXPECT_EQ(Int(start, "lives"), 1);
    EXPECT_EQ(Int(start, "score"), 0);
    EXPECT_EQ(Int(start, "keys"), 0);

    // Down the stair across the start's bottom edge: on the ladder all the way into the
    // cellar, to the landing.
    EXPECT_EQ(Text(At(stairTop), "level"), "0,0");
    bool crossedOnTheStair = false;
    for (const Report& r : Between(stairTop + 6, landing - 10)) {
        EXPECT_EQ(Int(r, "state"), 6) << Text(r, "hero");
        crossedOnTheStair = crossedOnTheStair || Text(r, "level") == "0,1";
    }
    EXPECT_TRUE(crossedOnTheStair);
    EXPECT_EQ(Text(At(landing), "level"), "0,1");
    EXPECT_EQ(Hero(At(landing)).second, 95) << "on the landing";
    EXPECT_TRUE(Contains(log, "Level switched to (0,1)"));

    // Up the second stair with the gold of its foot; the key on the ledge.
    int climbing = 0;
    for (const Report& r : Between(climbed - 100, climbed)) climbing += Int(r, "state") == 6;
    EXPECT_GE(climbing, 5);
    EXPECT_EQ(Int(At(climbed), "score"), 10);
    EXPECT_EQ(Int(At(key), "keys"), 1);
    EXPECT_EQ(Int(At(key), "score"), 110);
    EXPECT_EQ(Hero(At(key)).second, 255) << "on the ledge";
    const auto keyFrame = Capture("key.png");
    ASSERT_EQ(keyFrame.width, 800);
    EXPECT_GT(HeroPixels(keyFrame, At(key)), 50);

    // Swimming through the cellar's pool; the teleport puts the hero back at the start.
    int wet = 0;
    for (const Report& r : Between(swum - 90, swum)) wet += Int(r, "water") == 1;
    EXPECT_GE(wet, 3);
    EXPECT_EQ(Text(At(teleported), "level"), "0,0");
    EXPECT_EQ(Hero(At(teleported)), (std::pair{64, 479}));

    // The jump over the hole, the pool's gem.
    int jumping = 0;
    for (const Report& r : Between(jump - 10, jump)) jumping += Int(r, "state") == 4;
    EXPECT_GE(jumping, 3);
    EXPECT_EQ(Text(At(pool), "level"), "0,0") << "did not fall into the hole";
    EXPECT_EQ(Int(At(pool), "score"), 160);
    EXPECT_EQ(Int(At(pool), "items"), 3);

    // The lift carries the hero across the border into the gate level.
    bool rodeAcross = false;
    std::string previousLevel;
    for (const Report& r : Between(pool, onTheLift)) {
        if (Int(r, "lift") == 1 && previousLevel == "0,0" && Text(r, "level") == "1,0")
            rodeAcross = true;
        previousLevel = Text(r, "level");
    }
    EXPECT_TRUE(rodeAcross);
    EXPECT_EQ(Int(At(onTheLift), "lift"), 1);

    // The lava: burnt three times the spare life is gone and the hero stands up again with
    // full hit points; a fourth burn leaves 60.
    bool revived = false;
    for (const Report& r : Between(onTheLift, burnt))
        revived = revived || (Int(r, "lives") == 0 && Int(r, "hp") == 100);
    EXPECT_TRUE(revived);
    EXPECT_EQ(Int(At(burnt), "lives"), 0);
    EXPECT_EQ(Int(At(burnt), "hp"), 60);
    EXPECT_EQ(Int(At(burnt), "gameover"), 0);
    // The panel's lives digit: "1" before, "0" after.
    const auto burntFrame = Capture("burnt.png");
    EXPECT_GT(CountPixels(burntFrame, 112, 566, 124, 582, IsGold),
              CountPixels(keyFrame, 112, 566, 124, 582, IsGold));
    // The food heals 25.
    EXPECT_EQ(Int(At(fed), "hp"), 85);
    EXPECT_EQ(Int(At(fed), "items"), 4);

    // The orc falls to the axe and pays 20.
    EXPECT_EQ(Int(At(fed), "monsters"), 1);
    EXPECT_EQ(Int(At(fought), "monsters"), 0);
    EXPECT_EQ(Int(At(fought), "score"), Int(At(fed), "score") + 20);

    // With the key the gate leads out: the yard's message, then the end countdown.
    EXPECT_EQ(Text(At(atTheGate), "level"), "1,0");
    EXPECT_EQ(Int(At(atTheGate), "keys"), 1);
    EXPECT_EQ(Text(At(out), "level"), "3,0");
    EXPECT_EQ(Int(At(out), "sub"), 2);
    EXPECT_TRUE(IsParchment(e2e::PixelAt(Capture("out.png"), 400, 300)));
    EXPECT_EQ(Int(At(read), "sub"), 0);
    EXPECT_GT(Int(At(read), "countdown"), 500);
    const int score = Int(At(yard), "score");
    EXPECT_EQ(score, Int(At(read), "score") + 2300) << "the yard's treasure";
    EXPECT_EQ(Text(At(completed), "screen"), "CompletedScreen");

    // The name entry put the whole score in the table.
    const std::string table = testsupport::ReadFile(runDir + "/kr2.hsc");
    ASSERT_EQ(table.size(), 720u);
    EXPECT_TRUE(e2e::TableHolds(table, "Gimli", static_cast<std::uint32_t>(score))) << score;
}

}  // namespace

// Without the key the gate does not open; with all keys (given here by the cheat word) the
// same down action leads out. On the way: over the block into the gate level and a jump
// across the lava.
TEST_F(CastleRun, TheGateStaysShutUntilTheKeyIsFound) {
    ScriptWriter s;
    s.Hold({"Right"}, 125);
    s.Hold({"Right", "Space"}, 8);
    const int platform = s.Hold({"Right"}, 109);
    const int jumped = s.Hold({"Right", "Space"}, 20);
    const int gate = s.Hold({"Right"}, 170, 10);
    s.Hold({"Down"}, 5);
    const int shut = s.Wait(10);
    s.Type("zorbquintex");
    s.Hold({"Down"}, 5);
    const int open = s.Wait(10);

    UseScript(s.Text());
    ASSERT_EQ(Wait(Start({}), std::chrono::minutes(5)), 0) << Output();
    reports = ParseReports(testsupport::ReadFile(runDir + "/r.txt"));
    ASSERT_FALSE(reports.empty()) << Output();

    EXPECT_EQ(Text(At(platform), "level"), "1,0");
    EXPECT_EQ(Hero(At(platform)).second, 415) << "on the platform left of the lava";
    // The jump clears the lava: no burn.
    EXPECT_EQ(Int(At(jumped), "state"), 4);
    for (const Report& r : Between(jumped, gate)) EXPECT_EQ(Int(r, "water"), 0);
    EXPECT_GE(Hero(At(gate)).first, 680) << "in the gate";
    EXPECT_EQ(Int(At(gate), "keys"), 0);
    EXPECT_EQ(Text(At(shut), "level"), "1,0");
    EXPECT_EQ(Int(At(open), "keys"), 1);
    EXPECT_EQ(Text(At(open), "level"), "3,0");
    EXPECT_TRUE(Contains(Log(), "Level switched to (3,0)"));
}
