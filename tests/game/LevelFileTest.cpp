// The binary level file: its exact layout read back field by field, damaged files, and
// what reading a level file puts into a level (elements, blocks, gems, lights, items,
// sounds, silenced keys, messages, item totals).
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/SoundBank.h"
#include "LevelFixtures.h"
#include "platform/Audio.h"
#include "tools/media/OggWriter.h"

using levelfixtures::Bytes;
using levelfixtures::Picture;

namespace {

// Little-endian bytes written by hand, independent of the writer under test.
struct Builder {
    std::string b;
    Builder& U8(unsigned v) {
        // Keeps the lowest byte only, which lets U16 pass its value on without masking.
        b += static_cast<char>(v & 0xFF);
        return *this;
    }
    // Low byte first. Negative arguments wrap on conversion to unsigned: -300 becomes 0xFED4 in
    // its lower 16 bits and is written as D4 FE.
    Builder& U16(unsigned v) { return U8(v).U8(v >> 8); }
    Builder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Cuts or zero-pads the text to exactly the field width. A text that fills the field gets no
    // terminator, which is the case the reader has to cope with.
    Builder& Name(const std::string& s, std::size_t field) {
        std::string f = s.substr(0, field);
        f.resize(field, '\0');
        b += f;
        return *this;
    }
    Builder& Zeros(std::size_t n) {
        b.append(n, '\0');
        return *this;
    }
};

struct Counts {
    std::uint32_t lights = 0, creatures = 0, elements = 0, items = 0, sounds = 0, keys = 0;
};

// Builds the 88-byte header. The counts end up at offsets 4 (lights), 16 (creatures), 20
// (elements), 56 (items), 60 (sounds) and 64 (keys); the tests that damage counts rely on these.
Builder Header(const Counts& c, std::uint16_t exit = 0) {
    Builder h;
    // The magic is four bytes, LVL and a zero. The top byte AA of the ambient value lands at
    // offset 11, where the reader must ignore it.
    h.Name("LVL", 4).U32(c.lights).U32(0xAA112233).U32(2).U32(c.creatures).U32(c.elements);
    h.Name("Back01", 32).U32(c.items).U32(c.sounds).U32(c.keys).U16(exit).Zeros(18);
    return h;
}

// One record of every kind, with values that show each field's offset and width.
std::string SampleFile() {
    // The counts must match the records below. Note the order: elements come before creatures in
    // the body, although the header counts creatures first.
    Builder f = Header({1, 1, 2, 1, 1, 2}, 1);
    f.U32(0x00C0FFEE).U32(-5).U32(70).U32(128).U32(2).U32(0x123456);  // light
    // Element names fill their whole field in the second record: no terminator in the file.
    f.Name("Wall01", 32).U32(100).U32(-20).U32(0xFFFFFF81).U16(9).Zeros(14);
    // Together with the name, an element record is 32 + 4 + 4 + 4 + 2 + 14 = 60 bytes; the last 14
    // are filler.
    f.Name(std::string(32, 'N'), 32).U32(3).U32(4).U32(0x7E).U16(0).Zeros(14);
    f.U8(7).U8(1).U16(-300).U16(400).U16(55).U8(0xFF).U8(0xEE);            // creature
    f.Name("Gold", 20).U16(-1).U16(500).U16(-25);                          // item
    f.Name("Level.Drip", 64).U16(10).U16(20).U16(90).U32(-100).U32(5000);  // sound
    f.U32(0x00640064).U32(0xDEADBEEF);                                     // silenced keys
    return f.b;
}

// Only a view: the string must live as long as the span is used. A temporary is fine within the
// one call that parses it.
std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(LevelFileFormat, ReadsEveryFieldAtItsOffset) {
    const std::string file = SampleFile();
    LevelFileData d;
    ASSERT_EQ(ParseLevelFile(Span(file), d), LevelFileStatus::Ok);
    EXPECT_EQ(d.ambient, 0x112233u);  // byte 11 is not read
    EXPECT_EQ(d.lightMode, 2u);
    EXPECT_STREQ(d.background, "Back01");
    EXPECT_EQ(d.exitLevel, 1);
    ASSERT_EQ(d.lights.size(), 1u);
    EXPECT_EQ(d.lights[0].colour, 0x00C0FFEEu);
    // Stored as 0xFFFFFFFB, so a correct result shows that the field is read as signed.
    EXPECT_EQ(d.lights[0].x, -5);
    EXPECT_EQ(d.lights[0].y, 70);
    EXPECT_EQ(d.lights[0].radius, 128);
    EXPECT_EQ(d.lights[0].type, 2);
    EXPECT_EQ(d.lights[0].parameter, 0x123456);
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_STREQ(d.elements[0].name, "Wall01");
    EXPECT_EQ(d.elements[0].x, 100);
    EXPECT_EQ(d.elements[0].y, -20);
    // 0xFFFFFF81 cut to its lowest seven bits leaves 1; the set bit 7 and everything above it are
    // dropped.
    EXPECT_EQ(d.elements[0].flags, 0x01u);  // only bits 0..6 are read
    EXPECT_EQ(d.elements[0].sortPriority, 9);
    // The file holds 32 letters without a terminator. The reader keeps 31, so the name always ends
    // within its own field.
    EXPECT_EQ(std::string(d.elements[1].name), std::string(31, 'N'));
    EXPECT_EQ(d.elements[1].flags, 0x7Eu);
    ASSERT_EQ(d.creatures.size(), 1u);
    EXPECT_EQ(d.creatures[0].type, 7);
    EXPECT_EQ(d.creatures[0].direction, 1);
    // Sixteen-bit fields need their sign extended: -300 must not come back as 65236.
    EXPECT_EQ(d.creatures[0].x, -300);
    EXPECT_EQ(d.creatures[0].y, 400);
    EXPECT_EQ(d.creatures[0].hitPoints, 55);
    EXPECT_EQ(d.creatures[0].flags, 0xFF);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_STREQ(d.items[0].name, "Gold");
    EXPECT_EQ(d.items[0].x, -1);
    EXPECT_EQ(d.items[0].y, 500);
    EXPECT_EQ(d.items[0].value, -25);
    ASSERT_EQ(d.sounds.size(), 1u);
    EXPECT_STREQ(d.sounds[0].name, "Level.Drip");
    EXPECT_EQ(d.sounds[0].x, 10);
    EXPECT_EQ(d.sounds[0].y, 20);
    EXPECT_EQ(d.sounds[0].volume, 90);
    EXPECT_EQ(d.sounds[0].periodMin, -100);
    EXPECT_EQ(d.sounds[0].periodMax, 5000);
    EXPECT_EQ(d.silencedKeys, (std::vector<std::uint32_t>{0x00640064, 0xDEADBEEF}));
}

TEST(LevelFileFormat, WriterGivesTheSameBytesForWhatTheReaderKeeps) {
    Builder f = Header({0, 0, 1, 0, 0, 0});
    f.Name("Ladder01", 32).U32(16).U32(32).U32(0x2A).U16(3).Zeros(14);
    f.b[11] = 0;  // bytes the reader drops are written as zero
    LevelFileData d;
    ASSERT_EQ(ParseLevelFile(Span(f.b), d), LevelFileStatus::Ok);
    // Equal bytes also show that the writer fills the unused tail of the header and of each record
    // with zeros, as the builder does.
    EXPECT_EQ(Bytes(WriteLevelFile(d)), f.b);
}

TEST(LevelFileFormat, NamesFillingTheirWholeFieldAreCutBeforeTheLastByte) {
    Builder f = Header({0, 0, 0, 1, 1, 0});
    f.Name(std::string(20, 'I'), 20).U16(1).U16(2).U16(3);
    f.Name(std::string(64, 'S'), 64).U16(1).U16(2).U16(3).U32(4).U32(5);
    LevelFileData d;
    ASSERT_EQ(ParseLevelFile(Span(f.b), d), LevelFileStatus::Ok);
    EXPECT_EQ(std::string(d.items.at(0).name), std::string(19, 'I'));
    EXPECT_EQ(std::string(d.sounds.at(0).name), std::string(63, 'S'));
    // The fields after a completely filled name still read correctly, so cutting the name does not
    // shift what follows.
    EXPECT_EQ(d.sounds[0].periodMax, 5);
}

TEST(LevelFileFormat, ShortFilesAndLyingCountsAreRejected) {
    const std::string file = SampleFile();
    LevelFileData d;
    // Tries every shorter length of a valid file. Below four bytes the magic cannot be complete,
    // and from there on something the counts promise is missing.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const LevelFileStatus s = ParseLevelFile(Span(file.substr(0, n)), d);
        EXPECT_EQ(s, n < 4 ? LevelFileStatus::BadMagic : LevelFileStatus::Truncated) << n;
        // A refused file must leave nothing half read: the same data object is used throughout and
        // stays empty.
        EXPECT_TRUE(d.elements.empty() && d.lights.empty()) << n;
    }
    struct Lie {
        std::size_t offset;
        const char* what;
    };
    for (const Lie& lie : {Lie{4, "lights"}, Lie{16, "creatures"}, Lie{20, "elements"},
                           Lie{56, "items"}, Lie{60, "sounds"}, Lie{64, "keys"}}) {
        std::string bad = file;
        // Sets the count to 0xFFFFFFFF. Multiplied by a record size this no longer fits 32 bits,
        // so a size kept in 32 bits would wrap and could look small enough.
        for (int i = 0; i < 4; ++i) bad[lie.offset + i] = '\xFF';
        std::string error;
        EXPECT_EQ(ParseLevelFile(Span(bad), d, &error), LevelFileStatus::Truncated) << lie.what;
        EXPECT_NE(error.find("counts need"), std::string::npos) << error;
    }
    std::string wrong = file;
    // Replaces the zero after LVL, which shows that the fourth byte of the magic is compared too.
    wrong[3] = 'X';
    EXPECT_EQ(ParseLevelFile(Span(wrong), d), LevelFileStatus::BadMagic);
    // Bytes beyond the records are ignored.
    EXPECT_EQ(ParseLevelFile(Span(file + "extra"), d), LevelFileStatus::Ok);
}

