// The model registry on the recording device: registering and finding by name, the MODELS
// section, the load pass with its triangle counts, scales, key-colour remaps and glyph tints,
// and the two pixel conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/FrameLoop.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "render3d/ModelFixtures.h"
#include "support/TestSupport.h"

namespace {

using namespace r3dtest;

// One untextured triangle at z 0.5 whose first vertex has x -1 and whose second has y 1. The scale
// checks below are worked out from these numbers.
const ModelFileData kPlain = Model({Triangle(0.5f, Mat(1, 1, 1, 1))});

// Sets the registry's global state back before and after each test, because the model, colour,
// scale and tint lists outlive a test. Message boxes are recorded instead of shown, so a test can
// state exactly which failures were reported and in what order.
class Registry : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        _r3d_SetMessageBoxHook(KeepBox);
        captions.clear();
        texts.clear();
        Reset();
        // A fixed seed makes the random letters the same on each run.
        SeedRuntimeRand(1);
    }
    void TearDown() override {
        // The models are unloaded while the base fixture is still up, and only then are the lists
        // cleared.
        UnloadModels();
        Reset();
        ModelFake::TearDown();
    }
    static void Reset() {
        ClearModelRegistry();
        ModelColourList.Clear();
        ModelScaleList.Clear();
        GlyphTintList.Clear();
        GlyphMaterialHandles.clear();
        RandomLetters[0] = RandomLetters[1] = RandomLetters[2] = 0;
        RandomLetterPosition = 0;
    }
    // Both vectors grow together, so captions[i] and texts[i] belong to the same box.
    static int KeepBox(const char* text, const char* caption, unsigned) {
        captions.push_back(caption);
        texts.push_back(text);
        return 1;
    }
    // Reads a MODELS section whose opening tag the caller has already passed.
    static std::string_view Section(std::string_view text) {
        // The result is the text left after the section, from which a caller can read the next
        // tag. It is empty when the closing tag is absent.
        MarkupTag tag;
        return ReadModelList(text, tag);
    }
    // The texels of the texture of component c of a registered model.
    std::vector<std::uint8_t> Texels(int index, int c, int* format = nullptr) {
        int material = -1;
        // The path runs from registry entry to model handle to material handle, and the fake
        // device then gives the texels of level 0. A caller that passes format also learns how
        // wide each texel is.
        EXPECT_EQ(r3d_Get3DModelMaterialHandle(ModelRegistry[index].model, c, &material), 1);
        if (format) {
            *format = _r3d_Material[material].textureFormat;
        }
        return fake.TextureLevel(_r3d_Material[material].lpSystemTextureSurface, 0);
    }
    // The index i counts texels, not bytes. With two bytes the upper half of the result stays 0,
    // so 16-bit and 32-bit texels can be compared as the same type. The copy also avoids reading
    // through a misaligned pointer.
    static std::uint32_t TexelAt(const std::vector<std::uint8_t>& t, int i, int bytes) {
        std::uint32_t v = 0;
        std::memcpy(&v, &t[std::size_t(i) * bytes], std::size_t(bytes));
        return v;
    }
    // Returns the model's live vertices, not a copy: a pointer taken before ScaleModel shows the
    // scaled values afterwards.
    static _R3D_VERTEX* Vertices(int index, int c) {
        _R3D_VERTEX* v = nullptr;
        r3d_Get3DModelMaterialGeometry(ModelRegistry[index].model, c, nullptr, nullptr, &v, nullptr,
                                       nullptr);
        return v;
    }
    // Static because KeepBox is installed as a plain function and has no fixture object to write
    // to.
    static inline std::vector<std::string> captions;
    static inline std::vector<std::string> texts;
};

