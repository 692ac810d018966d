// The model file's layout: both versions as the writer makes them and the reader's checks
// on damaged files.
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "render3d/ModelFile.h"

namespace {

using namespace r3dtest;

// Both names are filled in, so the test can see which of them a version stores.
ModelFileData OneTriangle() {
    return Model({Triangle(0, Mat(1, 0.5f, 0.25f, 1, "t.bmp", "a.bmp"))});
}

TEST(ModelFile, OneTriangleInBothVersions) {
    struct Row {
        int version;
        std::size_t size;
        std::size_t body;
    };
    // Version 2 is 10 bytes of lead, 40 of box, radius and counts, 96 of vertices, 6 of indices
    // and a 302-byte material: 454. Version 1 has no lead and only one 129-byte name in its
    // material, so 40 + 96 + 6 + 173 gives 315.
    for (const Row& row : {Row{2, 454, 10}, Row{1, 315, 0}}) {
        ModelFileData d = OneTriangle();
        if (row.version == 1) {
            d.components[0].material.alphaMap.clear();
        }
        const auto bytes = Bytes(d, row.version);
        ASSERT_EQ(bytes.size(), row.size) << row.version;
        ModelFileLayout layout;
        std::vector<ModelFileMaterial> materials;
        ASSERT_TRUE(CheckModelFile(bytes, layout, materials)) << row.version;
        EXPECT_EQ(layout.version, row.version);
        EXPECT_EQ(layout.bodyOffset, row.body);
        EXPECT_EQ(layout.componentCount, 1);
        EXPECT_EQ(layout.totalVertices, 3u);
        EXPECT_EQ(layout.totalIndices, 3u);
        EXPECT_EQ(layout.vertexOffset, row.body + 40);
        EXPECT_EQ(layout.indexOffset, row.body + 40 + 96);
        EXPECT_EQ(layout.requiredLength, row.size);
        EXPECT_FLOAT_EQ(layout.box[0], -1);
        EXPECT_FLOAT_EQ(layout.box[5], 0.5f);
        EXPECT_FLOAT_EQ(layout.radius, 1.5f);
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_FLOAT_EQ(materials[0].values[1], 0.5f);
        EXPECT_EQ(materials[0].texture, "t.bmp");
        EXPECT_EQ(materials[0].alphaMap, row.version == 2 ? "a.bmp" : "");
        // The vertices are stored as the writer was given them.
        EXPECT_FLOAT_EQ(ModelFileF32(bytes.data() + layout.vertexOffset + 32 + 24), 0.5f);
        // Indices take two bytes, so offset 4 is the third one.
        EXPECT_EQ(ModelFileU16(bytes.data() + layout.indexOffset + 4), 2);
    }
}

TEST(ModelFile, LeadDecidesTheVersion) {
    // "VORMASKX": version 1, so its first 28 bytes are read as the box and radius.
    auto v1 = Bytes(Model({}), 1);
    const char lead[8] = {'V', 'O', 'R', 'M', 'A', 'S', 'K', 'X'};
    // Only the eighth byte differs from the version 2 lead. The copy overwrites the first two box
    // values and leaves the component count intact.
    std::memcpy(v1.data(), lead, 8);
    ModelFileLayout layout;
    ASSERT_TRUE(ScanModelFile(v1, layout));
    EXPECT_EQ(layout.version, 1);
    EXPECT_EQ(layout.componentCount, 0);
    // Any two bytes after "VORMASK " are skipped.
    auto v2 = Bytes(Model({}), 2);
    v2[8] = 0xFF, v2[9] = 0x7F;
    ASSERT_TRUE(ScanModelFile(v2, layout));
    EXPECT_EQ(layout.version, 2);
    // Lead 10, box and radius 28, count 4: the smallest version 2 file.
    EXPECT_EQ(layout.requiredLength, 42u);
}

TEST(ModelFile, NoComponentsForZeroOrNegativeCounts) {
    // The smallest 32-bit value is written as a subtraction because its positive form does not fit
    // an int.
    for (std::int32_t n : {0, -1, -2147483647 - 1}) {
        auto bytes = Bytes(Model({}), 2);
        PutU32(bytes, 10 + 28, std::uint32_t(n));
        ModelFileLayout layout;
        ASSERT_TRUE(ScanModelFile(bytes, layout)) << n;
        EXPECT_EQ(layout.componentCount, 0) << n;
        // The count as read is kept beside the one in use, which is 0 for negative values.
        EXPECT_EQ(layout.storedCount, n);
    }
}

TEST(ModelFile, DamagedFilesAreRefused) {
    // Two components of one triangle each, version 2: body at 10, counts at 42 and 50.
    const ModelFileData two = Model({Triangle(0, Mat(1, 1, 1, 1)), Triangle(1, Mat(1, 1, 1, 1))});
    // The vertex counts of both components come first, at 42 and 46, then the index counts at 50
    // and 54. Vertices start at 58 and indices at 250.
    const auto good = Bytes(two);
    struct Row {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        bool scanFails;  // else only the full check fails
    };
    const Row table[] = {
        {"N past the end", 38, 0x10000000, true},
        {"N at the 32-bit limit", 38, 0x7FFFFFFF, true},
        {"vertex count past the data", 42, 1000, true},
        {"vertex counts wrapping 32 bits", 42, 0xFFFFFFFF, true},
        {"both vertex counts huge", 46, 0xFFFFFFFD, true},
        {"index count past the data", 50, 0x40000000, true},
        {"index counts wrapping 32 bits", 54, 0xFFFFFFFE, true},
        {"index at the vertex count", 10 + 48 + 6 * 32 + 2, 3, false},
        {"index far past the vertices", 10 + 48 + 6 * 32 + 10, 0xFFFF, false},
    };
    // The wrapping rows are chosen so that a 32-bit sum looks harmless: 0xFFFFFFFF + 3 is 2,
    // 0xFFFFFFFD + 3 is 0 and 0xFFFFFFFE + 3 is 1. The index 3 is below the six vertices in total,
    // but its own component has only 0 to 2, so the check must go by component.
    for (const Row& row : table) {
        auto bytes = good;
        // Rows in the index data change one 16-bit value; a 32-bit write would damage the next
        // index as well.
        if (row.at >= 10 + 48 + 6 * 32) {
            bytes[row.at] = std::uint8_t(row.value);
            bytes[row.at + 1] = std::uint8_t(row.value >> 8);
        } else {
            PutU32(bytes, row.at, row.value);
        }
        ModelFileLayout layout;
        std::vector<ModelFileMaterial> materials;
        std::string reason;
        // The scan looks only at the counts and the length, so a bad index gets past it and is
        // caught by the full check.
        EXPECT_EQ(ScanModelFile(bytes, layout), !row.scanFails) << row.what;
        EXPECT_FALSE(CheckModelFile(bytes, layout, materials, &reason)) << row.what;
        EXPECT_FALSE(reason.empty()) << row.what;
    }
    // Cut anywhere, the file no longer holds what its counts say.
    for (std::size_t size :
         {std::size_t(0), std::size_t(9), std::size_t(41), std::size_t(57), good.size() - 1}) {
        // The sizes stop one byte short of a boundary: 9 of the lead, 41 of the component count,
        // 57 of the vertex and index counts, and the last byte of the file.
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(size));
        ModelFileLayout layout;
        EXPECT_FALSE(ScanModelFile(cut, layout)) << size;
    }
    // A name without its terminator within 129 bytes.
    auto unterminated = good;
    // The last material is the final 302 bytes, and its 11 floats take 44 of them before the
    // texture name.
    const std::size_t name = good.size() - 302 + 44;
    std::memset(unterminated.data() + name, 'n', 129);
    ModelFileLayout layout;
    std::vector<ModelFileMaterial> materials;
    // The sizes still add up, so the scan accepts the file; only the full check reads the names.
    EXPECT_TRUE(ScanModelFile(unterminated, layout));
    EXPECT_FALSE(CheckModelFile(unterminated, layout, materials));
    auto alphaUnterminated = good;
    std::memset(alphaUnterminated.data() + name + 129, 'a', 129);
    EXPECT_FALSE(CheckModelFile(alphaUnterminated, layout, materials));
}