class LevelLoadTest : public levelfixtures::EpisodeFixture {
protected:
    // The level reader is handed a pointer to this object, so it is a member and lasts for the
    // whole test.
    levelfixtures::FakeItemDefinitions items;

    void SetUp() override {
        EpisodeFixture::SetUp();
        // Wall01 gets its sort priority 6 from its group and its water value from its own record.
        // Brick and SmallBrick inherit GEM_INSIDE from Treasure, and Gate belongs to no group.
        WriteElements(
            "*GROUP Walls\n{\n\t*OBTACLE 1\n\t*SORT_PRIORITY 6\n}\n"
            "*GROUP Treasure\n{\n\t*OBTACLE 1\n\t*GEM_INSIDE\n}\n"
            "*ELEMENT Wall01\n{\n\t*BELONGS_TO_GROUP Walls\n\t*WATER 2\n}\n"
            "*ELEMENT Brick\n{\n\t*BELONGS_TO_GROUP Treasure\n}\n"
            "*ELEMENT SmallBrick\n{\n\t*BELONGS_TO_GROUP Treasure\n}\n"
            "*ELEMENT Gate\n{\n}\n");
        Write("Elements/Wall01.jpg", Picture(32, 32, 0x808080));
        // The picture gives the element its size. 48 by 40 leaves room for a gem to be placed at
        // random, while the 20 by 20 of SmallBrick does not.
        Write("Elements/Brick.jpg", Picture(48, 40, 0x805020));
        Write("Elements/SmallBrick.jpg", Picture(20, 20, 0x805020));
        Write("Elements/Gate.jpg", Picture(64, 96, 0x303030));
        ASSERT_EQ(LoadGroups(), 1);
        // Written in capitals while the elements are named Gate and gate, so gates have to be
        // recognised without regard to case.
        std::snprintf(EpisodeSettings.gateOpened, sizeof EpisodeSettings.gateOpened, "GATE");
        // Each entry is a definition index, whether the item can be touched, and whether it adds
        // an episode key.
        items.defs = {{"Gold", {3, true, false}},    {"Sign", {2, false, false}},
                      {"KeyMain", {5, true, true}},  {"GemWhite", {10, true, false}},
                      {"GemRed", {11, true, false}}, {"GemGreen", {12, true, false}}};
        SetItemDefinitionLookup(&items);
    }