TEST_F(Registry, FindsByExactNameAndRegistersUnknownNamesOnce) {
    Archive({File("m\\ship.mdl", Bytes(kPlain)), File("m\\alien.mdl", Bytes(kPlain))});
    // Without a file name FindModel only searches, so an unknown name gives -1 and takes no slot.
    // With one, it registers the name and returns the new index.
    EXPECT_EQ(FindModel("Ship"), -1);
    EXPECT_EQ(FindModel("Ship", "ship.mdl"), 0);
    EXPECT_EQ(FindModel("alien", "alien.mdl"), 1);
    EXPECT_EQ(FindModel("Ship"), 0);
    EXPECT_EQ(FindModel("ship"), -1) << "names are case-sensitive";
    EXPECT_EQ(FindModel("SHIP", nullptr), -1);
    // A known name registers nothing, whatever file is named.
    EXPECT_EQ(FindModel("Ship", "alien.mdl"), 0);
    EXPECT_EQ(ModelRegistryCount, 2);
    // Registering already puts the file on the layer's list, before any load pass has run.
    EXPECT_EQ(_r3d_ModelListSize(), 2);
    EXPECT_FLOAT_EQ(ModelRegistry[1].scaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(ModelRegistry[1].startScale, 1.0f);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(FindModel(nullptr, "ship.mdl"), -1);
}

TEST_F(Registry, AFileThatCannotBeRegisteredLeavesTheNameUnknown) {
    Archive({File("m\\ship.mdl", Bytes(kPlain))});
    EXPECT_EQ(FindModel("Gone", "gone.mdl"), -1);
    // The file layer's own box, then the registry's with the model's name.
    EXPECT_EQ(captions, (std::vector<std::string>{"ERROR", "Gone"}));
    // The registry puts the "m\" folder in front of the file name it is given.
    EXPECT_EQ(Error(), "r3d_ListAdd3DModel\nCould not open 3D Model file: m\\gone.mdl\n\n");
    EXPECT_EQ(ModelRegistryCount, 0);
    EXPECT_EQ(FindModel("Gone"), -1);
    EXPECT_EQ(FindModel("Ship", "ship.mdl"), 0) << "the failed name took no slot";
}

TEST_F(Registry, HoldsAtMost256ModelsAndNamesOfAnyLength) {
    Archive({File("m\\ship.mdl", Bytes(kPlain))});
    for (int i = 0; i < kModelRegistrySize; ++i) {
        // The 256 entries share one file, so the name alone decides which entry is found.
        ASSERT_EQ(FindModel(("m" + std::to_string(i)).c_str(), "ship.mdl"), i);
    }
    EXPECT_EQ(FindModel("one more", "ship.mdl"), -1);
    EXPECT_EQ(captions, std::vector<std::string>{"one more"});
    EXPECT_EQ(texts, std::vector<std::string>{"too many models"});
    EXPECT_EQ(ModelRegistryCount, kModelRegistrySize);
    EXPECT_EQ(_r3d_ModelListSize(), kModelRegistrySize) << "nothing registered without a slot";
    EXPECT_EQ(FindModel("m255"), 255);

    UnloadModels();
    // The shorter name is a prefix of the longer one. If names were cut or compared only in part,
    // the second call would find entry 0 instead of making entry 1.
    const std::string longName(259, 'n'), longer(2199, 'n');
    EXPECT_EQ(FindModel(longName.c_str(), "ship.mdl"), 0);
    EXPECT_EQ(FindModel(longer.c_str(), "ship.mdl"), 1);
    EXPECT_EQ(ModelRegistryCount, 2);
    EXPECT_EQ(FindModel(longName.c_str()), 0);
    EXPECT_EQ(FindModel(longer.c_str()), 1);
}

// A NAME far past the 64 characters of the original colour and scale records still gets
// its remap and its scale.
TEST_F(Registry, LongNamesKeepTheirColoursAndScale) {
    Archive({File("m\\ship.mdl", Bytes(kPlain))});
    const std::string name(100, 'L');
    // The name is spliced between two raw strings so that it passes through the tag reader like
    // any other attribute.
    Section(R"(<MODEL FILE_NAME="ship.mdl" NAME=")" + name +
            R"(" COLOR1="00FF00" SCALE="2"></MODELS>)");
    ASSERT_EQ(ModelColourList.count, 1);
    EXPECT_EQ(ModelColourList.first->name, name);
    RunModelLoadPass();
    EXPECT_FLOAT_EQ(ModelRegistry[0].loadScale, 2.0f);
    // The first vertex has x -1 in the file, doubled by SCALE.
    EXPECT_FLOAT_EQ(Vertices(0, 0)[0].x, -2.0f);
}

// One load pass per configuration: a second one, and a registration after the first, are
// left out with a log line, so no handle is ever drawn that was never loaded and no loaded
// geometry is made anew under its users.
TEST_F(Registry, TheLoadPassRunsOncePerConfiguration) {
    Archive({File("m\\ship.mdl", Bytes(kPlain)), File("m\\late.mdl", Bytes(kPlain))});
    FindModel("Ship", "ship.mdl");
    EXPECT_FALSE(ModelLoadPassDone());
    RunModelLoadPass();
    EXPECT_TRUE(ModelLoadPassDone());
    _R3D_VERTEX* before = Vertices(0, 0);
    // A scale entry added after the pass acts as a probe: a second run would turn the first
    // vertex's x from -1 into -3.
    ModelScaleList.AddTail();
    ModelScaleList.current->name = "Ship";
    ModelScaleList.current->scale = 3.0f;

    // The capture spans both refusals, the late registration and the second pass. Each is logged
    // to stderr, and neither opens a message box.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FindModel("Late", "late.mdl"), -1);
    RunModelLoadPass();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Late"), std::string::npos) << log;
    EXPECT_NE(log.find("second load pass"), std::string::npos) << log;
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(ModelRegistryCount, 1);
    EXPECT_EQ(Vertices(0, 0), before) << "the loaded geometry stays where it was";
    EXPECT_FLOAT_EQ(before[0].x, -1.0f) << "the pass did not run again";

    // A value other than 0, so that the reset by UnloadModels can be seen.
    PolygonCount = 77;
    UnloadModels();
    EXPECT_FALSE(ModelLoadPassDone());
    EXPECT_EQ(PolygonCount, 0) << "the frame's tally goes with the models";
    EXPECT_EQ(FindModel("Late", "late.mdl"), 0) << "the next configuration registers again";
}