TEST(ModelFile, WriterRefusesWhatTheFormatCannotHold) {
    std::vector<std::uint8_t> out;
    std::string reason;
    ModelFileData d = OneTriangle();
    // The field has 129 bytes including the terminating zero, so 129 characters are one too many
    // and the 128 below just fit.
    d.components[0].material.texture = std::string(129, 't');
    EXPECT_FALSE(BuildModelFile(d, 2, out, &reason));
    d = OneTriangle();
    // Removes a single float, leaving 23, which is not a whole number of 8-float vertices.
    d.components[0].vertices.pop_back();
    EXPECT_FALSE(BuildModelFile(d, 2, out, &reason));
    d = OneTriangle();
    d.components[0].material.texture = std::string(128, 't');
    EXPECT_TRUE(BuildModelFile(d, 1, out, &reason));
}

TEST(ModelFile, FolderOfTheFileName) {
    struct Row {
        const char* name;
        const char* folder;
    };
    // The folder keeps its last separator, whether backslash or slash, so a file name can be
    // appended directly. A drive such as "c:" is dropped, and a name without a separator gives an
    // empty folder.
    const Row table[] = {{"m\\ship.mdl", "m\\"},    {"ship.mdl", ""},
                         {"a\\b\\c.mdl", "a\\b\\"}, {"c:m\\x.mdl", "m\\"},
                         {"C:\\m\\x.mdl", "\\m\\"}, {"models/x.mdl", "models/"}};
    for (const Row& row : table) {
        EXPECT_EQ(ModelFileFolder(row.name), row.folder) << row.name;
    }
}

}  // namespace
