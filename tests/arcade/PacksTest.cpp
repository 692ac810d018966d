// Packs: the pack files of a scratch folder found, sorted and read, their lines cut to their
// fields, unreadable files, the cap, the models' rows, and the choice by key, digit, fire
// and click with the score file it makes current.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ArenaFixture.h"
#include "arcade/HighScores.h"
#include "arcade/InputPoll.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Packs.h"
#include "render3d/PackedBlock.h"
#include "support/TestSupport.h"

namespace {

using arenatest::ArenaFake;
using testsupport::WriteFile;

// A pack file's bytes as the game stores them: the text packed, every byte scrambled.
std::string PackFileBytes(const std::string& text) {
    std::vector<std::uint8_t> block;
    const std::vector<std::uint8_t> input(text.begin(), text.end());
    // Even an empty text must pack to something, as one row of the line test relies on it. An
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_GT(PackBlock(input, block, 1u << 20, nullptr, false), 0u);
    // Scrambling changes the packed bytes in place, so it has to come last; a reader undoes it
    // before it unpacks.
    ScrambleLevBytes(block);
    return std::string(block.begin(), block.end());
}

// The four lines in the order of the record's fields: name, short info, long info, first config.
// Only the outer two vary between tests.
std::string PackText(const std::string& name, const std::string& first) {
    return name + "\r\nEASY\r\nSIX WAVE\r\n" + first + "\r\n";
}

// Each test gets a scratch folder that is also the working directory, with the pack list, the
// scores and the level counter in a known state. BuildPackListIn fills PackList and the scene's
// models, and ChoosePack then reads the key table and sets NextConfigName and ScoreFileName. All
// of these are globals, hence the resets on both sides of a test.
class Packs : public ArenaFake {
protected:
    void SetUp() override {
        ArenaFake::SetUp();
        ResetPacks();
        ResetHighScores();
        // Score files are named without a folder, so this is what makes them land in the scratch
        // folder and not where the tests were started.
        chdir = std::make_unique<testsupport::ScopedChdir>(dir.path());
        // Building a list takes one off this counter, so a test that looks at it needs a fixed
        // start: -1 becomes -2.
        LevelCounter = -1;
    }
    void TearDown() override {
        // The working directory is left first, while the folder is still there; dir itself lasts
        // until the fixture is destroyed.
        chdir.reset();
        ResetPacks();
        ResetHighScores();
        ClearModelRegistry();
        ArenaFake::TearDown();
    }
    void Pack(const std::string& file, const std::string& text) {
        WriteFile(dir / file, PackFileBytes(text));
    }
    // A registry entry of the name, not loaded, hoverable at scale 1; its index.
    static int Register(const char* name) {
        // The entry is written straight into the first free slot, without a check of the
        // registry's size. The count goes up last, so the value returned is the slot just filled.
        ModelRegistryEntry& e = ModelRegistry[ModelRegistryCount];
        e.name = name;
        e.model = -1;
        e.scaleFactor = 1.0f;
        e.loadScale = 1.0f;
        return ModelRegistryCount++;
    }
    // Walks with a pointer of its own, so PackList.current, which a test compares with the first
    // record, is not moved.
    static std::vector<PackRecord*> Records() {
        std::vector<PackRecord*> out;
        for (PackRecord* p = PackList.first; p != nullptr; p = p->next) out.push_back(p);
        return out;
    }
    // The objects come in list order, which lets a test pair model i with record i.
    static std::vector<GameObject*> Models() {
        std::vector<GameObject*> out;
        for (GameObject* o = SceneObjectList.first; o != nullptr; o = o->next) out.push_back(o);
        return out;
    }
    // One poll's pack choice with the key held.
    static ControlRecord ChooseWith(int code, int fire = 0) {
        ControlRecord state;
        state.fire = fire;
        // Code 0 stands for no key, for the calls that try fire alone or nothing at all.
        if (code != 0)
            MarkKeyDown(code);
        ChoosePack(state);
        // ChoosePack releases F-keys only. A digit left in the table would choose its pack again
        // in the next call, so the whole table is emptied.
        ClearKeyTable();
        return state;
    }