    // Writes the file and then loads it through the level table. A position that is already loaded
    // comes back from the table, so loading new bytes there needs FreeAllLevels first.
    Level& Load(const std::string& bytes, int column = 2, int row = 1) {
        Write(LevelFilePath(column, row), bytes);
        Level* level = GetOrLoadLevel(column, row);
        EXPECT_NE(level, nullptr);
        return *level;
    }
};

TEST_F(LevelLoadTest, ElementRecordsBecomeInstancesWithTheFileFlags) {
    LevelFileData d;
    auto element = [&](const char* name, int x, int y, std::uint32_t flags, int sort = 0) {
        LevelFileElement e;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.x = x;
        e.y = y;
        e.flags = flags;
        e.sortPriority = static_cast<std::uint16_t>(sort);
        d.elements.push_back(e);
    };
    element("Wall01", 0, 0, kRecordVisible);  // passable wall
    element("wall01", 32, 0, kRecordSolid | kRecordVisible | kRecordMirrored, 9);
    element("Unknown", 64, 0, kRecordSolid);      // skipped
    element("Wall01", 96, 0, kRecordEmptyBlock);  // empty block
    element("Wall01", 128, 0, kRecordSolid | kRecordVisible | kRecordHiddenBlock);
    element("Gate", 300, 200, kRecordVisible);
    element("gate", 400, 200, kRecordVisible);
    element("Wall01", 5000000, 0, kRecordSolid);          // far outside
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // written as one negated literal.
    element("Wall01", 0, -2147483647 - 1, kRecordSolid);  // as far as the field goes
    Level& level = Load(Bytes(WriteLevelFile(d)));

    const ElementInstance& passable = level.elements[0];
    EXPECT_STREQ(passable.name, "Wall01");
    // Solidity comes from the record: Wall01's group makes it an obstacle, yet this instance stays
    // passable because its record lacks the solid bit.
    EXPECT_EQ(passable.flags, kInstanceInUse | kInstanceVisible);
    EXPECT_EQ(passable.width, 32);
    EXPECT_EQ(passable.water, 2);
    EXPECT_EQ(passable.sortPriority, 6);  // 0 in the file: the element's
    const ElementInstance& solid = level.elements[1];
    EXPECT_EQ(solid.flags, kInstanceInUse | kInstanceSolid | kInstanceVisible | kInstanceMirrored);
    // A sort value other than 0 in the record wins over the 6 from the group.
    EXPECT_EQ(solid.sortPriority, 9);
    EXPECT_EQ(level.elements[2].x, 96);  // the unknown element took no instance

    const ElementInstance& empty = level.elements[2];
    // The record carried only the empty-block bit, so loading adds solid and visible itself.
    EXPECT_EQ(empty.flags & (kInstanceSolid | kInstanceVisible | kInstanceEmptyBlock),
              kInstanceSolid | kInstanceVisible | kInstanceEmptyBlock);
    EXPECT_EQ(level.blocks[0].kind, kBlockEmpty);
    EXPECT_EQ(level.blocks[0].state, 1);
    EXPECT_EQ(level.blocks[0].hitsLeft, 5);
    // Blocks refer to their element by slot, here 2, because the skipped record is not counted.
    EXPECT_EQ(level.blocks[0].instanceIndex, 2);
    EXPECT_EQ(level.blocks[0].x, 96);
    EXPECT_EQ(level.blocks[0].width, 32);
    const ElementInstance& hidden = level.elements[3];
    // The record asked for solid and visible, but a hidden block starts with both off and with
    // state 0.
    EXPECT_EQ(hidden.flags & (kInstanceSolid | kInstanceVisible), 0u);
    EXPECT_EQ(level.blocks[1].kind, kBlockHidden);
    EXPECT_EQ(level.blocks[1].state, 0);
    EXPECT_EQ(level.blocks[1].instanceIndex, 3);

    // Two gate instances: the level is listed twice.
    ASSERT_EQ(GateList.count, 2);
    // Column 2 and row 1 are the defaults of Load, so both entries name the same level.
    EXPECT_EQ(GateList.columns[0], 2);
    EXPECT_EQ(GateList.rows[1], 1);
    // Two walls, two blocks and two gates take slots 0 to 5, so slot 6 is where a far element
    // would have gone.
    EXPECT_EQ(level.elements[6].flags, 0u);  // the far elements were refused
    EXPECT_NE(log.find("lies outside the level"), std::string::npos);
    EXPECT_EQ(CurrentLevel, &level);
}