// Colour values far outside a byte, written by hand or as signed hex pairs, are held to
// 0..255 before any conversion (UBSan watches the casts).
TEST_F(Registry, OutOfRangeColoursAreClampedBeforeConversion) {
    Archive({File("m\\one.mdl", Bytes(Model({Triangle(0.5f, Mat(1, 1, 1, 1, "red.bmp"))}))),
             File("m\\red.tga", Tga(MakePicture(2, 2, 255, 0, 0)))});
    // The picture is pure red, the key colour of slot 0, so only the RED1 set can change its
    // texels. The COLOR2 entry belongs to slot 1 and finds nothing to replace.
    Section(R"(<MODEL FILE_NAME="one.mdl" NAME="One" RED1="-99999999999" GREEN1="99999999999"
               BLUE1="1e40" COLOR2="-1-1-1"></MODELS>)");
    ASSERT_EQ(ModelColourList.count, 2);
    // The first entry comes from COLOR2 although RED1 stands earlier in the tag, because the hex
    // colours are recorded before the separate red, green and blue sets.
    EXPECT_FLOAT_EQ(ModelColourList.first->red, 0.0f) << "a signed pair reads 0";
    RunModelLoadPass();
    int format = -1;
    const auto t = Texels(0, 0, &format);
    const int bytes = format == 3 ? 4 : 2;
    int r = 0, g = 0, b = 0;
    UnpackTexturePixel(TexelAt(t, 0, bytes), &r, &g, &b, format);
    EXPECT_EQ(r, 0);
    // Green is clamped to 255, and a 16-bit texel keeps only its top five or six bits, which read
    // back as 248 or 252.
    EXPECT_GE(g, 248);
    EXPECT_EQ(b, 0);
}

TEST_F(Registry, UnloadEmptiesTheRegistryAndTheLayer) {
    Archive({File("m\\ship.mdl", Bytes(kPlain)), File("m\\alien.mdl", Bytes(kPlain))});
    FindModel("Ship", "ship.mdl");
    RunModelLoadPass();
    ASSERT_EQ(_r3d_ModelCount, 1);
    // The registry and the layer have to be emptied together, since registry entries hold the
    // layer's model handles and those are handed out anew from 0.
    UnloadModels();
    EXPECT_EQ(ModelRegistryCount, 0);
    EXPECT_EQ(_r3d_ModelCount, 0);
    EXPECT_EQ(_r3d_Model, nullptr);
    EXPECT_EQ(FindModel("Ship"), -1);
    EXPECT_EQ(FindModel("alien", "alien.mdl"), 0) << "handles start again at 0";
}

// Files "m\v<letter>.mdl" with the letter's code as their radius, so a loaded model shows
// which file it came from.
std::vector<ArchiveMember> LetterFiles() {
    std::vector<ArchiveMember> files;
    for (char c = 'a'; c <= 'z'; ++c) {
        ModelFileData d = kPlain;
        // The file for 'c' gets radius 99, the character's code, which a float holds exactly.
        d.radius = float(c);
        files.push_back({std::string("m\\v") + c + ".mdl", Bytes(d)});
    }
    files.push_back({"m\\ship.mdl", Bytes(kPlain)});
    return files;
}

TEST_F(Registry, TimesRegistersVariantsEachWithItsOwnLetter) {
    Archive(LetterFiles());
    // The star in FILE_NAME is replaced by a drawn letter and a counter is added to NAME, so
    // TIMES="3" gives N0, N1 and N2. TIMES="0" registers nothing.
    const std::string_view rest = Section(
        R"(<MODEL FILE_NAME="v*.mdl" NAME="N" TIMES="3" COLOR1="00FF00" SCALE="2">
           <MODEL FILE_NAME="v*.mdl" NAME="Z" TIMES="0" COLOR1="FFFFFF">
           </MODELS><AFTER>)");
    MarkupTag next;
    ReadMarkupTag(rest, next);
    EXPECT_EQ(next.name, "AFTER") << "the section ends at its closing tag";
    ASSERT_EQ(ModelRegistryCount, 3);
    EXPECT_EQ(FindModel("N0"), 0);
    EXPECT_EQ(FindModel("N1"), 1);
    EXPECT_EQ(FindModel("N2"), 2);
    EXPECT_EQ(FindModel("Z0"), -1);
    EXPECT_EQ(FindModel("N"), -1);
    // Three different letters, remembered in drawing order.
    EXPECT_NE(RandomLetters[0], RandomLetters[1]);
    EXPECT_NE(RandomLetters[1], RandomLetters[2]);
    EXPECT_NE(RandomLetters[0], RandomLetters[2]);
    // Three draws fill the three places and bring the position round to 0 again.
    EXPECT_EQ(RandomLetterPosition, 0);
    // Colours and scale stay under the bare NAME, which names no variant.
    ASSERT_EQ(ModelColourList.count, 3);
    ModelColourList.GoHead();
    EXPECT_EQ(ModelColourList.current->name, "N");
    EXPECT_FLOAT_EQ(ModelColourList.current->green, 255.0f);
    // Slots count from 0 while the attributes count from 1, so COLOR1 is slot 0.
    EXPECT_FLOAT_EQ(ModelColourList.current->slot, 0.0f);
    RunModelLoadPass();
    EXPECT_TRUE(captions.empty());
    for (int i = 0; i < 3; ++i) {
        float radius = 0;
        ASSERT_EQ(r3d_Get3DModelRadius(ModelRegistry[i].model, &radius), 1);
        // Ties each variant to its letter: entry i was loaded from the file of the i-th letter
        // drawn.
        EXPECT_EQ(radius, float(RandomLetters[i])) << i;
        // So the variants are neither scaled nor recoloured.
        EXPECT_FLOAT_EQ(ModelRegistry[i].loadScale, 0.0f) << i;
        EXPECT_FLOAT_EQ(ModelRegistry[i].scaleFactor, 1.0f) << i;
        EXPECT_FLOAT_EQ(Vertices(i, 0)[0].x, -1.0f) << i;
    }
    // The pass empties the scale list even though its entry named no registered model.
    EXPECT_TRUE(ModelScaleList.Empty());
}