    // Declared before chdir and so destroyed after it: the folder outlives the stay in it even if
    // TearDown did not get that far.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedChdir> chdir;
};

TEST_F(Packs, FilesAreMatchedWithCaseIgnoredAndSortedByteByByte) {
    for (const char* name : {"pack2.xml.lev", "pack10.xml.lev", "Pack1.XML.LEV", "pack.xml.lev",
                             "pack3.xml", "pack4.xml.lev.bak", "apack5.xml.lev", "packs.txt"})
        WriteFile(dir / name, "x");
    // The folder and the named pipe carry matching names, so only their type can keep them out.
    // Opening a pipe that has no writer would block the search.
    std::filesystem::create_directory(dir.path() + "/pack9.xml.lev");
    ASSERT_EQ(mkfifo((dir / "pack8.xml.lev").c_str(), 0600), 0);
    WriteFile(dir / "pack7\\x.xml.lev", "x");
    // '.' sorts before the digits and '1' before '2', which gives pack, pack1, pack10, pack2. Case
    // is ignored in the order too: by raw bytes the capital P of Pack1 would come first.
    EXPECT_EQ(FindPackFiles(dir.path()),
              (std::vector<std::string>{"pack.xml.lev", "Pack1.XML.LEV", "pack10.xml.lev",
                                        "pack2.xml.lev"}));
    EXPECT_TRUE(FindPackFiles(dir / "missing").empty());
}

TEST_F(Packs, LinesAreReadWithinTheTextAndCutToTheirFields) {
    struct Case {
        std::string text;
        std::string name, shortInfo, longInfo, firstConfig;
    };
    const std::string longLine(300, 'L');
    // A last line without its line end still counts, and lines that are not there leave empty
    // fields. An empty text, properly packed, is still a pack, unlike an empty file. The
    // 300-character lines show the room of each field: 127, 31, 63 and 63 characters.
    const Case cases[] = {
        {PackText("CLASSIC", "level1.xml"), "CLASSIC", "EASY", "SIX WAVE", "level1.xml"},
        {"ONE\r\nTWO", "ONE", "TWO", "", ""},
        {"ONLY", "ONLY", "", "", ""},
        {"", "", "", "", ""},
        {"A\r\nB\r\nC\r\nD", "A", "B", "C", "D"},
        {"A\r\nB\r", "A", "B", "", ""},
        {"A\0B\r\nC\r\n", "A", "", "", ""},
        {longLine + "\r\n" + longLine + "\r\n" + longLine + "\r\n" + longLine + "\r\n",
         std::string(127, 'L'), std::string(31, 'L'), std::string(63, 'L'), std::string(63, 'L')},
    };
    for (const Case& c : cases) {
        // Twenty characters name the row well enough; the last one is over a thousand long.
        SCOPED_TRACE(c.text.substr(0, 20));
        ResetPacks();
        std::filesystem::remove(dir / "pack1.xml.lev");
        Pack("pack1.xml.lev", c.text);
        BuildPackListIn(dir.path());
        // An ASSERT, as the record is dereferenced on the next line.
        ASSERT_EQ(PackList.count, 1);
        const PackRecord& p = *PackList.first;
        EXPECT_EQ(std::string(p.name), c.name);
        EXPECT_EQ(std::string(p.shortInfo), c.shortInfo);
        EXPECT_EQ(std::string(p.longInfo), c.longInfo);
        EXPECT_EQ(std::string(p.firstConfig), c.firstConfig);
    }
    // The splitter on its own, on bytes that end right after a CR (ASan watches the end).
    const std::vector<std::uint8_t> cr = {'X', '\r'};
    EXPECT_EQ(SplitPackLines(cr).lines[0], "X");
    EXPECT_EQ(SplitPackLines(cr).lines[1], "");
}

TEST_F(Packs, ThreePacksStandInOneRowFivePacksStartASecond) {
    // Takes a slot ahead of PACK2, so that PACK2's index cannot be 0 and a field left at zero
    // would not pass for it.
    Register("OTHER");
    const int pack2 = Register("PACK2");
    for (int n : {3, 5}) {
        SCOPED_TRACE(n);
        ResetPacks();
        // Models() returns the whole scene list, so objects of the three-pack round would spoil
        // the count of the five-pack round.
        SceneObjectList.Clear();
        for (int i = 1; i <= n; ++i)
            Pack("pack" + std::to_string(i) + ".xml.lev",
                 PackText("P" + std::to_string(i), "first" + std::to_string(i) + ".xml"));
        LevelCounter = -1;
        BuildPackListIn(dir.path());
        EXPECT_EQ(LevelCounter, -2) << "the pack table is no level";
        ASSERT_EQ(PackList.count, n);
        EXPECT_EQ(PackList.current, PackList.first);
        const auto models = Models();
        ASSERT_EQ(int(models.size()), n);
        // Four columns 4 apart from x = -6, and rows 3 apart from y = 2.5. The fifth pack, i = 4,
        // is column 0 of row 1: (-6, -0.5).
        const float expected[5][2] = {{-6, 2.5f}, {-2, 2.5f}, {2, 2.5f}, {6, 2.5f}, {-6, -0.5f}};
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(*models[i]->posX, expected[i][0]) << i;
            EXPECT_EQ(*models[i]->posY, expected[i][1]) << i;
            EXPECT_EQ(*models[i]->posZ, 0.0f);
            EXPECT_EQ(models[i]->link, kPackFirstKey + i);
            EXPECT_EQ(Records()[i]->keyCode, kPackFirstKey + i);
            EXPECT_EQ(Records()[i]->scoreFile, "pack" + std::to_string(i + 1) + ".hs");
            // Only PACK2 is registered: the others get no model, yet keep their keys.
            EXPECT_EQ(models[i]->model, i == 1 ? pack2 : -1);
        }
        // Brings the folder back to three packs for the part after the loop. In the first round
        // these files do not exist, and remove then just returns false.
        std::filesystem::remove(dir / "pack4.xml.lev");
        std::filesystem::remove(dir / "pack5.xml.lev");
    }
    // Three packs again: each of F1..F3 and "1".."3" chooses its own.
    ResetPacks();
    BuildPackListIn(dir.path());
    ASSERT_EQ(PackList.count, 3);
    for (int i = 0; i < 3; ++i) {
        // Both codes must lead to the same pack, so each is tried on its own, with a fresh state
        // and an empty key table.
        for (int code : {kPackFirstKey + i, kVkDigit1 + i}) {
            SCOPED_TRACE(code);
            const ControlRecord state = ChooseWith(code);
            EXPECT_EQ(state.packChosen, 1);
            EXPECT_EQ(NextConfigName, "first" + std::to_string(i + 1) + ".xml");
            EXPECT_EQ(ScoreFileName, "pack" + std::to_string(i + 1) + ".hs");
        }
    }
    EXPECT_EQ(ChooseWith(kPackFirstKey + 3).packChosen, 0) << "no fourth pack";
    EXPECT_EQ(ChooseWith(0, 1).packChosen, 0) << "fire chooses only the one pack of a table";
}