TEST_F(LevelLoadTest, HeaderLightsSoundsAndSilencedKeys) {
    LevelFileData d;
    d.ambient = 0x102030;
    d.lightMode = 3;
    d.exitLevel = 1;
    std::snprintf(d.background, sizeof d.background, "Back02");
    // Enough lights to fill every usable slot. Each has a different x and parameter, so a light in
    // the wrong slot is noticed.
    for (int i = 0; i < 33; ++i) d.lights.push_back({0x00FF8040u, i, 2 * i, 50, i % 7, 100 + i});
    for (std::uint32_t k = 1; k <= 10; ++k) d.silencedKeys.push_back(k);
    Level& level = Load(Bytes(WriteLevelFile(d)));
    // The ambient colour 0x102030 is split into its three bytes, red from the highest.
    EXPECT_EQ(level.ambientRed, 0x10);
    EXPECT_EQ(level.ambientGreen, 0x20);
    EXPECT_EQ(level.ambientBlue, 0x30);
    EXPECT_EQ(level.lightMode, 3);
    EXPECT_EQ(level.exitLevel, 1);
    EXPECT_STREQ(level.background, "Back02");
    EXPECT_EQ(level.lights[0].inUse, 0);  // slot 0 is never used
    for (int slot = 1; slot < kLevelLightSlots; ++slot) {
        const LightSlot& l = level.lights[slot];
        EXPECT_EQ(l.inUse, 1) << slot;
        // Slots start at 1, so light number i lands in slot i + 1.
        EXPECT_EQ(l.x, slot - 1) << slot;
        EXPECT_EQ(l.red, 0xFF);
        EXPECT_EQ(l.green, 0x80);
        EXPECT_EQ(l.blue, 0x40);
        EXPECT_EQ(l.type, (slot - 1) % 7);
        EXPECT_EQ(l.parameter, 100 + slot - 1);
    }
    // Ten keys are offered; the slots take the first ones in file order.
    for (int i = 0; i < kLevelSilencedSlots; ++i) EXPECT_EQ(level.silencedKeys[i], i + 1u);
}