TEST_F(Registry, ModelTagsRecordColoursAndScalesUnderTheirName) {
    Archive(LetterFiles());
    // COLOR3 reads as 10, 11, 12 for slot 2. RED1 and BLUE1 form a set without GREEN1, whose value
    // then reads 0, whereas a set without its RED is not recorded.
    Section(R"(<MODEL FILE_NAME="ship.mdl" NAME="Ship" COLOR3="0a0B0c" RED1="300" BLUE1="7"
                      RED2="-1" GREEN2="2" BLUE2="3" GREEN3="9" SCALE="1.5">
               <MODEL FILE_NAME="va.mdl" NAME="Ship" SCALE="0">
               <MODEL NAME="Later" COLOR2="112233" SCALE="2">
               <MODEL FILE_NAME="vb.mdl" COLOR1="FFFFFF">
               <NOT_A_MODEL NAME="X" FILE_NAME="vc.mdl">
               </MODELS>)");
    EXPECT_EQ(ModelRegistryCount, 1) << "a second Ship reuses the entry; no NAME, no model";
    // Without FILE_NAME or NAME the tag is skipped whole: no colour, no scale.
    EXPECT_EQ(_r3d_ModelListSize(), 1);
    struct Row {
        const char* name;
        float r, g, b, slot;
    };
    // COLORn first, then the REDn sets (RED3 absent: GREEN3 alone is no set).
    const Row rows[] = {{"Ship", 10, 11, 12, 2}, {"Ship", 300, 0, 7, 0}, {"Ship", -1, 2, 3, 1}};
    ASSERT_EQ(ModelColourList.count, 3);
    ModelColourList.GoHead();
    for (const Row& row : rows) {
        const ModelColourEntry& e = *ModelColourList.current;
        SCOPED_TRACE(std::string(row.name) + " slot " + std::to_string(int(row.slot)));
        EXPECT_EQ(e.name, row.name);
        // The list keeps 300 and -1 as they were written; clamping happens only when a colour is
        // turned into a texel.
        EXPECT_FLOAT_EQ(e.red, row.r);
        EXPECT_FLOAT_EQ(e.green, row.g);
        EXPECT_FLOAT_EQ(e.blue, row.b);
        EXPECT_FLOAT_EQ(e.slot, row.slot);
        ModelColourList.GoNext();
    }
    // SCALE="0" on the second Ship adds no entry, and neither does the skipped tag named Later.
    ASSERT_EQ(ModelScaleList.count, 1);
    EXPECT_EQ(ModelScaleList.first->name, "Ship");
    EXPECT_FLOAT_EQ(ModelScaleList.first->scale, 1.5f);
}

TEST_F(Registry, BrokenSectionsEndWithoutHangingOrFlooding) {
    Archive(LetterFiles());
    // No closing tag: the section ends with the text.
    EXPECT_TRUE(Section(R"(<MODEL FILE_NAME="ship.mdl" NAME="A")").empty());
    // The model was registered as soon as its tag was read, so the unclosed section does not lose
    // it.
    EXPECT_EQ(FindModel("A"), 0);
    // A huge TIMES on a missing file: every variant up to the registry's size is tried, each
    // with its box, and the set ends (no variant beyond 256 could ever be registered).
    Section(R"(<MODEL FILE_NAME="missing.mdl" NAME="B" TIMES="2000000000"></MODELS>)");
    // Each failed variant shows two boxes, the file layer's and then the registry's, so 256
    // attempts give 512. The registry's boxes sit at the odd places, starting with B0 at index 1.
    ASSERT_EQ(captions.size(), 2u * kModelRegistrySize);
    EXPECT_EQ(captions[1], "B0");
    EXPECT_EQ(captions.back(), "B255");
    EXPECT_EQ(ModelRegistryCount, 1);
    // A huge TIMES on a good file fills the registry and stops at the first refusal.
    captions.clear();
    Section(R"(<MODEL FILE_NAME="ship.mdl" NAME="C" TIMES="2000000000"></MODELS>)");
    // Entry A already holds one slot, so C0 to C254 fill the other 255 and C255 is the first to be
    // refused. Its one box shows that the loop stopped there.
    EXPECT_EQ(ModelRegistryCount, kModelRegistrySize);
    EXPECT_EQ(captions, std::vector<std::string>{"C255"});
    // TIMES that reads as no number, negative, or without a NAME.
    UnloadModels();
    // A TIMES that is present but unusable gives no models at all; it does not fall back to a
    // single one.
    Section(R"(<MODEL FILE_NAME="ship.mdl" NAME="D" TIMES="x"><MODEL FILE_NAME="ship.mdl"
               NAME="E" TIMES="-4"><MODEL FILE_NAME="ship.mdl" TIMES="2"></MODELS>)");
    EXPECT_EQ(ModelRegistryCount, 0);
}