TEST_F(Packs, ChoosingReleasesTheKeyWritesTheDefaultsAndTheLastPackWins) {
    Pack("pack1.xml.lev", PackText("ONE", "a.xml"));
    Pack("pack2.xml.lev", PackText("TWO", "b.xml"));
    BuildPackListIn(dir.path());
    ASSERT_EQ(PackList.count, 2);
    // The file must be missing beforehand, or finding it later would not show that the choice
    // wrote it.
    ASSERT_FALSE(ScoreFileExists("pack2.hs"));

    // The key is marked by hand here, since ChooseWith empties the key table and would hide
    // whether ChoosePack released the key.
    MarkKeyDown(kPackFirstKey + 1);
    ControlRecord state;
    ChoosePack(state);
    EXPECT_EQ(state.packChosen, 1);
    EXPECT_FALSE(KeyHeld(kPackFirstKey + 1)) << "the F-key is released";
    EXPECT_TRUE(ScoreFileExists("pack2.hs")) << "the defaults were written";
    ScoreTable table;
    ReadScoreFile("pack2.hs", table);
    EXPECT_EQ(table[0].score, DefaultScoreTable()[0].score);

    // F1 and "2" at once: the later pack of the list wins.
    MarkKeyDown(kPackFirstKey);
    MarkKeyDown(kVkDigit1 + 1);
    // packChosen is still 1 from the choice above and would make a later check pass by itself.
    state = {};
    ChoosePack(state);
    EXPECT_EQ(NextConfigName, "b.xml");
    EXPECT_EQ(ScoreFileName, "pack2.hs");
    // The key of the pack that lost is released as well, so it does not choose a.xml on a later
    // poll.
    EXPECT_FALSE(KeyHeld(kPackFirstKey));
    EXPECT_TRUE(KeyHeld(kVkDigit1 + 1)) << "only F-keys are released";
    // The "2" is still held. Without this it would choose the second pack again in the poll below
    // and win over F1.
    ClearKeyTable();

    // Through the poll, as the game runs it.
    ConnectPacks();
    MarkKeyDown(kPackFirstKey);
    state = {};
    PollControls(state);
    EXPECT_EQ(state.packChosen, 1);
    EXPECT_EQ(NextConfigName, "a.xml");
    EXPECT_EQ(ScoreFileName, "pack1.hs");
}

