/*
 * Checks the light grid over the 800 x 544 playfield: how static and dynamic lights add up on its
 * vertices, how solid cells block them, and how the result changes a 16-bit picture, in software
 * or through Direct3D. The code under test works on globals such as CurrentLevel, LightGrid,
 * DynamicLights and the colour tables, so the base fixture resets them around each test. Where a
 * test needs a grid, it creates that first, which gives black vertices, then adds lights or writes
 * colours, and last runs a pass over a buffer. The second fixture adds a display, a rasteriser and
 * a detail level.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include "Engine/Flames.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Graphics/PixelFormat.h"
#include "game/Config.h"
#include "game/Elements.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/screens/OptionScreen.h"
#include "platform/RasterDevice.h"
#include "platform/Video.h"
#include "support/TestSupport.h"

// GoogleTest streams a LightColour through this when a comparison fails, so a mismatch reads as
// (r,g,b) and not as raw bytes. It stays outside the anonymous namespace so that
// argument-dependent lookup can find it.
std::ostream& operator<<(std::ostream& os, const LightColour& c) {
    return os << "(" << c.red << "," << c.green << "," << c.blue << ")";
}

namespace {

// A current level of its own, 5-6-5 colour tables, default settings and clip.
class LightingTest : public ::testing::Test {
protected:
    // CurrentLevel is a plain pointer to this object. GoogleTest builds a new fixture for each
    // test, so elements and lights do not carry over.
    std::unique_ptr<Level> level = std::make_unique<Level>(0);

    // Is555 and the colour tables describe the same pixel format and are set as a pair; a test
    // that changes one has to change the other.
    void SetUp() override {
        Is555 = 0;
        BuildColorTables(0);
        Settings = GameSettings{};
        DrawClipRect = ClipRect{};
        ClearEffectTables();
        CurrentLevel = level.get();
    }
    // The global pointer is cleared first, while the level still exists; the fixture destroys the
    // level only after this method.
    void TearDown() override {
        CurrentLevel = nullptr;
        FreeLightGrid();
        // The whole record is replaced after the free, so that no cell size or hardware flag is
        // left for the next test.
        LightGrid = LightGridRecord{};
        DynamicLights.fill(DynamicLightSlot{});
        ClearEffectTables();
        DrawClipRect = ClipRect{};
        Settings = GameSettings{};
    }
    // Colours lie row by row with one more vertex than cells in a row: on a 16-pixel grid
    // Vertex(2, 1) is entry 1 x 51 + 2 = 53. The result is a reference, so tests also write
    // through it. There is no range check, and creating or freeing the grid ends the reference's
    // use.
    static LightColour& Vertex(int column, int row) {
        return LightGrid.colours[static_cast<std::size_t>(row * LightGrid.vertexColumns + column)];
    }
    // A solid 16 x 16 cell at (column, row) of the level's collision grid.
    void SolidCell(int column, int row) {
        // Takes the first free element and leaves those in use alone. With no free element left,
        // nothing is added.
        for (ElementInstance& e : level->elements) {
            if (e.flags & kInstanceInUse)
                continue;
            e.flags = kInstanceInUse | kInstanceSolid;
            e.x = column * 16;
            e.y = row * 16;
            e.width = e.height = 16;
            break;
        }
        // Line walks look at the collision grid, not at the element list, so a new element blocks
        // light only after this rebuild.
        level->BuildCollisionGrid();
    }
};

// Cell size times cell count gives the playfield: 16 x 50 = 800 and 16 x 34 = 544. Colours belong
// to cell corners, hence one more per direction: 51 x 35 = 1785 entries for 16-pixel cells.
TEST_F(LightingTest, GridSizesByCellSize) {
    struct Row {
        int cell, columns, rows;
    } rows[] = {{4, 200, 136}, {8, 100, 68}, {16, 50, 34}, {32, 25, 17}};
    for (const Row& r : rows) {
        ASSERT_EQ(CreateLightGrid(r.cell, 0), 1);
        EXPECT_EQ(LightGrid.columns, r.columns) << r.cell;
        EXPECT_EQ(LightGrid.rows, r.rows) << r.cell;
        EXPECT_EQ(LightGrid.colours.size(),
                  static_cast<std::size_t>((r.columns + 1) * (r.rows + 1)))
            << r.cell;
        EXPECT_EQ(LightGrid.hardware, 0);
    }
    // A cell size of 0 is refused, and the 32-pixel grid left by the loop does not stay usable
    // either.
    EXPECT_EQ(CreateLightGrid(0, 0), 0);
    EXPECT_FALSE(LightGrid.Ready());
    // Without a Direct3D device there is no vertex buffer: the grid works in software.
    ASSERT_EQ(CreateLightGrid(16, 1), 1);
    EXPECT_EQ(LightGrid.hardware, 0);
    EXPECT_TRUE(LightGrid.Ready());
}

// Software grid of 16-pixel cells: vertex points are the cell centres (c x 16 + 8).
TEST_F(LightingTest, LightValuesFromKnownLights) {
    // Light falls off in a straight line to 0 at the radius, and fractions are cut. Column 3 has
    // its point at 3 x 16 + 8 = 56, which is 48 from the light at 8: 200 x (64 - 48) / 64 = 50,
    // and blue 50 x 16 / 64 = 12.5 gives 12. In the "huge position" row the distance is about 1.41
    // x INT_MAX, so it exceeds even that radius.
    struct Row {
        const char* name;
        int x, y, radius;
        std::uint32_t colour;
        int column, row;
        LightColour expected;
    } rows[] = {
        {"at the light", 8, 8, 64, 0xC86432, 0, 0, {200, 100, 50}},
        {"half the radius", 8, 8, 64, 0xC86432, 2, 0, {100, 50, 25}},
        {"half the radius below", 8, 8, 64, 0xC86432, 0, 2, {100, 50, 25}},
        {"three quarters", 8, 8, 64, 0xC86432, 3, 0, {50, 25, 12}},
        {"at the radius", 8, 8, 64, 0xC86432, 4, 0, {0, 0, 0}},
        {"beyond", 8, 8, 64, 0xC86432, 10, 10, {0, 0, 0}},
        {"radius 0", 8, 8, 0, 0xFFFFFF, 0, 0, {0, 0, 0}},
        {"negative radius", 8, 8, -50, 0xFFFFFF, 0, 0, {0, 0, 0}},
        {"far outside", -100000, 8, 64, 0xFFFFFF, 0, 0, {0, 0, 0}},
        {"huge radius", 8, 8, INT_MAX, 0x204060, 0, 0, {0x20, 0x40, 0x60}},
        {"huge position", INT_MAX, INT_MAX, INT_MAX, 0xFFFFFF, 50, 34, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        // Lights are added to what the grid holds, so each row needs a new, black one.
        ASSERT_EQ(CreateLightGrid(16, 0), 1);
        // The light goes into slot 1, as slot 0 is skipped. The count passed below is the end of
        // the slot range, not the number of lights: 2 means slot 1 alone.
        std::array<LightSlot, 2> slots{};
        // The packed colour is split into its bytes: 0xC86432 gives 200, 100 and 50.
        slots[1] = {1,
                    int(r.colour >> 16 & 0xFF),
                    int(r.colour >> 8 & 0xFF),
                    int(r.colour & 0xFF),
                    0,
                    r.radius,
                    r.x,
                    r.y,
                    0,
                    0};
        AccumulateLights(slots, LightGrid.colours, 2, false);
        EXPECT_EQ(Vertex(r.column, r.row), r.expected) << r.name;
    }
}

// All three slots sit on vertex (0, 0) at full strength. Slots 1 and 2 give red 200 + 200 = 400,
// held at 255, green 200 + 10 = 210 and blue 10 + 10 = 20.
TEST_F(LightingTest, LightsAddUpToWhiteAndSlotZeroIsUnused) {
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    std::array<LightSlot, 3> slots{};
    slots[0] = {1, 255, 0, 0, 0, 64, 8, 8, 0, 0};  // never read
    slots[1] = {1, 200, 200, 10, 0, 64, 8, 8, 0, 0};
    slots[2] = {1, 200, 10, 10, 0, 64, 8, 8, 0, 0};
    AccumulateLights(slots, LightGrid.colours, 3, false);
    EXPECT_EQ(Vertex(0, 0), (LightColour{255, 210, 20}));
    // The count limits the slots read.
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    AccumulateLights(slots, LightGrid.colours, 2, false);
    // This is the check that shows slot 0 is skipped: its red of 255 would lift the 200 here,
    // while in the sum above red is at its limit anyway.
    EXPECT_EQ(Vertex(0, 0), (LightColour{200, 200, 10}));
}

TEST_F(LightingTest, SolidCellsCastShadows) {
    SolidCell(2, 0);  // pixels 32..47 of the top row
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    std::array<LightSlot, 2> slots{};
    // The radius of 128 reaches well past the solid cell. Vertex (4, 0) has its point at x 72, 64
    // from the light, so without a shadow it would get 100 x 64 / 128 = 50.
    slots[1] = {1, 100, 100, 100, 0, 128, 8, 8, 0, 0};
    AccumulateLights(slots, LightGrid.colours, 2, true);
    EXPECT_EQ(Vertex(4, 0).red, 0) << "behind the solid cell";
    EXPECT_GT(Vertex(0, 2).red, 0) << "below the light, nothing between";
    EXPECT_GT(Vertex(1, 0).red, 0) << "in front of the solid cell";
    // The same light on a new grid with shadows off proves that the 0 above came from the solid
    // cell and not from the distance.
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    AccumulateLights(slots, LightGrid.colours, 2, false);
    EXPECT_GT(Vertex(4, 0).red, 0) << "without shadows";
}

// The solid cell covers x 32..47 and y 0..15. A walk from x 8 to 33 visits 32 as its last pixel
// and is blocked; one that ends at 32 stops at 31 and is free. The same rule makes a walk of no
// length free, even inside the cell.
TEST_F(LightingTest, LineWalkIncludesTheStartAndStopsBeforeTheEnd) {
    SolidCell(2, 0);
    struct Row {
        int x0, y0, x1, y1;
        bool blocked;
    } rows[] = {
        {8, 8, 72, 8, true},     // across the cell
        {8, 8, 33, 8, true},     // last step at 32
        {8, 8, 32, 8, false},    // the end point itself is not visited
        {40, 8, 40, 100, true},  // starts in the cell
        {40, 8, 40, 8, false},   // no length: nothing visited
        {8, 40, 100, 40, false}, {-500, -500, -100, -100, false},  // outside the level
    };
    for (const Row& r : rows)
        EXPECT_EQ(IsLineBlocked(r.x0, r.y0, r.x1, r.y1), r.blocked)
            << r.x0 << "," << r.y0 << " -> " << r.x1 << "," << r.y1;
    // The fixture still owns the level here; only the global pointer is gone. With no current
    // level, nothing blocks a line.
    CurrentLevel = nullptr;
    EXPECT_FALSE(IsLineBlocked(8, 8, 72, 8));
}

// The end points lie up to 2000000000 pixels and more away, so a walk that took each pixel in turn
// would need billions of steps. The answers must still match those of short lines.
TEST_F(LightingTest, ALightFarOutsideThePlayfieldWalksOnlyTheGrid) {
    SolidCell(2, 0);
    // The clock starts before the line checks and is read after the lighting rebuild, so one limit
    // covers both. A steady clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    // The same answers as near lights: blocked across the cell, free beside it.
    EXPECT_TRUE(IsLineBlocked(8, 8, 2000000000, 8));
    EXPECT_FALSE(IsLineBlocked(8, 40, 2000000000, 40));
    EXPECT_TRUE(IsLineBlocked(40, 8, 40, -2000000000));
    // The line runs down far to the left of the level, so it meets nothing. Its height of
    // 4000000000 is more than a 32-bit int can hold.
    EXPECT_FALSE(IsLineBlocked(-2000000000, -2000000000, -2000000000 + 3, 2000000000));
    // The line spans the whole int range, from right to left. The lowest int is written as a
    // subtraction because 2147483648 itself does not fit an int.
    EXPECT_TRUE(IsLineBlocked(2147483647, 8, -2147483647 - 1, 8));
    // A level-file light far away, with a reach over the whole grid, is lit and shadowed.
    const int slot = AddStaticLight(2000000000, 8, 2147483647, 0xFFFFFF);
    ASSERT_NE(slot, 0);
    // With 8-pixel cells there are 101 x 69 = 6969 vertices that the distant light may have to be
    // traced to, which multiplies the cost of a slow walk.
    ASSERT_EQ(CreateLightGrid(8, 0), 1);
    RebuildStaticLighting();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// AddStaticLight reports a refusal by returning 0. For dynamic lights the test looks at slot 1
// instead, the first one that would be filled.
TEST_F(LightingTest, LightsWithoutAReachAreRefused) {
    for (int radius : {0, -5}) {
        EXPECT_EQ(AddStaticLight(10, 20, radius, 0xFFFFFF), 0) << radius;
        AddDynamicLight(10, 20, radius, 0xFFFFFF, 3);
        EXPECT_EQ(DynamicLights[1].inUse, 0) << radius;
    }
    EXPECT_EQ(level->lights[1].inUse, 0);
}

// The mean is taken over 3 x 3 vertices: 90 / 9 = 10, 18 / 9 = 2 and 9 / 9 = 1 for each of the
// nine around (5, 5). It has to be worked out from the colours before the blur, or the 10 would
// spread on to (3, 5). Border vertices lack some neighbours and keep their colour, but still count
// for inner ones: (1, 1) gets 90 / 9 from the corner.
TEST_F(LightingTest, BlurTakesTheMeanOfInteriorVertices) {
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    Vertex(5, 5) = {90, 18, 9};
    Vertex(0, 0) = {90, 90, 90};  // a corner stays as it is
    BlurLightGrid(LightGrid.colours);
    for (int row = 4; row <= 6; ++row)
        for (int column = 4; column <= 6; ++column)
            EXPECT_EQ(Vertex(column, row), (LightColour{10, 2, 1})) << column << "," << row;
    EXPECT_EQ(Vertex(3, 5), (LightColour{}));
    EXPECT_EQ(Vertex(0, 0), (LightColour{90, 90, 90}));
    EXPECT_EQ(Vertex(1, 1), (LightColour{10, 10, 10}));
}

// Child mode adds 50 to each ambient channel, held at 255: 230 + 50 = 280 becomes 255, 100 becomes
// 150 and 0 becomes 50. The level has no lights, so the vertex shows this starting colour alone.
TEST_F(LightingTest, StaticLightingStartsFromTheAmbient) {
    struct Row {
        int ambient[3];
        int child;
        LightColour expected;
    } rows[] = {
        {{10, 20, 30}, 0, {10, 20, 30}},
        {{0, 0, 0}, 1, {50, 50, 50}},
        {{230, 100, 0}, 1, {255, 150, 50}},
    };
    for (const Row& r : rows) {
        level->ambientRed = r.ambient[0];
        level->ambientGreen = r.ambient[1];
        level->ambientBlue = r.ambient[2];
        Settings.ChildMode = r.child;
        ASSERT_EQ(CreateLightGrid(16, 0), 1);
        RebuildStaticLighting();
        EXPECT_EQ(Vertex(20, 20), r.expected) << r.child;
    }
}

// The return value is the slot taken. Since slot 0 is not used, 0 can stand for "no light added",
// be it for a full table or for a missing level.
TEST_F(LightingTest, StaticLightsFillSlotsOneTo31) {
    EXPECT_EQ(AddStaticLight(10, 20, 30, 0x123456), 1);
    EXPECT_EQ(level->lights[1].red, 0x12);
    EXPECT_EQ(level->lights[1].green, 0x34);
    EXPECT_EQ(level->lights[1].blue, 0x56);
    for (int i = 2; i < kLevelLightSlots; ++i) EXPECT_EQ(AddStaticLight(i, i, 30, 0xFFFFFF), i);
    EXPECT_EQ(AddStaticLight(0, 0, 30, 0xFFFFFF), 0) << "a 32nd light is dropped";
    EXPECT_EQ(level->lights[0].inUse, 0);
    CurrentLevel = nullptr;
    EXPECT_EQ(AddStaticLight(0, 0, 30, 0xFFFFFF), 0);
}

// A dynamic light loses radius / frames per frame: 100 / 4 = 25. A duration of 0 counts as one
// frame, so the shrink is the full 100. The test for black ignores the top byte, which is why
// 0xFF000000 takes no slot.
TEST_F(LightingTest, DynamicLightsTableAndLimits) {
    AddDynamicLight(10, 10, 50, 0xFF000000u, 5);  // black: low 24 bits 0
    EXPECT_EQ(DynamicLights[1].inUse, 0);
    AddDynamicLight(10, 20, 100, 0x00FF8000u, 0);
    EXPECT_EQ(DynamicLights[1].inUse, 1);
    EXPECT_EQ(DynamicLights[1].framesLeft, 1);
    EXPECT_EQ(DynamicLights[1].shrink, 100);
    EXPECT_EQ(DynamicLights[1].green, 0x80);
    AddDynamicLight(0, 0, 100, 0xFFFFFF, 4);
    EXPECT_EQ(DynamicLights[2].shrink, 25);
    // Slots 1 and 2 are taken, so light i lands in slot i. The last five calls find the table full
    // and are dropped; the x of the last slot shows that they overwrote nothing.
    for (int i = 3; i < kDynamicLightSlots + 5; ++i) AddDynamicLight(i, i, 10, 0xFFFFFF, 3);
    EXPECT_EQ(DynamicLights[0].inUse, 0) << "slot 0 is never used";
    EXPECT_EQ(DynamicLights[kDynamicLightSlots - 1].x, kDynamicLightSlots - 1);
}

// Types 1, 3 and 5 become coronas, types 2, 4 and 6 become flames, and type 7 becomes neither.
// Both tables are filled from the front in the order of the light slots.
TEST_F(LightingTest, LevelLightsBecomeCoronasAndFlames) {
    struct Typed {
        int type, parameter;
    } typed[] = {{1, 0x40112233}, {3, 0x7F00FF00}, {5, 0}, {2, 0}, {4, 0}, {6, 0}, {7, 0}};
    // Positions 100 apart let the checks tell by x which light an entry came from.
    int x = 100;
    for (const Typed& t : typed) {
        // The lights share colour and radius, so in the last check the flame at x 400 outshines
        // the plain type 7 light at 700 because of its added white light.
        const int slot = AddStaticLight(x, 200, 40, 0x102030);
        level->lights[static_cast<std::size_t>(slot)].type = t.type;
        level->lights[static_cast<std::size_t>(slot)].parameter = t.parameter;
        x += 100;
    }
    level->ambientRed = level->ambientGreen = level->ambientBlue = 0;
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    // This stands for a light left over from play; setting up the level must clear it.
    AddDynamicLight(1, 1, 10, 0xFFFFFF, 10);
    std::vector<LightColour> firstColours;
    // Adding the flames' white lights or the static lighting a second time would show up in the
    // colours or in the count of white lights.
    for (int pass = 0; pass < 3; ++pass) {  // level switches back to the same level
        SetupLevelLights();
        if (pass == 0)
            firstColours = LightGrid.colours;
        EXPECT_EQ(LightGrid.colours, firstColours) << "no brighter on a return, pass " << pass;
        // A parameter other than 0 is the corona's colour, top byte included. With parameter 0 the
        // light's own 0x102030 is used with a top byte of 0xFF.
        EXPECT_EQ(Coronas[0].colour, 0x40112233u);
        EXPECT_EQ(Coronas[0].type, 1);
        EXPECT_EQ(Coronas[0].x, 100);
        EXPECT_EQ(Coronas[1].colour, 0x7F00FF00u);
        EXPECT_EQ(Coronas[2].colour, 0xFF102030u) << "the light's own colour";
        EXPECT_EQ(Coronas[2].type, 5);
        EXPECT_EQ(Coronas[3].colour, 0u);
        // Half width and height: 32 x 32, 16 x 32 and 4 x 16 quads.
        const int sizes[3][3] = {{400, 16, 16}, {500, 8, 16}, {600, 2, 8}};
        for (int i = 0; i < 3; ++i) {
            // Flames made from level lights carry -1 in inUse; 0 marks a free slot.
            EXPECT_EQ(Flames[static_cast<std::size_t>(i)].inUse, -1);
            EXPECT_EQ(Flames[static_cast<std::size_t>(i)].x, sizes[i][0]);
            EXPECT_EQ(Flames[static_cast<std::size_t>(i)].halfWidth, sizes[i][1]);
            EXPECT_EQ(Flames[static_cast<std::size_t>(i)].height, sizes[i][2]);
        }
        EXPECT_EQ(Flames[3].inUse, 0);
        // One white light of radius 64 per flame, however often the level is set up.
        int white = 0;
        // The seven lights added above have radius 40 and a dark colour, so this counts only the
        // lights made for flames. Without reuse the third pass would find nine.
        for (const LightSlot& l : level->lights)
            if (l.inUse && l.radius == 64 && l.red == 255 && l.green == 255 && l.blue == 255)
                ++white;
        EXPECT_EQ(white, 3) << "pass " << pass;
        EXPECT_EQ(DynamicLights[1].inUse, 0);
    }
    // The flame's white light is part of the static lighting.
    EXPECT_GT(Vertex(400 / 16, 200 / 16).red, Vertex(700 / 16, 200 / 16).red);
}

// The software pass on one lit cell (column 2, row 1: pixels 32..47, 16..31) of a black
// grid, in each light mode and both display formats.
TEST_F(LightingTest, SoftwarePassInEachModeAndFormat) {
    // Worked example for 5-6-5 white, which widens to 248, 252, 248, under light 128, 64, 255.
    // Mode 1 multiplies: 124, 63, 247, packed as 15, 15, 30 = 0x79FE. Mode 2 doubles that up to
    // 255: 248, 126, 255, packed as 31, 31, 31 = 0xFBFF. Mode 3 adds the light to black: 16, 16,
    // 31 = 0x821F. Modes 0 and 4 change nothing.
    struct Row {
        int is555;
        int mode;
        std::uint16_t before, inside, outside;
    } rows[] = {
        {0, 1, 0xFFFF, 0x79FE, 0x0000}, {0, 2, 0xFFFF, 0xFBFF, 0x0000},
        {0, 3, 0x0000, 0x821F, 0x0000}, {0, 4, 0xFFFF, 0xFFFF, 0xFFFF},
        {1, 1, 0x7FFF, 0x3CFE, 0x0000}, {1, 2, 0x7FFF, 0x7DFF, 0x0000},
        {1, 3, 0x0000, 0x411F, 0x0000}, {1, 0, 0x7FFF, 0x7FFF, 0x7FFF},
    };
    for (const Row& r : rows) {
        Is555 = r.is555;
        BuildColorTables(r.is555);
        level->lightMode = r.mode;
        ASSERT_EQ(CreateLightGrid(16, 0), 1);
        // The software pass lights a whole cell with the colour of its top left vertex, so one
        // vertex is enough to light one cell evenly.
        Vertex(2, 1) = {128, 64, 255};
        std::vector<std::uint16_t> buffer(800 * 544, r.before);
        ApplyLightSoftware(buffer, 800);
        const auto at = [&](int x, int y) { return buffer[static_cast<std::size_t>(y * 800 + x)]; };
        // Two opposite corners of the cell are tested, then the first pixels to its right and
        // below it, then the last pixel of the playfield.
        EXPECT_EQ(at(32, 16), r.inside) << r.is555 << " mode " << r.mode;
        EXPECT_EQ(at(47, 31), r.inside) << r.is555 << " mode " << r.mode;
        EXPECT_EQ(at(48, 16), r.outside) << r.is555 << " mode " << r.mode;
        EXPECT_EQ(at(32, 32), r.outside) << r.is555 << " mode " << r.mode;
        EXPECT_EQ(at(799, 543), r.outside) << r.is555 << " mode " << r.mode;
    }
}

// The software pass works on the narrow channels; every pixel value, under lights from
// black to white, must come out as the colour tables give it: widened, lit per channel
// (multiply, double or add) and packed again.
TEST_F(LightingTest, SoftwarePassGivesWhatTheColourTablesGiveForEveryPixelValue) {
    // The values include both ends and both sides of the middle, where doubling reaches its limit.
    const int lights[] = {0, 1, 37, 127, 128, 200, 254, 255};
    for (int is555 : {0, 1}) {
        Is555 = is555;
        BuildColorTables(is555);
        for (int mode : {1, 2, 3}) {
            level->lightMode = mode;
            ASSERT_EQ(CreateLightGrid(16, 0), 1);
            for (int row = 0; row < LightGrid.rows; ++row) {
                for (int column = 0; column < LightGrid.columns; ++column) {
                    // Red follows the diagonal, green the column and blue the row, so mixed-up
                    // channels show. The factors 3 and 5 are odd, so green and blue run through
                    // all eight lights.
                    Vertex(column, row) = {lights[(column + row) % 8], lights[(column * 3 + 1) % 8],
                                           lights[(row * 5 + 2) % 8]};
                }
            }
            std::vector<std::uint16_t> buffer(800 * 544);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                // An odd factor maps any 65536 indices in a row onto 65536 different 16-bit
                // values. The buffer has 435200 pixels, so each value comes up at least six times,
                // under various lights.
                buffer[i] = static_cast<std::uint16_t>(i * 40503u);  // every value, scattered
            }
            // The pass writes in place, so the input is kept to work out the expected result.
            const std::vector<std::uint16_t> before = buffer;
            ApplyLightSoftware(buffer, 800);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                const int x = static_cast<int>(i % 800), y = static_cast<int>(i / 800);
                const LightColour& l = Vertex(x / 16, y / 16);
                const std::uint32_t p = Color16To32[before[i]];
                int ch[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                             static_cast<int>(p & 0xFF)};
                const int light[3] = {l.red, l.green, l.blue};
                for (int k = 0; k < 3; ++k) {
                    const int product = ch[k] * light[k];
                    // Doubling reaches 256 once the product is 32768, hence the limit there. For a
                    // channel of 200, light 128 gives 25600 / 256 = 100 and so 200, while light
                    // 200 gives 40000 and so 255.
                    ch[k] = mode == 1   ? product / 256
                            : mode == 2 ? (product >= 32768 ? 255 : 2 * (product / 256))
                                        : std::min(255, ch[k] + light[k]);
                }
                const auto want = static_cast<std::uint16_t>(
                    RgbTo16Red[ch[0]] | RgbTo16Green[ch[1]] | RgbTo16Blue[ch[2]]);
                // An assertion ends the test at the first wrong pixel, where an expectation could
                // print hundreds of thousands of failures.
                ASSERT_EQ(buffer[i], want) << "format " << (is555 ? 555 : 565) << " mode " << mode
                                           << " pixel " << before[i] << " at " << x << "," << y;
            }
            FreeLightGrid();
        }
    }
}

TEST_F(LightingTest, SoftwarePassStaysInsideTheClipAndTheBuffer) {
    level->lightMode = 1;
    ASSERT_EQ(CreateLightGrid(16, 0), 1);  // all black
    // Right and bottom are exclusive: the clip covers x 32..63 and y 16..39. The cell row 16..31
    // fits whole and is lit; the row 32..47 is cut at 40 and is skipped.
    DrawClipRect = ClipRect{32, 16, 64, 40};
    std::vector<std::uint16_t> buffer(800 * 544, 0xFFFF);
    ApplyLightSoftware(buffer, 800);
    const auto at = [&](int x, int y) { return buffer[static_cast<std::size_t>(y * 800 + x)]; };
    EXPECT_EQ(at(32, 16), 0);
    EXPECT_EQ(at(63, 31), 0);
    EXPECT_EQ(at(64, 16), 0xFFFF) << "right of the clip";
    EXPECT_EQ(at(40, 32), 0xFFFF) << "the partly clipped cell row is left out";
    EXPECT_EQ(at(31, 16), 0xFFFF);
    // A clip reaching past the playfield lights the grid's cells only (run under ASan).
    DrawClipRect = ClipRect{-100, -100, 5000, 5000};
    // The vector holds exactly the playfield, so a write past the last cell leaves its memory and
    // AddressSanitizer can report it.
    std::vector<std::uint16_t> exact(800 * 544, 0xFFFF);
    ApplyLightSoftware(exact, 800);
    EXPECT_EQ(exact.front(), 0);
    EXPECT_EQ(exact.back(), 0);
    // A buffer shorter than the playfield is lit only as far as it goes.
    DrawClipRect = ClipRect{};
    // Twenty full rows and five pixels: the second cell row starts at 16 and is lit through row
    // 19, while the five pixels after that, less than a cell's width, stay as they were.
    std::vector<std::uint16_t> shortBuffer(800 * 20 + 5, 0xFFFF);
    ApplyLightSoftware(shortBuffer, 800);
    EXPECT_EQ(shortBuffer[800 * 19 + 799], 0);
    EXPECT_EQ(shortBuffer[800 * 20 + 4], 0xFFFF);
    // Hardware grids and levels without a level leave the picture alone.
    CurrentLevel = nullptr;
    std::vector<std::uint16_t> untouched(800 * 544, 0xFFFF);
    ApplyLightSoftware(untouched, 800);
    EXPECT_EQ(untouched[0], 0xFFFF);
}

// A 5-5-5 display.
class Display555 : public platform::VideoDevice {
public:
    // The mask has five green bits, where 5-6-5 has six (0x07E0). Graphics::Init sets Is555 from
    // the display, which the pass test asserts.
    std::uint32_t GreenMask() const override { return 0x03E0; }
};

// The Direct3D path on the software rasteriser over the real back buffer.
class LightingPassTest : public LightingTest {
protected:
    // Graphics gets the address of this field, so a test can change the level later for the next
    // Init. At 1 Direct3D comes up, at 0 it does not.
    int detailLevel = 1;
    // Detail level, rasteriser and display are all in place before Init, which relies on them.
    // Ownership of the display moves on, so each start needs a new one.
    void StartGraphics(std::unique_ptr<platform::VideoDevice> video) {
        SetDetailLevelSource(&detailLevel);
        InstallEffectsRasteriser();
        SetVideoDeviceForNextInit(std::move(video));
        ASSERT_EQ(Graphics::Init(800, 600, 0, 0), 1);
        ASSERT_EQ(Direct3DReady, 1);
    }
    // Undoes StartGraphics and then runs the base clean-up, which this override would otherwise
    // replace. The detail level source has to be cleared because it points into this fixture. The
    // format is set back last, since a 5-5-5 display changes it.
    void TearDown() override {
        FreeLightGrid();
        Graphics::Release();
        platform::SetRasterDeviceFactory(nullptr);
        SetDetailLevelSource(nullptr);
        LightingTest::TearDown();
        Is555 = 0;
        BuildColorTables(0);
    }
    // Rows are Pitch() pixels apart, which need not equal the visible width.
    std::uint16_t Pixel(int x, int y) {
        return BackBuffer->Pixels()[static_cast<std::size_t>(y * BackBuffer->Pitch() + x)];
    }
    void AllVertices(LightColour c) {
        std::fill(LightGrid.colours.begin(), LightGrid.colours.end(), c);
    }
};

// Vertex 2 x 51 + 3 is column 3 of row 2, at 48, 32: the drawn vertices are cell corners. Each of
// the 50 x 34 cells has two triangles, so six indices.
TEST_F(LightingPassTest, VertexPositionsAndChessboardIndices) {
    StartGraphics(platform::CreateMemoryVideoDevice());
    ASSERT_EQ(CreateLightGrid(16, 1), 1);
    ASSERT_EQ(LightGrid.hardware, 1);
    const auto v = LightGrid.vertices->Vertices();
    ASSERT_EQ(v.size(), 51u * 35u);
    EXPECT_EQ(v[2 * 51 + 3].x, 48.0f);
    EXPECT_EQ(v[2 * 51 + 3].y, 32.0f);
    EXPECT_EQ(v[2 * 51 + 3].z, 1.0f);
    EXPECT_EQ(v[2 * 51 + 3].rhw, 0.5f);
    ASSERT_EQ(LightGrid.indices.size(), 50u * 34u * 6u);
    const std::uint16_t tl = 0, tr = 1, bl = 51, br = 52;
    // The first cell is cut from top left to bottom right, the next one from top right (2) to
    // bottom left (52), and so on in turn. All four triangles listed here run clockwise on the
    // screen.
    const std::vector<std::uint16_t> even(LightGrid.indices.begin(), LightGrid.indices.begin() + 6);
    EXPECT_EQ(even, (std::vector<std::uint16_t>{tl, br, bl, tl, tr, br}));
    const std::vector<std::uint16_t> odd(LightGrid.indices.begin() + 6,
                                         LightGrid.indices.begin() + 12);
    EXPECT_EQ(odd, (std::vector<std::uint16_t>{1, 2, 52, 2, 53, 52}));
}

TEST_F(LightingPassTest, PassMultipliesThePictureIn565And555) {
    struct Row {
        int is555;
        std::uint16_t white;
    } rows[] = {{0, 0xFFFF}, {1, 0x7FFF}};
    for (const Row& r : rows) {
        StartGraphics(r.is555 ? std::unique_ptr<platform::VideoDevice>(new Display555)
                              : platform::CreateMemoryVideoDevice());
        ASSERT_EQ(Is555, r.is555);
        ASSERT_EQ(CreateLightGrid(16, 1), 1);
        ASSERT_EQ(LightGrid.hardware, 1);
        AllVertices({255, 255, 255});
        // A black square of vertices 10..20 x 10..20: pixels 160..320 go dark inside.
        for (int row = 10; row <= 20; ++row)
            for (int column = 10; column <= 20; ++column) Vertex(column, row) = {};
        BackBuffer->Fill(nullptr, r.white);
        DrawLightingPass();
        EXPECT_EQ(Pixel(240, 240), 0) << r.is555;
        EXPECT_EQ(Pixel(161, 161), 0) << r.is555;
        EXPECT_EQ(Pixel(100, 100), r.white) << r.is555;
        EXPECT_EQ(Pixel(500, 400), r.white) << r.is555;
        EXPECT_EQ(Pixel(400, 580), r.white) << r.is555 << " the panel is not lit";
        // Half light halves the picture: green of a 5-6-5 white 252 -> 126, red 248 -> 124.
        AllVertices({128, 128, 128});
        BackBuffer->Fill(nullptr, r.white);
        DrawLightingPass();
        const std::uint16_t half = Pixel(400, 300);
        // Red sits one bit lower in 5-5-5, at bits 10..14. Half of 248 is 124, which packs to 15;
        // one step either way allows for rounding in the blend.
        const int red = r.is555 ? half >> 10 & 31 : half >> 11 & 31;
        EXPECT_GE(red, 14) << r.is555;
        EXPECT_LE(red, 16) << r.is555;
        if (r.is555) {
            EXPECT_EQ(half & 0x8000, 0);
        }
        // The loop starts graphics again for the second format, so each round takes down what it
        // set up; TearDown comes only once, at the end.
        FreeLightGrid();
        Graphics::Release();
    }
}

TEST_F(LightingPassTest, DynamicLightsShowForTheirFramesAndShrink) {
    StartGraphics(platform::CreateMemoryVideoDevice());
    ASSERT_EQ(CreateLightGrid(16, 1), 1);
    // Black static lighting: only dynamic light shows.
    const auto frame = [&] {
        // The pass darkens the back buffer in place, so it is filled white anew; a pixel that went
        // black could not come back. The pass also ages the dynamic lights, so one call is one
        // frame.
        BackBuffer->Fill(nullptr, 0xFFFF);
        DrawLightingPass();
    };
    AddDynamicLight(400, 272, 100, 0xFFFFFF, 1);
    frame();
    EXPECT_NE(Pixel(400, 272), 0) << "first frame";
    EXPECT_EQ(Pixel(100, 100), 0);
    EXPECT_EQ(DynamicLights[1].inUse, 0) << "freed after its frame";
    frame();
    EXPECT_EQ(Pixel(400, 272), 0) << "second frame";

    // 96 / 3 = 32, so the three frames are drawn with radius 96, 64 and 32. The radius drops after
    // drawing: the table says 64 once the frame with 96 is done.
    AddDynamicLight(400, 272, 96, 0xFFFFFF, 3);  // shrinks by 32 a frame
    frame();
    EXPECT_EQ(DynamicLights[1].radius, 64);
    EXPECT_NE(Pixel(400 + 80, 272), 0) << "radius 96 reaches 80 pixels";
    frame();
    EXPECT_EQ(Pixel(400 + 80, 272), 0) << "radius 64 does not";
    EXPECT_NE(Pixel(400, 272), 0);
    frame();
    EXPECT_EQ(DynamicLights[1].inUse, 0);
    frame();
    EXPECT_EQ(Pixel(400, 272), 0);
}

TEST_F(LightingPassTest, DetailLevelsChooseTheGrid) {
    // The options screen's restart steps by detail level; low has no Direct3D effects.
    StartGraphics(platform::CreateMemoryVideoDevice());
    struct Row {
        int cell, hardware;
        int expectedHardware;
    } rows[] = {{4, 0, 0}, {16, 1, 1}, {8, 1, 1}};
    for (const Row& r : rows) {
        // Each call replaces the grid before it, so moving from software to hardware must also
        // bring a vertex buffer.
        ASSERT_EQ(CreateLightGrid(r.cell, r.hardware), 1);
        EXPECT_EQ(LightGrid.hardware, r.expectedHardware) << r.cell;
        EXPECT_EQ(LightGrid.vertices != nullptr, r.expectedHardware == 1) << r.cell;
    }
    // The options screen's detail restart frees and recreates this grid.
    const DetailRestartSteps steps = DefaultDetailRestartSteps();
    steps.freeLightGrid();
    EXPECT_FALSE(LightGrid.Ready());
    steps.createLightGrid(16, 1);
    EXPECT_EQ(LightGrid.cellSize, 16);
    EXPECT_EQ(LightGrid.hardware, 1);
    // Software grid: the pass draws nothing, dynamic lights are not shown.
    ASSERT_EQ(CreateLightGrid(4, 0), 1);
    BackBuffer->Fill(nullptr, 0xFFFF);
    DrawLightingPass();
    EXPECT_EQ(Pixel(400, 300), 0xFFFF);
    // Deactivation frees the grid, activation brings it back with its size and flag and
    // the static lighting.
    ASSERT_EQ(CreateLightGrid(8, 1), 1);
    // The ambient is changed after the grid was made, so a red of 40 further down can only come
    // from lighting rebuilt on activation.
    level->ambientRed = 40;
    ActivateLighting(0);
    EXPECT_FALSE(LightGrid.Ready());
    EXPECT_EQ(LightGrid.vertices, nullptr);
    ActivateLighting(1);
    EXPECT_EQ(LightGrid.cellSize, 8);
    EXPECT_EQ(LightGrid.hardware, 1);
    EXPECT_EQ(Vertex(30, 30).red, 40);
    // Without Direct3D (detail level 0) a hardware grid falls back to software.
    Graphics::Release();
    // The new level takes effect through the pointer given to SetDetailLevelSource when Init runs
    // again.
    detailLevel = 0;
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    ASSERT_EQ(Graphics::Init(800, 600, 0, 0), 1);
    ASSERT_EQ(Direct3DReady, 0);
    ASSERT_EQ(CreateLightGrid(32, 1), 1);
    EXPECT_EQ(LightGrid.hardware, 0);
}

}  // namespace