TEST_F(Registry, LoadPassCountsTrianglesAndBakesInTheScales) {
    ModelFileData two = Model({Triangle(1, Mat(1, 1, 1, 1)), Triangle(2, Mat(1, 0, 0, 1))});
    // Six indices make two triangles, so together with the single triangle of the first component
    // the model counts three.
    two.components[1].indices = {0, 1, 2, 2, 1, 0};
    Archive({File("m\\two.mdl", Bytes(two)), File("m\\one.mdl", Bytes(kPlain))});
    Section(R"(<MODEL FILE_NAME="two.mdl" NAME="Two" SCALE="3">
               <MODEL FILE_NAME="one.mdl" NAME="One"></MODELS>)");
    RunModelLoadPass();
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(ModelRegistry[0].model, 0);
    EXPECT_EQ(ModelRegistry[1].model, 1);
    EXPECT_EQ(ModelRegistry[0].triangleCount, 3);
    EXPECT_EQ(ModelRegistry[1].triangleCount, 1);
    // The scale from the section is kept in loadScale, and scaleFactor stays 1 because it follows
    // only later ScaleModel calls.
    EXPECT_FLOAT_EQ(ModelRegistry[0].scaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(ModelRegistry[0].loadScale, 3.0f);
    EXPECT_FLOAT_EQ(ModelRegistry[1].loadScale, 0.0f) << "no SCALE entry";
    EXPECT_TRUE(ModelScaleList.Empty());
    // The second component lies at z 2, so a scale of 3 puts it at 6, and y goes from 1 to 3.
    const _R3D_VERTEX* v = Vertices(0, 1);
    EXPECT_FLOAT_EQ(v[1].y, 3.0f);
    EXPECT_FLOAT_EQ(v[1].z, 6.0f);
    // Scaling the normals too would spoil their unit length.
    EXPECT_FLOAT_EQ(v[1].nz, -1.0f) << "normals stay";
    float radius = 0;
    r3d_Get3DModelRadius(ModelRegistry[0].model, &radius);
    EXPECT_FLOAT_EQ(radius, 1.5f) << "the radius stays as read";
}

TEST_F(Registry, AFailedLoadIsShownAndTheRestGoesOn) {
    ModelFileData bad = kPlain;
    Archive({File("m\\a.mdl", Bytes(kPlain)), File("m\\b.mdl", Bytes(kPlain))});
    FindModel("A", "a.mdl");
    FindModel("B", "b.mdl");
    // b.mdl is damaged between registering and loading: an index past its vertices.
    bad.components[0].indices = {0, 1, 9};
    // Registering needs the file only to be there; its geometry is read in the load pass, which
    // therefore meets the damaged version.
    Archive({File("m\\a.mdl", Bytes(kPlain)), File("m\\b.mdl", Bytes(bad))});
    // A colour entry for the model that fails makes the pass go through the remap of an entry with
    // no loaded model.
    ModelColourList.AddTail();
    ModelColourList.current->name = "B";
    RunModelLoadPass();
    EXPECT_EQ(captions, std::vector<std::string>{"InitApp"});
    EXPECT_EQ(ModelRegistry[0].model, 0);
    EXPECT_EQ(ModelRegistry[0].triangleCount, 1);
    // A failed entry keeps its name and index but has -1 for a handle, so code that uses the
    // handle has to allow for that.
    EXPECT_EQ(ModelRegistry[1].model, -1);
    EXPECT_EQ(ModelRegistry[1].triangleCount, 0);
    ScaleModel(1, 2.0f, 0.0f);  // nothing loaded to scale
    // The factor is recorded even when there is no geometry to change.
    EXPECT_FLOAT_EQ(ModelRegistry[1].scaleFactor, 2.0f);
}

TEST_F(Registry, ScaleModelScalesXYAndZOrOnlyXY) {
    Archive({File("m\\one.mdl", Bytes(kPlain))});
    FindModel("One", "one.mdl");
    RunModelLoadPass();
    // A third argument of 0 scales z as well, taking it from 0.5 to 1. With 1, as in the later
    // call, z stays as it is.
    ScaleModel(0, 2.0f, 0.0f);
    const _R3D_VERTEX* v = Vertices(0, 0);
    EXPECT_FLOAT_EQ(v[0].x, -2.0f);
    EXPECT_FLOAT_EQ(v[1].y, 2.0f);
    EXPECT_FLOAT_EQ(v[0].z, 1.0f);
    ScaleModel(0, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(v[0].x, -4.0f);
    EXPECT_FLOAT_EQ(v[1].y, 4.0f);
    EXPECT_FLOAT_EQ(v[0].z, 1.0f);
    // Factors multiply across calls: 2 times 2 gives 4, in step with x going from -1 to -4.
    EXPECT_FLOAT_EQ(ModelRegistry[0].scaleFactor, 4.0f);
    // An index below 0 or at the registry's count changes nothing.
    ScaleModel(-1, 5.0f, 0.0f);
    ScaleModel(1, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(v[0].x, -4.0f);
    EXPECT_FLOAT_EQ(ModelRegistry[0].scaleFactor, 4.0f);
}

// The first texels of a 4 x 4 picture (black elsewhere), with the slot whose key colour each
// one is in a 16-bit and in a 32-bit texture (-1: none).
struct KeyRow {
    std::uint8_t r, g, b;
    int slot16, slot32;
};
// The 32-bit texture needs the exact key colour, while the 16-bit one has already lost the low
// bits: 255 and 248 both become 31 in five bits. Red 240 becomes 30 and still counts, but 239
// becomes 29 and does not. Yellow is a key of slot 1 in the 32-bit texture only.
const KeyRow kKeyRows[] = {
    {255, 0, 0, 0, 0},    {248, 0, 0, 0, -1},  {240, 0, 0, 0, -1},   {239, 0, 0, -1, -1},
    {240, 8, 0, -1, -1},  {255, 0, 255, 1, 1}, {255, 255, 0, -1, 1}, {248, 0, 248, 1, -1},
    {255, 0, 254, 1, -1}, {0, 255, 255, 2, 2}, {0, 248, 248, 2, -1}, {8, 255, 255, -1, -1},
};

TEST_F(Registry, RecolourReplacesTheKeyColoursOfEachFormat) {
    const int n = int(std::size(kKeyRows));
    Picture pic = MakePicture(4, 4);
    for (int i = 0; i < n; ++i) {
        // Row i of the table lands on texel i, counted along the picture's rows. The twelve
        // entries fill three rows, and the fourth stays black for the last check.
        pic.Set(i % 4, i / 4, kKeyRows[i].r, kKeyRows[i].g, kKeyRows[i].b);
    }
    // Component 0 opaque (16-bit), 1 untextured, 2 alpha-blended (32-bit).
    Archive({File("m\\key.tga", Tga(pic)),
             File("m\\k.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1, "key.bmp")),
                                           Triangle(0, Mat(1, 1, 1, 1)),
                                           Triangle(0, Mat(1, 1, 1, 0.5f, "key.bmp"))})))});
    FindModel("K", "k.mdl");
    RunModelLoadPass();
    int f16 = -1, f32 = -1;
    const auto before16 = Texels(0, 0, &f16), before32 = Texels(0, 2, &f32);
    ASSERT_EQ(f16, 0);
    ASSERT_EQ(f32, 3);
    for (int slot = 0; slot < 3; ++slot) {
        // The reds written are 8, 72 and 136. None of the new colours is itself a key, so a later
        // slot cannot replace what an earlier one wrote.
        RecolourModel("K", 8 + 64 * slot, 64, 128, slot);
    }
    RecolourModel("Nobody", 9, 9, 9, 0);
    const auto after16 = Texels(0, 0), after32 = Texels(0, 2);
    for (int i = 0; i < n; ++i) {
        const KeyRow& row = kKeyRows[i];
        SCOPED_TRACE(std::to_string(row.r) + "," + std::to_string(row.g) + "," +
                     std::to_string(row.b));
        // Slot s writes (8 + 64 s, 64, 128).
        const std::uint32_t r16 = std::uint32_t(8 + 64 * row.slot16) & 0xF8;
        // For slot 1 the red is 72, and the three fields combine to 0x4800 | 0x0200 | 0x0010 =
        // 0x4A10. Rows without a slot must keep their earlier texel.
        EXPECT_EQ(TexelAt(after16, i, 2),
                  row.slot16 >= 0 ? r16 << 8 | 64 << 3 | 128 >> 3 : TexelAt(before16, i, 2));
        const std::uint32_t r32 = std::uint32_t(8 + 64 * row.slot32);
        // The 32-bit result is opaque: slot 1 gives 0xFF484080.
        EXPECT_EQ(TexelAt(after32, i, 4), row.slot32 >= 0 ? 0xFF000000u | r32 << 16 | 64 << 8 | 128
                                                          : TexelAt(before32, i, 4));
    }
    EXPECT_EQ(TexelAt(after16, 15, 2), 0u) << "black is no key colour";
}