TEST_F(Packs, OnePackIsChosenByFireAndItsModelByAClick) {
    Register("PACK1");
    Pack("pack1.xml.lev", PackText("ONE", "a.xml"));
    BuildPackListIn(dir.path());
    ASSERT_EQ(PackList.count, 1);
    EXPECT_EQ(ChooseWith(0, 1).packChosen, 1);
    EXPECT_EQ(ChooseWith(0, 0).packChosen, 0);

    // A click on the model marks its F-key, which the next poll reads.
    GameObject& badge = *SceneObjectList.first;
    // The only model stands at the first place of the grid, (-6, 2.5). A box of 1 to each side
    // covers x -7 to -5 and y 1.5 to 3.5, and the mouse at (-6.5, 2.0) is inside it.
    badge.boxMin[0] = badge.boxMin[1] = -1.0f;
    badge.boxMax[0] = badge.boxMax[1] = 1.0f;
    MouseX = -6.5f;
    MouseY = 2.0f;
    MarkKeyDown(1);  // the left button
    badge.TickSceneObject();
    EXPECT_TRUE(KeyHeld(kPackFirstKey));
    ControlRecord state;
    ChoosePack(state);
    EXPECT_EQ(state.packChosen, 1);
}

TEST_F(Packs, AnUnreadableFileEndsTheSearchAndNoModelsAreMade) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // A valid pack that loses its last four bytes: it is scrambled and packed like a good one, so
    // the fault shows only when it is unpacked.
    std::string damaged = PackFileBytes(PackText("BROKEN", "c.xml"));
    damaged.resize(damaged.size() - 4);
    for (const Case& c :
         {Case{"empty", ""}, Case{"three bytes", "abc"},
          Case{"plain text", "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\n"}, Case{"cut short", damaged}}) {
        SCOPED_TRACE(c.label);
        ResetPacks();
        SceneObjectList.Clear();
        Pack("pack1.xml.lev", PackText("ONE", "a.xml"));
        WriteFile(dir / "pack2.xml.lev", c.bytes);
        // Readable, but sorted behind the bad file, so it must not reach the list.
        Pack("pack3.xml.lev", PackText("THREE", "c.xml"));
        LevelCounter = 4;
        BuildPackListIn(dir.path());
        // The counter goes down although the search failed; finding pack files is enough for that.
        EXPECT_EQ(LevelCounter, 3);
        ASSERT_EQ(PackList.count, 1);
        EXPECT_STREQ(PackList.first->name, "ONE");
        // ONE was read before the failure and stays in the list, yet it has no model: models are
        // made only when every file could be read.
        EXPECT_TRUE(SceneObjectList.Empty());
    }
}

TEST_F(Packs, NoPackFilesChangeNothing) {
    // The ending matches but the name does not begin with "pack", so nothing is found and the
    // counter stays, unlike with an unreadable pack.
    WriteFile(dir / "config.xml.lev", "x");
    LevelCounter = 2;
    BuildPackListIn(dir.path());
    EXPECT_EQ(LevelCounter, 2);
    EXPECT_TRUE(PackList.Empty());
    EXPECT_TRUE(SceneObjectList.Empty());
}