TEST_F(LevelLoadTest, ItemsCountTowardTheTotalsAndKeysBecomePositions) {
    LevelFileData d;
    auto item = [&](const char* name, int x, int value) {
        LevelFileItem it;
        std::snprintf(it.name, sizeof it.name, "%s", name);
        it.x = static_cast<std::int16_t>(x);
        it.y = 10;
        it.value = static_cast<std::int16_t>(value);
        d.items.push_back(it);
    };
    item("Gold", 1, 10);
    item("Sign", 2, 0);     // untouchable: placed, not counted
    item("Nothing", 3, 0);  // no definition: skipped
    item("KeyMain", 4, 0);  // while levels load: a key position, no item
    item("gold", 5, 20);
    // The flag decides what a key item becomes, so it has to be set before the load. It is global
    // and is set back right after.
    LevelsLoading = 1;
    Level& level = Load(Bytes(WriteLevelFile(d)));
    LevelsLoading = 0;
    // Only the two Gold items count: Sign cannot be touched, Nothing is unknown, and KeyMain
    // became a position.
    EXPECT_EQ(GameState.itemsTotal, 2);
    ASSERT_EQ(KeyPositions.count, 1);
    EXPECT_EQ(KeyPositions.positions[0].column, 2);
    EXPECT_EQ(KeyPositions.positions[0].x, 4);
    EXPECT_NE(log.find("Key position at (2,1)\n"), std::string::npos);
    // Sorted by definition, free slots first: Sign (2) before both Gold (3), in file order.
    const int first = kLevelItemSlots - 3;
    for (int i = 0; i < first; ++i) ASSERT_EQ(level.items[i].definition, 0) << i;
    EXPECT_EQ(level.items[first].definition, 2);
    // Equal definitions keep their file order, so the Gold at x = 1 stays ahead of the one at x =
    // 5.
    EXPECT_EQ(level.items[first + 1].x, 1.0f);
    EXPECT_EQ(level.items[first + 2].x, 5.0f);
    EXPECT_EQ(level.items[first + 2].value, 20);
    EXPECT_EQ(level.items[first + 2].active, 1);
    EXPECT_EQ(level.items[first + 2].column, 2);
    EXPECT_EQ(level.items[first + 2].level, &level);
    EXPECT_LT(level.items[first + 2].animation.frame, 16);
}

TEST_F(LevelLoadTest, GemInsideElementsHideGemsOfTheNextColour) {
    LevelFileData d;
    // The three bricks take white, red and green in turn. Wall01 has no GEM_INSIDE and must not
    // use up a colour.
    for (const char* name : {"Brick", "Brick", "SmallBrick", "Wall01"}) {
        LevelFileElement e;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.x = 100;
        e.y = 200;
        e.flags = kRecordSolid | kRecordVisible;
        d.elements.push_back(e);
    }
    Level& level = Load(Bytes(WriteLevelFile(d)));
    EXPECT_EQ(GemCounter, 3);
    EXPECT_EQ(GameState.secretItemsTotal, 3);
    for (int i = 0; i < 2; ++i) {
        const ItemInstance& gem = level.gems[i];
        EXPECT_EQ(gem.definition, 10 + i);  // GemWhite, then GemRed
        EXPECT_EQ(gem.secret, 1);
        // The gem is placed but inactive, since it is still hidden in its element.
        EXPECT_EQ(gem.active, 0);
        // x + 8 + random(0 .. width - 25), y + 8 + random(0 .. height - 25)
        EXPECT_GE(gem.x, 108.0f);
        // For a Brick at x = 100 and 48 wide, the range is 108 to 131; vertically it is 208 to
        // 223.
        EXPECT_LE(gem.x, 108.0f + 48 - 25);
        EXPECT_GE(gem.y, 208.0f);
        EXPECT_LE(gem.y, 208.0f + 40 - 25);
    }
    // 20 x 20 leaves no room for the random offset: the gem sits at (x + 8, y + 8).
    EXPECT_EQ(level.gems[2].x, 108.0f);
    EXPECT_EQ(level.gems[2].y, 208.0f);
    EXPECT_EQ(level.gems[3].definition, 0);
}

TEST_F(LevelLoadTest, EveryGemInsideElementCountsASecretItem) {
    LevelFileData d;
    // Four bricks, then one Wall01 that hides no gem.
    for (int i = 0; i < 5; ++i) {
        LevelFileElement e;
        std::snprintf(e.name, sizeof e.name, "%s", i == 4 ? "Wall01" : "Brick");
        e.x = 32 * i;
        e.flags = kRecordSolid | kRecordVisible;
        d.elements.push_back(e);
    }
    // The fourth gem would be "GemBlue", which no definition holds: it is not placed, but
    // its element still counts, as each of the others does.
    Level& level = Load(Bytes(WriteLevelFile(d)));
    // The counter moves on for the fourth brick too, although no gem was placed for it, so later
    // elements still get the next colour in turn.
    EXPECT_EQ(GemCounter, 4);
    EXPECT_EQ(GameState.secretItemsTotal, 4);
    EXPECT_EQ(level.gems[2].definition, 12);
    EXPECT_EQ(level.gems[3].definition, 0);
}