TEST_F(Registry, RecolouringIsRepeatedAfterTheMaterialsAreMadeAgain) {
    Picture pic = MakePicture(2, 2, 255, 0, 0);
    Archive({File("m\\red.tga", Tga(pic)),
             File("m\\r.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1, "red.bmp"))})))});
    Section(R"(<MODEL FILE_NAME="r.mdl" NAME="R" COLOR1="0000FF"></MODELS>)");
    RunModelLoadPass();
    const std::uint32_t blue = 0x001F, red = 0xF800;
    EXPECT_EQ(TexelAt(Texels(0, 0), 3, 2), blue);
    // Unloading and reloading builds the textures from the files again, which loses the remap
    // until ApplyModelColours is called.
    ASSERT_EQ(_r3d_ListUnloadInternal(), 1);
    ASSERT_EQ(_r3d_ListReloadMaterials(), 1) << Error();
    EXPECT_EQ(TexelAt(Texels(0, 0), 3, 2), red) << "the file's colours again";
    ApplyModelColours();
    EXPECT_EQ(TexelAt(Texels(0, 0), 3, 2), blue);
    // The colour list has to outlast the load pass, unlike the scale list, which the pass empties
    // once the scales are in the geometry.
    EXPECT_EQ(ModelColourList.count, 1) << "kept for the next repair";
}

TEST_F(Registry, TintRunsAGradientAcrossEachRowAndSetsAlpha) {
    Picture pic = MakePicture(4, 4, 255, 255, 255);
    pic.Set(1, 2, 0, 0, 0);
    Archive({File("m\\w.tga", Tga(pic)),
             File("m\\w.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 0.5f, "w.bmp")),
                                           Triangle(0, Mat(1, 1, 1, 1))})))});
    FindModel("W", "w.mdl");
    RunModelLoadPass();
    int material = -1, format = -1;
    r3d_Get3DModelMaterialHandle(0, 0, &material);
    // The half-transparent material gets a 32-bit texture: 4 by 4 texels of 4 bytes are 64 bytes.
    ASSERT_EQ(Texels(0, 0, &format).size(), 64u);
    ASSERT_EQ(format, 3);

    // Unchanged colours; black becomes transparent, the rest opaque.
    TintTexture(material, 1, 1, 1, 1, 1, 1, 0);
    auto t = Texels(0, 0);
    // This first tint leaves white texels white, so the gradient below starts from full
    // brightness. Texel 9 is the black one, at row 2, column 1.
    EXPECT_EQ(TexelAt(t, 0, 4), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(t, 9, 4), 0x00000000u);

    // From black at the left edge toward double brightness at the right, alpha half the
    // brightest component.
    TintTexture(material, 0, 0, 0, 2, 1, 0, 0.5f);
    t = Texels(0, 0);
    // The gradient moves by x / 4, so the right-hand colour is approached but not reached. At x 1
    // red is 0.25 * 2 * 255 = 127, green 63 and alpha half of 127. At x 3 red would be 1.5 times
    // full and is held at 255, which also limits alpha to 127.
    const std::uint32_t row[4] = {0x00000000u, 0x3F7F3F00u, 0x7FFF7F00u, 0x7FFFBF00u};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(TexelAt(t, 4 + x, 4), row[x]) << x;
    }
    // An untextured material and a bad handle are left alone.
    int plain = -1;
    r3d_Get3DModelMaterialHandle(0, 1, &plain);
    TintTexture(plain, 2, 2, 2, 2, 2, 2, 1);
    TintTexture(999, 2, 2, 2, 2, 2, 2, 1);
}

