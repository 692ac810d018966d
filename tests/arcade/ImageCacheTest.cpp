/*
 * Checks the picture cache that LoadImageCache fills from graphics\graphics.list: which lines
 * become entries, the names they are found by and the surface handles they hold. A test writes an
 * archive, loads the cache, then walks its linked list or asks FindCachedImage for a handle and
 * measures that surface. The cache and the surface table are global state, so the fixture resets
 * both before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/ArcadeArchive.h"
#include "arcade/ImageCache.h"
#include "render3d/Render3dImages.h"
#include "render3d/Surface.h"

namespace {

using arcadetest::Boxes;
using arcadetest::Text;

class ImageCacheTest : public arcadetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        _r3d_SurfaceTableReset();
        _ImageCacheReset();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so the cache entries go before the table their
        // surface handles refer to.
        _ImageCacheReset();
        _r3d_SurfaceTableReset();
        ArchiveTest::TearDown();
    }
    // The pictures every list below may name, and the list itself.
    void WriteWithList(std::string_view list) {
        // The members are .tga files while the lists mostly say .bmp, so a hit also shows that the
        // extension was exchanged. The widths 8, 3 and 2 differ, which lets a test tell from a
        // surface which picture it holds.
        WriteArchive({
            {"graphics\\graphics.list", Text(list)},
            {"graphics\\loading.tga", r3dtest::Tga(r3dtest::MakePicture(8, 4, 200, 10, 10))},
            {"graphics\\sub\\pic.tga", r3dtest::Tga(r3dtest::MakePicture(3, 5))},
            {"graphics\\title.tga", r3dtest::Tga(r3dtest::MakePicture(2, 2))},
        });
    }
    static std::vector<std::string> Names() {
        // Walks the entries through next and leaves ImageCache.current alone, because the tests
        // check where lookups put that cursor.
        std::vector<std::string> names;
        for (ImageEntry* e = ImageCache.first; e; e = e->next) names.emplace_back(e->name);
        return names;
    }
};

}  // namespace

TEST_F(ImageCacheTest, ListedPicturesAreFoundByTheirLowerCaseFileName) {
    // The entry name loses its folder and its capitals but keeps the extension written in the
    // list: "sub\Pic.bmp" is read from graphics\sub\pic.tga and found as "pic.bmp".
    WriteWithList("Loading.BMP\r\nsub\\Pic.bmp\r\ntitle.tga\r\nEND\r\n");
    LoadImageCache();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"loading.bmp", "pic.bmp", "title.tga"}));

    const int loading = FindCachedImage("loading.bmp");
    ASSERT_GE(loading, 0);
    EXPECT_EQ(r3d_SurfaceGetWidth(loading), 8);
    EXPECT_EQ(r3d_SurfaceGetHeight(loading), 4);
    // 200 is the first colour value given to MakePicture for loading.tga, and it lies in the low
    // byte of the pixel.
    EXPECT_EQ(r3d_SurfaceGet(loading)[0] & 0xFF, 200u) << "the picture itself was read";
    EXPECT_EQ(ImageCache.current, ImageCache.first);

    const int pic = FindCachedImage("pic.bmp");
    ASSERT_GE(pic, 0);
    EXPECT_EQ(r3d_SurfaceGetWidth(pic), 3);
    EXPECT_EQ(ImageCache.current, ImageCache.first->next) << "the cursor rests on the find";

    EXPECT_EQ(FindCachedImage("Loading.BMP"), -1) << "lookups are case-sensitive";
    EXPECT_EQ(ImageCache.current, ImageCache.first) << "a miss puts the cursor on the first";
    EXPECT_EQ(FindCachedImage("sub\\pic.bmp"), -1);
    // Two misses would also be equal, so the next line rules out -1.
    EXPECT_EQ(FindCachedImage("title.tga"), FindCachedImage("title.tga"));
    EXPECT_NE(FindCachedImage("title.tga"), -1);
}

TEST_F(ImageCacheTest, TheListReaderKeepsEveryNameAndStopsAtEnd) {
    const std::string longName(300, 'x');
    struct Row {
        const char* what;
        std::string list;
        std::vector<std::string> names;
    } rows[] = {
        {"END first", "END\r\nloading.bmp\r\n", {}},
        {"empty list", "", {}},
        {"no END line", "loading.bmp\r\ntitle.tga\r\n", {"loading.bmp", "title.tga"}},
        {"last line without line end", "title.tga\r\nloading.bmp", {"title.tga", "loading.bmp"}},
        {"bare line feeds", "loading.bmp\ntitle.tga\nEND\n", {"loading.bmp", "title.tga"}},
        {"any line beginning with END", "title.tga\r\nENDING\r\nloading.bmp\r\n", {"title.tga"}},
        {"END is case-sensitive", "end\r\ntitle.tga\r\nEND\r\n", {"end", "title.tga"}},
        {"blank lines are passed over", "\r\n\r\ntitle.tga\r\n\n", {"title.tga"}},
        {"a long line is kept whole", longName + "\r\ntitle.tga\r\n", {longName, "title.tga"}},
        {"a long last line without line end", "title.tga\n" + longName, {"title.tga", longName}},
    };
    for (const Row& r : rows) {
        // The list is read only once, so without this reset every later row would still see the
        // names of the first.
        _ImageCacheReset();
        _r3d_SurfaceTableReset();
        WriteWithList(r.list);
        LoadImageCache();
        // Rows may name pictures the archive lacks, such as "end" or the 300-letter name; these
        // still get an entry, so only the names are compared.
        EXPECT_EQ(Names(), r.names) << r.what;
    }
}

TEST_F(ImageCacheTest, AMissingPictureIsReportedAndCachedAsAnEmptySurface) {
    WriteWithList("missing.bmp\r\ntitle.tga\r\nEND\r\n");
    LoadImageCache();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Could not open: graphics\\missing.tga");
    EXPECT_EQ(Boxes()[0].second, "ERROR");
    const int missing = FindCachedImage("missing.bmp");
    ASSERT_GE(missing, 0);
    EXPECT_EQ(r3d_SurfaceGetWidth(missing), 1);
    EXPECT_GE(FindCachedImage("title.tga"), 0) << "the others still load";
}

TEST_F(ImageCacheTest, AMissingListLeavesTheCacheEmpty) {
    WriteArchive({{"graphics\\loading.tga", r3dtest::Tga(r3dtest::MakePicture(2, 2))}});
    LoadImageCache();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Could not open: graphics\\graphics.list");
    EXPECT_EQ(Boxes()[0].second, "ERROR");
    EXPECT_EQ(ImageCache.current, nullptr);
    EXPECT_EQ(FindCachedImage("loading.bmp"), -1);
}

TEST_F(ImageCacheTest, TheListIsReadOnceAndReleasingDestroysTheSurfaces) {
    WriteWithList("loading.bmp\r\nEND\r\n");
    LoadImageCache();
    const int loading = FindCachedImage("loading.bmp");
    ASSERT_GE(loading, 0);
    // The second archive lists another picture, so a second reading would show up as "title.tga".
    WriteWithList("title.tga\r\nEND\r\n");
    LoadImageCache();
    EXPECT_EQ(Names(), (std::vector<std::string>{"loading.bmp"}));
    EXPECT_EQ(FindCachedImage("loading.bmp"), loading);

    ReleaseImageCache();
    EXPECT_EQ(ImageCache.current, nullptr);
    EXPECT_EQ(r3d_SurfaceGetWidth(loading), 0) << "the surface was destroyed";
    LoadImageCache();
    EXPECT_EQ(ImageCache.current, nullptr) << "still only once";
}

TEST_F(ImageCacheTest, ReloadingAnEntryReplacesItsSurface) {
    WriteWithList("");
    ImageEntry entry;
    ASSERT_EQ(entry.Load("graphics\\Title.TGA"), 1);
    EXPECT_EQ(entry.name, "title.tga");
    const int first = entry.surface;
    ASSERT_EQ(entry.Load("graphics\\loading.bmp"), 1);
    EXPECT_EQ(entry.surface, first) << "the old surface was destroyed: its handle is free again";
    EXPECT_EQ(r3d_SurfaceGetWidth(entry.surface), 8);
    // A null path fails but still empties the entry, so no old name or handle is left behind.
    EXPECT_EQ(entry.Load(nullptr), 0);
    EXPECT_EQ(entry.surface, -1);
    EXPECT_EQ(entry.name, "");
}