TEST_F(LevelLoadTest, DamagedFilesLeaveTheLevelEmptyButStillReadItsMessages) {
    // Messages live in a text file beside the level, named after it with .txt added, and are read
    // on their own.
    Write(LevelFilePath(0, 0) + ".txt",
          "*MESSAGE\n{\n\t*POSX 40\n\t*POSY 50\n\t*TEXT First line\\nsecond line\n}\n"
          "*MESSAGE\n{\n\t*TEXT No position\n}\n");
    LevelFileData d;
    d.elements.resize(1);
    std::snprintf(d.elements[0].name, 32, "Wall01");
    std::string good = Bytes(WriteLevelFile(d));
    struct Case {
        const char* what;
        std::string bytes;
        bool logged;
    };
    // The lying count claims 64 elements: 88 + 64 * 60 = 3928 bytes in a file of 148. Files
    // without the right magic are not logged as damaged, which the last field of each row states.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 1), true},
        {"lying count", good.substr(0, 20) + std::string("\x40\0\0\0", 4) + good.substr(24), true},
        {"wrong magic", "LVX" + good.substr(3), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        // All cases use position (0, 0), so the level of the previous case has to go or
        // GetOrLoadLevel would return it again.
        FreeAllLevels();
        log.clear();
        Level& level = Load(c.bytes, 0, 0);
        EXPECT_EQ(level.elements[0].flags, 0u) << c.what;
        EXPECT_EQ(level.lightMode, 1) << c.what;
        EXPECT_EQ(log.find("is damaged") != std::string::npos, c.logged) << c.what << log;
        ASSERT_TRUE(level.messages[0].text.has_value()) << c.what;
        // The file holds a backslash and an n, which turn into a real CRLF line break in the
        // message.
        EXPECT_EQ(*level.messages[0].text, "First line\r\nsecond line");
        EXPECT_EQ(level.messages[0].x, 40);
        EXPECT_EQ(level.messages[0].y, 50);
        EXPECT_EQ(level.messages[0].active, 1);
        // A message without POSX and POSY is still kept.
        EXPECT_EQ(*level.messages[1].text, "No position");
    }
}

TEST_F(LevelLoadTest, MissingFileGivesAnEmptyLevelInTheTable) {
    Level* level = GetOrLoadLevel(4, 5);
    ASSERT_NE(level, nullptr);
    // LoadFile reports the missing file with 0, yet the level itself exists and holds its
    // defaults.
    EXPECT_EQ(level->LoadFile(LevelFilePath(4, 5).c_str()), 0);
    // The table has 80 columns to a row: column 4 and row 5 give 404.
    EXPECT_EQ(level->index, 4 + 5 * 80);
    EXPECT_EQ(level->column, 4);
    EXPECT_EQ(level->row, 5);
    EXPECT_EQ(level->hasData, 1);
    EXPECT_EQ(level->ambientRed, 255);
    // An empty level is kept in the table like any other, so asking again returns the same object.
    EXPECT_EQ(GetOrLoadLevel(4, 5), level);
    // 80 is the first column past the table; positions outside it give null and create nothing.
    EXPECT_EQ(GetOrLoadLevel(80, 0), nullptr);
    EXPECT_EQ(GetOrLoadLevel(0, -1), nullptr);
    EXPECT_FALSE(LevelFileExists(4, 5));
}

TEST_F(LevelLoadTest, MessagesAreCutAndOnlyFiveAreKept) {
    std::string text;
    // The first text is far too long, the others are three letters that differ per message: aaa
    // would be 0, bbb is 1, up to ggg.
    for (int i = 0; i < 7; ++i)
        text += "*MESSAGE\n{\n\t*TEXT " + std::string(i == 0 ? 600 : 3, 'a' + i) + "\n}\n";
    Write(LevelFilePath(1, 1) + ".txt", text);
    Write(LevelFilePath(1, 1), Bytes(WriteLevelFile({})));
    Level& level = *GetOrLoadLevel(1, 1);
    EXPECT_EQ(level.messages[0].text->size(), static_cast<std::size_t>(kLevelMessageMax));
    // The fifth message is the last one kept; fff and ggg are dropped.
    EXPECT_EQ(*level.messages[4].text, "eee");
}