TEST_F(Registry, LoadPassTintsTheGlyphMaterials) {
    Picture glyph = MakePicture(2, 2, 200, 200, 200);
    glyph.Set(0, 0, 0, 0, 0);
    Archive({File("fonts\\bigA.tga", Tga(glyph)), File("m\\one.mdl", Bytes(kPlain))});
    FindModel("One", "one.mdl");
    // What the font reader does per glyph: a material with its own picture as alpha map,
    // and a tint record naming its material index.
    ASSERT_EQ(r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, "fonts\\bigA.bmp", 1,
                                    "fonts\\bigA.bmp", 0),
              1);
    GlyphTintList.AddTail();
    GlyphTint& tint = *GlyphTintList.current;
    tint.red1 = tint.red2 = 0.5f;
    // The index counts the separately added materials from 0. It is not a material handle, because
    // the models' own materials come first in the layer.
    tint.materialIndex = 0;
    GlyphTintList.AddTail();
    GlyphTintList.current->materialIndex = 7;  // no such material: skipped
    RunModelLoadPass();
    EXPECT_TRUE(captions.empty()) << Error();
    ASSERT_EQ(GlyphMaterialHandles.size(), 1u);
    EXPECT_EQ(GlyphMaterialHandles[0], 1) << "after the model's one material";
    const _R3D_MATERIAL& m = _r3d_Material[GlyphMaterialHandles[0]];
    const auto t = fake.TextureLevel(m.lpSystemTextureSurface, 0);
    const int bytes = m.textureFormat == 3 ? 4 : 2;
    int r = 0, g = 0, b = 0;
    UnpackTexturePixel(TexelAt(t, 3, bytes), &r, &g, &b, m.textureFormat);
    // Only red was set to 0.5, so 200 becomes 100 while green and blue stay. The margin of 8
    // covers texture formats with few bits: four bits hold 200 as 192.
    EXPECT_NEAR(r, 100, 8);
    EXPECT_NEAR(g, 200, 8);
    EXPECT_NEAR(b, 200, 8);
}