TEST_F(Packs, LongNamesAndTheCapOverflowNothing) {
    // The score file is the whole stem, however long, and becomes the current one whole.
    const std::string stem = "pack" + std::string(196, 'z');
    Pack(stem + ".xml.lev", PackText("LONG", "a.xml"));
    Pack("pack12.xml.lev", PackText("TWELVE", "b.xml"));
    BuildPackListIn(dir.path());
    ASSERT_EQ(PackList.count, 2);
    // '1' sorts before 'z', so pack12 is first and the long name answers to the second F-key.
    EXPECT_EQ(PackList.first->scoreFile, "pack12.hs");
    // The model's name is the score file's name without its ending, in capitals.
    EXPECT_EQ(PackModelName(PackList.first->scoreFile), "PACK12");
    EXPECT_EQ(PackList.last->scoreFile, stem + ".hs");
    ChooseWith(kPackFirstKey + 1);
    EXPECT_EQ(ScoreFileName, stem + ".hs");
    EXPECT_TRUE(ScoreFileExists("pack1.hs")) << "the defaults, as that file is missing";

    // Twenty files: sixteen packs on F1..F16, nothing past them.
    ResetPacks();
    SceneObjectList.Clear();
    std::filesystem::remove(dir / (stem + ".xml.lev"));
    std::filesystem::remove(dir / "pack12.xml.lev");
    for (int i = 0; i < 20; ++i) {
        char name[32];
        // Two digits each, so that the byte order is also the number order and the sixteenth file
        // is pack15.
        std::snprintf(name, sizeof name, "pack%02d.xml.lev", i);
        Pack(name, PackText("P", "p" + std::to_string(i) + ".xml"));
    }
    BuildPackListIn(dir.path());
    ASSERT_EQ(PackList.count, kMaxPacks);
    EXPECT_EQ(PackList.last->keyCode, kPackFirstKey + kMaxPacks - 1);
    EXPECT_EQ(int(Models().size()), kMaxPacks);
    // The sixteenth model, index 15, is in row 15 / 4 = 3, three steps of 3 below the first row: y
    // = -6.5.
    EXPECT_EQ(*Models()[15]->posY, 2.5f - 3 * 3.0f);
    EXPECT_EQ(ChooseWith(kPackFirstKey + kMaxPacks).packChosen, 0);
    EXPECT_EQ(ChooseWith(kPackFirstKey + kMaxPacks - 1).packChosen, 1);
    EXPECT_EQ(NextConfigName, "p15.xml");
    // A pack also answers to its F-key's code less kPackDigitOffset. For sixteen packs those codes
    // run on past the digit 9, and the loop below checks that none of them is a letter.
    EXPECT_EQ(ChooseWith(kPackFirstKey + kMaxPacks - 1 - kPackDigitOffset).packChosen, 1);
    for (int letter = 'A'; letter <= 'Z'; ++letter)
        EXPECT_EQ(ChooseWith(letter).packChosen, 0) << char(letter);
}

// The loader's tag fills the list on the pack table; leaving the table empties it.
TEST_F(Packs, ThePackTableFillsTheListAndItsClearEmptiesIt) {
    // Has to come before the config is read, as it ties the tag and the clearing to the pack list.
    // The files are then looked for in the working directory.
    ConnectPacks();
    Pack("pack1.xml.lev", PackText("ONE", "a.xml"));
    Pack("pack2.xml.lev", PackText("TWO", "b.xml"));
    DispatchScreenConfig("<WAVE><PROCESS_PACKS><LEVEL><PROCESS_PACKS></WAVE>");
    EXPECT_EQ(PackList.count, 2) << "before the first LEVEL the tag is skipped";
    EXPECT_EQ(int(Models().size()), 2);
    ClearConfiguration();
    EXPECT_TRUE(PackList.Empty());
    EXPECT_TRUE(SceneObjectList.Empty());
}

}  // namespace