TEST_F(LevelLoadTest, CollisionGridTakesSolidLadderAndWaterCells) {
    LevelFileData d;
    auto element = [&](const char* name, int x, int y, std::uint32_t flags) {
        LevelFileElement e;
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.x = x;
        e.y = y;
        e.flags = flags;
        d.elements.push_back(e);
    };
    element("Wall01", 16, 0, kRecordSolid | kRecordVisible);  // columns 1-2, rows 0-1
    // 790 / 16 is column 49 and 540 / 16 is row 33. The wall reaches past the right and lower
    // edges, so just rows 33 and 34 of the last column are filled.
    element("Wall01", 790, 540, kRecordSolid);                // mostly outside the grid
    element("Wall01", -8, 100, 0);                            // water only
    Level& level = Load(Bytes(WriteLevelFile(d)));
    // Changed on the instance after loading, so the grid has to take the hazard from the instance
    // and be built afterwards.
    level.elements[2].hazard = 7;
    level.BuildCollisionGrid();
    EXPECT_EQ(level.GetCell(0, 1).flags, kCellSolid);
    EXPECT_EQ(level.GetCell(1, 2).flags, kCellSolid);
    EXPECT_EQ(level.GetCell(0, 3).flags, 0);
    // Column 0 lies left of the wall at x = 16 and stays free. GetCell takes the row first, then
    // the column.
    EXPECT_EQ(level.GetCell(0, 0).flags, 0);
    EXPECT_EQ(level.GetCell(1, 1).water, 2);  // the wall element's water
    EXPECT_EQ(level.GetCell(33, 49).flags, kCellSolid);
    EXPECT_EQ(level.GetCell(34, 49).flags, kCellSolid);
    // -8 / 16 rounds toward zero: the water element starts in column 0 and covers two.
    EXPECT_EQ(level.GetCell(6, 0).water, 2);
    EXPECT_EQ(level.GetCell(6, 1).water, 2);
    EXPECT_EQ(level.GetCell(6, 1).hazard, 7);
    EXPECT_EQ(level.GetCell(6, 2).water, 0);
    // Positions just outside the grid answer with an empty cell, so callers may ask about
    // neighbours at the edges.
    EXPECT_EQ(level.GetCell(-1, 0).flags, 0);
    EXPECT_EQ(level.GetCell(0, 50).flags, 0);
    EXPECT_EQ(level.GetCell(35, 0).flags, 0);
    ASSERT_FALSE(level.WaterCells().empty());
    // Cells are numbered row by row, so index 1 is row 0, column 1, the first cell of the wall
    // with water.
    EXPECT_EQ(level.WaterCells()[0].cellIndex, 1);
    level.FreeGrid();
    EXPECT_FALSE(level.HasGrid());
    // Without a grid GetCell still answers, with an empty cell.
    EXPECT_EQ(level.GetCell(0, 1).flags, 0);
}