// The demo's models through the registry, from the archive the build makes: the alien's
// checker texture has a red top row to be remapped.
TEST_F(Registry, DemoModelsLoadAndTheAlienTakesItsRemapColour) {
    const std::string demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
    if (!std::filesystem::exists(demo + "/grumm.ndx")) {
        GTEST_SKIP() << "demo data not built";
    }
    testsupport::ScopedChdir in(demo);
    // Drops any archive opened earlier, so that the files are looked up again from the demo
    // directory entered just above.
    _wad_UnloadArchive();
    Section(R"(<MODEL FILE_NAME="ship.mdl" NAME="ship"><MODEL FILE_NAME="alien.mdl"
               NAME="alien" COLOR1="0000FF"><MODEL FILE_NAME="capsule.mdl" NAME="capsule">
               <MODEL FILE_NAME="shard.mdl" NAME="ed0" SCALE="0.5"></MODELS>)");
    ASSERT_EQ(ModelRegistryCount, 4);
    RunModelLoadPass();
    EXPECT_TRUE(captions.empty()) << Error();
    for (int i = 0; i < 4; ++i) {
        // All four files load in the order of their tags, so handle and registry index agree.
        EXPECT_EQ(ModelRegistry[i].model, i);
        EXPECT_GT(ModelRegistry[i].triangleCount, 0) << ModelRegistry[i].name;
    }
    EXPECT_FLOAT_EQ(ModelRegistry[3].loadScale, 0.5f);
    int format = -1;
    const auto body = Texels(FindModel("alien"), 0, &format);
    ASSERT_EQ(format, 0);
    ASSERT_EQ(body.size(), 64u * 64 * 2);
    // Texel 5 lies in the top row and 0x001F is full blue in a 5-6-5 texel. The texel checked next
    // is in row 32, outside the red row, and must not have turned blue.
    EXPECT_EQ(TexelAt(body, 5, 2), 0x001Fu) << "the red top row is blue";
    EXPECT_NE(TexelAt(body, 64 * 32 + 5, 2), 0x001Fu);
}

TEST(RegistryPixels, UnpackTexturePixelTable) {
    struct Row {
        int format;
        std::uint32_t texel;
        int r, g, b;
    };
    // Fields are shifted up, not stretched, so a full five-bit field reads 248, six bits 252 and
    // four bits 240. Formats 1 and 5 split alike, and their top bit is ignored. Format 4 is format
    // 0 with red and blue exchanged, and 9 reads like 3.
    const Row rows[] = {
        {0, 0xF81F, 248, 0, 248},
        {0, 0x07E0, 0, 252, 0},
        {1, 0xFC1F, 248, 0, 248},
        {5, 0x03E0, 0, 248, 0},
        {2, 0xFF0F, 240, 0, 240},
        {2, 0x00F0, 0, 240, 0},
        {3, 0x80123456, 0x12, 0x34, 0x56},
        {9, 0x00ABCDEF, 0xAB, 0xCD, 0xEF},
        {4, 0xF800, 0, 0, 248},
        {4, 0x001F, 248, 0, 0},
    };
    for (const Row& row : rows) {
        int r = -1, g = -1, b = -1;
        UnpackTexturePixel(row.texel, &r, &g, &b, row.format);
        EXPECT_EQ(r, row.r) << row.format << " " << row.texel;
        EXPECT_EQ(g, row.g) << row.format << " " << row.texel;
        EXPECT_EQ(b, row.b) << row.format << " " << row.texel;
    }
}

TEST(RegistryPixels, PackScreenPixelTable) {
    struct Row {
        int r, g, b, format;
        std::uint32_t value;
    };
    // These format codes are numbered separately from the texture formats: 2 here is 0xRRGGBB, not
    // four bits each. Codes 3, 5 and 7 put blue in the high byte, so 0x12, 0x34, 0x56 becomes
    // 0x563412. Components are clamped first: 300 packs as 255 and -5 as 0.
    const Row rows[] = {
        {255, 255, 255, 0, 0xFFFF},      {255, 255, 255, 1, 0x7FFF},
        {0x12, 0x34, 0x56, 2, 0x123456}, {0x12, 0x34, 0x56, 4, 0x123456},
        {0x12, 0x34, 0x56, 3, 0x563412}, {0x12, 0x34, 0x56, 5, 0x563412},
        {0x12, 0x34, 0x56, 7, 0x563412}, {255, 0, 0, 0, 0xF800},
        {0, 0, 255, 1, 0x001F},          {300, -5, 0, 2, 0xFF0000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PackScreenPixel(row.r, row.g, row.b, row.format), row.value)
            << row.r << "," << row.g << "," << row.b << " code " << row.format;
    }
}

}  // namespace