TEST_F(LevelLoadTest, SortingByPriorityOrdersTheDrawingAndLeavesTheInstancesInFileOrder) {
    Level level(0);
    const int priorities[] = {5, 1, -1, 3, 1};  // -1: a free slot
    for (int i = 0; i < 5; ++i) {
        if (priorities[i] < 0)
            continue;
        level.elements[i].flags = kInstanceInUse;
        level.elements[i].sortPriority = static_cast<std::uint16_t>(priorities[i]);
        level.elements[i].x = i;
    }
    // The block numbers are element slots, so sorting must leave the instances where they are or
    // blocks would point at other elements.
    level.AddBlock(0, level.elements[0], kBlockEmpty);
    level.AddBlock(3, level.elements[3], kBlockHidden);
    SortLevelElements(level);
    // Priorities 1, 1, 3, 5 give slots 1, 4, 3, 0. Slots 1 and 4 tie and keep their table order,
    // and free slots go last.
    const int expectedOrder[] = {1, 4, 3, 0, 2, 5};  // then the other free slots
    for (int i = 0; i < 6; ++i) EXPECT_EQ(level.drawOrder[i], expectedOrder[i]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(level.elements[i].x, priorities[i] < 0 ? 0 : i) << i;
    EXPECT_EQ(level.blocks[0].instanceIndex, 0);
    EXPECT_EQ(level.blocks[1].instanceIndex, 3);
    // Sorting again after the instances changed starts from the table, not the last order.
    level.elements[1].sortPriority = 9;
    SortLevelElements(level);
    EXPECT_EQ(level.drawOrder[0], 4);
    // With priority 9, slot 1 drops behind 4, 3 and 0 to fourth place, still ahead of the free
    // slots.
    EXPECT_EQ(level.drawOrder[3], 1);
}

TEST_F(LevelLoadTest, FullGateListKeepsOneEntryPerGateLevel) {
    // Each of four levels is added twice, which leaves the full list with a spare second entry per
    // level.
    for (int i = 0; i < 4; ++i) {
        AddGateLevel(i, 0);
        AddGateLevel(i, 0);
    }
    AddGateLevel(9, 9);  // full: takes the place of a second entry
    // By now (9, 9) is listed, and adding it again must not push out another entry.
    AddGateLevel(9, 9);
    int found = 0;
    for (int i = 0; i < GateList.count; ++i) found += GateList.columns[i] == 9;
    EXPECT_EQ(GateList.count, kGateListSize);
    EXPECT_EQ(found, 1);
    for (int c = 0; c < 4; ++c) {
        bool listed = false;
        for (int i = 0; i < GateList.count; ++i) listed |= GateList.columns[i] == c;
        // The new level may take the place of a duplicate only, so each of the first four must
        // still have an entry.
        EXPECT_TRUE(listed) << c;
    }
}

// Level sound emitters and the episode's global sounds with a real sample table.
class LevelSoundTest : public levelfixtures::EpisodeFixture {
protected:
    void SetUp() override {
        EpisodeFixture::SetUp();
        platform::AudioOpenManual();
        platform::Mixer().Reset();
        // The sample table has to exist before FXCreateSample can add to it.
        ASSERT_EQ(FXInit(nullptr), 0);
        const auto ogg = oggwriter::EncodeOgg(oggwriter::Tone(440.0, 0.05, 22050), 1, 22050);
        // Loading keeps only sounds whose sample is known, so one real sample is registered under
        // the name that the tests use.
        ASSERT_GE(FXCreateSample("Level.Drip", ogg.data(), static_cast<int>(ogg.size()), 1), 0);
        // Sets the episode path under which LoadGlobalSounds looks for global_sounds.ini.
        BoundedCopyPath("Levels\\Test");
    }
    void TearDown() override {
        FXShutdown();
        platform::Mixer().Reset();
        EpisodeFixture::TearDown();
    }
};

TEST_F(LevelSoundTest, EmittersKeepKnownSamplesInTheFirstFreeSlots) {
    LevelFileData d;
    auto sound = [&](const char* name, int volume) {
        LevelFileSound s;
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.x = 10;
        s.y = 20;
        s.volume = static_cast<std::uint16_t>(volume);
        s.periodMin = 100;
        s.periodMax = 900;
        d.sounds.push_back(s);
    };
    sound("Level.Nothing", 50);  // unknown: skipped
    sound("level.drip", 0);      // volume 0 leaves its slot free
    // Volume marks a slot as taken, so the first of these overwrites the silent one before it and
    // slot 0 ends up with volume 10.
    for (int i = 0; i < 9; ++i) sound("Level.Drip", 10 + i);
    Write(LevelFilePath(0, 0), Bytes(WriteLevelFile(d)));
    Level& level = *GetOrLoadLevel(0, 0);
    for (int i = 0; i < kLevelEmitterSlots; ++i) {
        EXPECT_EQ(level.emitters[i].volume, 10 + i) << i;
        // A loaded emitter is not marked in use, unlike a global sound, which is marked as soon as
        // it is read.
        EXPECT_EQ(level.emitters[i].inUse, 0);
    }
    EXPECT_STREQ(level.emitters[0].sampleName, "Level.Drip");
    EXPECT_EQ(level.emitters[0].periodMax, 900);
}

TEST_F(LevelSoundTest, GlobalSoundsAreReadUpToTheFirstMissingSection) {
    Write("Levels/Test/global_sounds.ini",
          "[Sound 0]\nName = Level.Drip\nPosX = 3\nPosY = 4\nVolume = 60\nPeriod_min = 1000\n"
          "Period_max = 2000\n"
          "[Sound 1]\nName = Level.Unknown\nVolume = 60\n"
          "[Sound 2]\nName = Level.Drip\nVolume = 30\n"
          "[Sound 4]\nName = Level.Drip\nVolume = 20\n");
    ASSERT_TRUE(LoadGlobalSounds());
    EXPECT_EQ(GlobalSounds[0].volume, 60);
    EXPECT_EQ(GlobalSounds[0].inUse, 1);
    // The key packs the two positions as 3 * 65536 + 4. Sections without positions get 0.
    EXPECT_EQ(GlobalSounds[0].key, 3 << 16 | 4);
    EXPECT_EQ(GlobalSounds[0].periodMin, 1000);
    EXPECT_EQ(GlobalSounds[0].periodMax, 2000);
    EXPECT_EQ(GlobalSounds[1].volume, 30);  // the unknown sample took no slot
    EXPECT_EQ(GlobalSounds[1].key, 0);
    // An unknown sample is merely skipped, but a gap in the numbering ends the reading, so [Sound
    // 4] is never reached.
    EXPECT_EQ(GlobalSounds[2].volume, 0);  // "Sound 3" is missing: reading stops
    BoundedCopyPath("Levels\\Nowhere");
    EXPECT_FALSE(LoadGlobalSounds());
    // The old sounds are cleared even when the new episode has no file, so they do not go on
    // playing there.
    EXPECT_EQ(GlobalSounds[0].volume, 0);
}

}  // namespace
