// Game objects: the record after construction, the chain and part lists it owns, the
// definition tag (values, absent and zero keys leaving fields, malformed values), the
// geometry taken from registered models, the sounds, and the draw-list entries on the
// recording device.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/FrameLoop.h"
#include "arcade/GameObject.h"
#include "arcade/ModelRegistry.h"
#include "platform/Audio.h"
#include "render3d/ModelFixtures.h"
#include "tools/media/WavWriter.h"

namespace {

using namespace r3dtest;

MarkupTag Parse(std::string_view text) {
    MarkupTag tag;
    ReadMarkupTag(text, tag);
    return tag;
}

// ReadDefinition changes the object in place, so a second Read on the same object works on top of
// what the first one set.
void Read(GameObject& object, std::string_view text) {
    object.ReadDefinition(Parse(text));
}

// Every number key with the field it sets.
struct NumberKey {
    const char* key;
    // Returns a reference, so the same entry serves to preset a field and to check it. For the
    // position it leads through posX, posY or posZ into the object's matrix.
    std::function<float&(GameObject&)> field;
};
// POINTS, SINUS and POINTER are not in this table: they are read as whole numbers and have tests
// of their own. The order matters to NumberKeySetTheirFields, which derives the values from the
// index.
const std::vector<NumberKey>& NumberKeys() {
    static const std::vector<NumberKey> keys = {
        {"X", [](GameObject& o) -> float& { return *o.posX; }},
        {"Y", [](GameObject& o) -> float& { return *o.posY; }},
        {"Z", [](GameObject& o) -> float& { return *o.posZ; }},
        {"XSPEED", [](GameObject& o) -> float& { return o.speed[0]; }},
        {"YSPEED", [](GameObject& o) -> float& { return o.speed[1]; }},
        {"ZSPEED", [](GameObject& o) -> float& { return o.speed[2]; }},
        {"OLDXSPEED", [](GameObject& o) -> float& { return o.oldXSpeed; }},
        {"XANGLE", [](GameObject& o) -> float& { return o.angle[0]; }},
        {"YANGLE", [](GameObject& o) -> float& { return o.angle[1]; }},
        {"ZANGLE", [](GameObject& o) -> float& { return o.angle[2]; }},
        {"XANGLE_SPEED", [](GameObject& o) -> float& { return o.angleSpeed[0]; }},
        {"YANGLE_SPEED", [](GameObject& o) -> float& { return o.angleSpeed[1]; }},
        {"ZANGLE_SPEED", [](GameObject& o) -> float& { return o.angleSpeed[2]; }},
        {"RADIUS", [](GameObject& o) -> float& { return o.radius; }},
        {"MAXSPEED", [](GameObject& o) -> float& { return o.maxSpeed; }},
        {"DECAY", [](GameObject& o) -> float& { return o.decay; }},
        {"TEMPX1", [](GameObject& o) -> float& { return o.temp1[0]; }},
        {"TEMPX2", [](GameObject& o) -> float& { return o.temp2[0]; }},
        {"TEMPY1", [](GameObject& o) -> float& { return o.temp1[1]; }},
        {"TEMPY2", [](GameObject& o) -> float& { return o.temp2[1]; }},
        {"TEMPZ1", [](GameObject& o) -> float& { return o.temp1[2]; }},
        {"TEMPZ2", [](GameObject& o) -> float& { return o.temp2[2]; }},
        {"ACCELLERATION", [](GameObject& o) -> float& { return o.acceleration; }},
    };
    return keys;
}

// A tag giving every number key the same value text.
std::string AllNumberKeys(const std::string& value) {
    // Callers insert further keys right after these seven characters, so the tag must begin with
    // exactly this text.
    std::string text = "<OBJECT";
    for (const NumberKey& k : NumberKeys()) text += std::string(" ") + k.key + "=\"" + value + "\"";
    return text + "/>";
}

}  // namespace

TEST(GameObjectRecord, StartsWithTheDocumentedValues) {
    GameObject o;
    EXPECT_EQ(o.next, nullptr);
    EXPECT_EQ(o.prev, nullptr);
    EXPECT_EQ(o.model, -1);
    EXPECT_EQ(o.collisionModel, -1);
    EXPECT_EQ(o.kind, KIND_PLAIN);
    EXPECT_EQ(o.liveBullets, 0);
    EXPECT_EQ(o.points, 0);
    EXPECT_EQ(o.bulletModel, -1);
    EXPECT_EQ(o.explosionColour, COLOR_DEFAULT);
    EXPECT_EQ(o.tickCount, 0u);
    EXPECT_EQ(o.pointer, 0);
    // The position pointers lead into the object's own matrix, so writing through them moves what
    // is drawn, with no second copy to keep in step.
    EXPECT_EQ(o.posX, &o.matrix.px);
    EXPECT_EQ(o.posY, &o.matrix.py);
    EXPECT_EQ(o.posZ, &o.matrix.pz);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(o.matrix.m[i], identity[i]) << i;
    EXPECT_EQ(o.matrix.px + o.matrix.py + o.matrix.pz, 0.0f);
    EXPECT_EQ(o.decay, 1.0f);
    EXPECT_EQ(o.acceleration, 0.007f);
    EXPECT_EQ(o.maxSpeed, 0.0f);
    EXPECT_EQ(o.radius, 0.0f);
    EXPECT_EQ(o.sinus, 0.0f);
    EXPECT_EQ(o.link, 0);
    EXPECT_EQ(o.fireSound, nullptr);
    EXPECT_EQ(o.exploSound, nullptr);
    for (int b = 0; b < kStepTracks; ++b) {
        EXPECT_EQ(o.stepIndex[b], 0);
        EXPECT_EQ(o.advance[b], 0u);
        for (const AlienStep& s : o.steps[b]) {
            // Joining the four fields with OR lets one comparison show that they are all zero.
            EXPECT_EQ(s.flagsLow | s.flagsHigh | s.ticks | std::uint32_t(s.cluster), 0u);
            EXPECT_EQ(s.sound, nullptr);
        }
    }
    EXPECT_TRUE(o.restVertices.empty());
    EXPECT_TRUE(o.children.Empty());
    EXPECT_TRUE(o.parts.Empty());
}

TEST(GameObjectRecord, EveryConstructionClearsTheAvoidSound) {
    SampleEntry sample;
    AvoidSound = &sample;
    CaptureSound = &sample;
    {
        ChainLink link;  // any kind: the GameObject part is constructed first
        EXPECT_EQ(AvoidSound, nullptr);
    }
    AvoidSound = &sample;
    GameObject plain;
    EXPECT_EQ(AvoidSound, nullptr);
    EXPECT_EQ(CaptureSound, &sample) << "only the avoid sound is cleared";
    // The sample is a local variable, so the global must let go of it before the test returns.
    CaptureSound = nullptr;
}

TEST(GameObjectRecord, TheChainUsesTheLinksOwnPairAndDiesWithItsCarrier) {
    auto carrier = std::make_unique<GameObject>();
    for (int i = 0; i < 3; ++i) {
        carrier->children.AddTail();
        // AddTail leaves the list's current pointer on the link it has just added, which is how
        // the new link is reached here.
        ChainLink& link = *carrier->children.current;
        link.liveBullets = i;  // a link's index in its chain
        // A plain pointer back to the carrier. It does not own it, so destroying the chain with
        // the carrier does not come round to the carrier again.
        link.anchor = carrier.get();
        // A link can carry a chain of its own; it goes with it.
        link.children.AddTail();
        link.parts.AddTail();
    }
    ChainLink* first = carrier->children.first;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->liveBullets, 1);
    EXPECT_EQ(first->next->prev, first);
    // ChainLink has a next of its own that hides the one in GameObject. The cast picks the hidden
    // one, which stays null although the chain has a second link.
    EXPECT_EQ(static_cast<GameObject*>(first)->next, nullptr) << "the GameObject pair is unused";
    EXPECT_EQ(carrier->children.last->liveBullets, 2);
    carrier->parts.AddTail();
    carrier->restVertices.resize(4);
    carrier.reset();  // the leak checker sees anything left behind
}

TEST(GameObjectDefinition, NumberKeysSetTheirFields) {
    // The values run 1.25, 2.25, up to 23.25, one for each key, so a value landing in the wrong
    // field is noticed. Quarters are exact in binary, which allows the plain equality checks
    // below.
    std::string text = "<OBJECT";
    for (std::size_t i = 0; i < NumberKeys().size(); ++i)
        text += std::string(" ") + NumberKeys()[i].key + "=\"" + std::to_string(i + 1) + ".25\"";
    text += " POINTS=\"150\" SINUS=\"2\" POINTER=\"1\" LINK=\"LINK_EXIT\"";
    text += " EXPLOSION_COLOR=\"COLOR_CYAN\"/>";
    GameObject o;
    Read(o, text);
    for (std::size_t i = 0; i < NumberKeys().size(); ++i)
        EXPECT_EQ(NumberKeys()[i].field(o), float(i + 1) + 0.25f) << NumberKeys()[i].key;
    EXPECT_EQ(o.points, 150);
    EXPECT_EQ(o.sinus, 2.0f);
    EXPECT_EQ(o.pointer, 1);
    EXPECT_EQ(o.link, LINK_EXIT);
    EXPECT_EQ(o.explosionColour, COLOR_CYAN);
    EXPECT_EQ(o.matrix.px, 1.25f) << "the position is the matrix's";
    // Keys are case-sensitive and the first of two equal keys counts.
    Read(o, R"(<OBJECT x="9" X="-3.5" X="7" decay="5"/>)");
    // The lower-case x is ignored, and of the two X keys the first one wins, giving -3.5 and not
    // 7.
    EXPECT_EQ(*o.posX, -3.5f);
    // DECAY is the sixteenth key in the table, so it got 16.25 in the first Read; the lower-case
    // decay does not touch it.
    EXPECT_EQ(o.decay, 16.25f);
}

TEST(GameObjectDefinition, AbsentZeroAndNonNumericValuesLeaveFieldsAlone) {
    // Zero in several spellings, and text that does not start with a number. In both groups the
    // key counts as absent, so a definition cannot set a number field back to zero.
    const char* values[] = {"0", "0.0", "-0", "+0e5", "", "abc", " ", "x12", "."};
    for (const char* value : values) {
        GameObject o;
        // Halves between whole numbers, from -7.5 to 14.5, so none of the presets is zero and a
        // field overwritten with 0 would be noticed.
        for (std::size_t i = 0; i < NumberKeys().size(); ++i)
            NumberKeys()[i].field(o) = float(i) - 7.5f;
        o.points = 42;
        o.sinus = 1.0f;
        o.pointer = 3;
        o.link = LINK_TO_HS;
        o.explosionColour = COLOR_RED;
        const std::string v = value;
        std::string text = AllNumberKeys(v);
        // Position 7 is the end of "<OBJECT", so the extra keys go in front of the number keys.
        text.insert(7, " POINTS=\"" + v + "\" SINUS=\"" + v + "\" POINTER=\"" + v + "\" LINK=\"" +
                           v + "\" EXPLOSION_COLOR=\"" + v + "\"");
        Read(o, text);
        for (std::size_t i = 0; i < NumberKeys().size(); ++i)
            EXPECT_EQ(NumberKeys()[i].field(o), float(i) - 7.5f)
                << "'" << v << "' " << NumberKeys()[i].key;
        EXPECT_EQ(o.points, 42) << v;
        EXPECT_EQ(o.sinus, 1.0f) << v;
        EXPECT_EQ(o.pointer, 3) << v;
        EXPECT_EQ(o.link, LINK_TO_HS) << v;
        EXPECT_EQ(o.explosionColour, COLOR_RED) << v;
    }
    // No keys at all: nothing changes, the default colour included.
    GameObject o;
    // An empty tag on a new object also shows that reading a definition does not itself reset or
    // fill in anything.
    Read(o, "<OBJECT/>");
    EXPECT_EQ(o.explosionColour, COLOR_DEFAULT);
    EXPECT_EQ(o.decay, 1.0f);
    EXPECT_EQ(o.acceleration, 0.007f);
    EXPECT_EQ(o.model, -1);
}

TEST(GameObjectDefinition, PointsAreTruncatedTowardZeroAndHeldToTheirRange) {
    struct Row {
        const char* value;
        std::int32_t expected;
    } rows[] = {
        {"2.9", 2},           {"-1.5", -1},       {"150", 150},         {"12abc", 12},
        {"0.4", 7},           {"-0.9", 7},        {"abc", 7},           {"1e30", INT32_MAX},
        {"-1e30", INT32_MIN}, {"inf", INT32_MAX}, {"1e999", INT32_MAX}, {"nan", 7},
    };
    for (const Row& r : rows) {
        GameObject o;
        // The preset shows which rows write nothing. 0.4 and -0.9 are truncated to 0 and then
        // treated like an absent key, so 7 remains, as it does for "abc" and "nan".
        o.points = 7;
        Read(o, std::string("<OBJECT POINTS=\"") + r.value + "\"/>");
        // Too large values stop at the ends of the int32 range: 1e30 becomes 2147483647.
        // Converting such a float directly would be undefined in C++.
        EXPECT_EQ(o.points, r.expected) << r.value;
    }
}

TEST(GameObjectDefinition, NumbersBeyondTheFloatRangeStopAtItsLimits) {
    GameObject o;
    Read(o, R"(<OBJECT X="1e39" Y="-1e999" RADIUS="3e38"/>)");
    // 1e39 is above the largest float, about 3.4e38, and is held there instead of turning into
    // infinity. The Y value, far beyond a double as well, ends at the negative limit.
    EXPECT_EQ(*o.posX, FLT_MAX);
    EXPECT_EQ(*o.posY, -FLT_MAX);
    // 3e38 is still within the range and comes through unchanged.
    EXPECT_EQ(o.radius, 3e38f);
}

TEST(GameObjectDefinition, WholeNumberKeysReadIntegers) {
    GameObject o;
    Read(o, R"(<OBJECT SINUS="2.9" POINTER="-1"/>)");
    // SINUS is stored in a float but read as a whole number, so 2.9 loses its fraction and becomes
    // 2.
    EXPECT_EQ(o.sinus, 2.0f);
    EXPECT_EQ(o.pointer, -1);
    Read(o, R"(<OBJECT SINUS="0.9" POINTER="99999999999"/>)");
    EXPECT_EQ(o.sinus, 2.0f) << "0.9 reads as the whole number 0";
    // 99999999999 does not fit into 32 bits and stops at 2147483647.
    EXPECT_EQ(o.pointer, INT32_MAX);
}

TEST(GameObjectDefinition, KeywordTables) {
    // The same keyword goes to both keys, so each row also shows that a LINK word is refused as a
    // colour and a colour word as a LINK.
    struct Row {
        const char* keyword;
        int link;    // -1: not a LINK keyword
        int colour;  // -1: not an EXPLOSION_COLOR keyword
    } rows[] = {
        {"LINK_TO_PACKS", 2, -1},
        {"LINK_TO_GAME", 3, -1},
        {"LINK_TO_MENU", 5, -1},
        {"LINK_VOLUME_UP", 6, -1},
        {"LINK_VOLUME_DOWN", 7, -1},
        {"LINK_MUSIC_UP", 8, -1},
        {"LINK_MUSIC_DOWN", 9, -1},
        {"LINK_TO_HS", 10, -1},
        {"LINK_DIFFICULTY", 11, -1},
        {"LINK_MORE_GAMES", 12, -1},
        {"LINK_EXIT", 14, -1},
        {"COLOR_GREY", -1, 0},
        {"COLOR_ORANGE", -1, 1},
        {"COLOR_RED", -1, 2},
        {"COLOR_GREEN", -1, 3},
        {"COLOR_BLUE", -1, 4},
        {"COLOR_YELLOW", -1, 5},
        {"COLOR_PURPLE", -1, 6},
        {"COLOR_CYAN", -1, 7},
        {"COLOR_MIXED", -1, 8},
        {"COLOR_RANDOM", -1, 9},
        {"COLOR_DEFAULT", -1, 10},
        {"link_exit", -1, -1},
        {"LINK_EXIT ", -1, -1},
        {" COLOR_RED", -1, -1},
        {"COLOR_REDDISH", -1, -1},
        {"LINK_TO_MENU_AND_MORE_THAN_31_CHARS", -1, -1},
        {"14", -1, -1},
        {"", -1, -1},
    };
    for (const Row& r : rows) {
        GameObject o;
        // 1 is not the value of a LINK keyword in the table, so finding it afterwards means that
        // the key was ignored.
        o.link = 1;
        o.explosionColour = 4;
        const std::string k = r.keyword;
        Read(o, "<OBJECT LINK=\"" + k + "\" EXPLOSION_COLOR=\"" + k + "\"/>");
        EXPECT_EQ(o.link, r.link < 0 ? 1 : r.link) << k;
        // A refused keyword leaves the preset. COLOR_GREY is 0, so zero is a real result here and
        // cannot mean "not found"; that is why the lookups give -1.
        EXPECT_EQ(o.explosionColour, r.colour < 0 ? 4 : r.colour) << k;
        // The lookups match the whole word: a trailing or leading blank, another case, a longer
        // word that begins with a keyword, or the number itself are not found.
        EXPECT_EQ(LinkValue(r.keyword), r.link) << k;
        EXPECT_EQ(ExplosionColourValue(r.keyword), r.colour) << k;
    }
    EXPECT_EQ(LinkValue(nullptr), -1);
    EXPECT_EQ(ExplosionColourValue(nullptr), -1);
}

// ---- geometry and drawing on the recording device ----

namespace {

// A component of one triangle with its corners at (+-1, -1, z) and (0, 1, z).
const ModelFileData kShip =
    Model({Triangle(0.5f, Mat(1, 1, 1, 1)), Triangle(2.0f, Mat(1, 0, 0, 1))});
ModelFileData Rock() {
    ModelFileData d = Model({Triangle(0.0f, Mat(0, 1, 0, 1))});
    // Minimum corner first, then maximum. The box is much larger than the one triangle, so a box
    // worked out from the vertices could not be mistaken for the stored one.
    const float box[6] = {-4, -3, -2, 4, 3, 2};
    std::memcpy(d.box, box, sizeof box);
    return d;
}

class ObjectFake : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        // The registry is emptied first because the tests rely on the index order: ship becomes 0
        // and rock 1.
        ClearModelRegistry();
        SceneObjectList.Clear();
        // The draw list and its counters are globals that outlast a test, so they are reset here
        // and again in TearDown.
        DrawListCount = 0;
        PolygonCount = 0;
        IsWindowed = 0;
        Archive({File("m\\ship.mdl", Bytes(kShip)), File("m\\rock.mdl", Bytes(Rock()))});
        ASSERT_EQ(FindModel("ship", "ship.mdl"), 0);
        ASSERT_EQ(FindModel("rock", "rock.mdl"), 1);
        // FindModel above only registered the names. This pass loads them and fills in the model
        // handle and the triangle count checked below.
        LoadModels();
        ASSERT_EQ(ModelRegistry[0].model, 0);
        ASSERT_EQ(ModelRegistry[0].triangleCount, 2);
    }
    void TearDown() override {
        // The scene objects go before the models, since their parts point into the models'
        // geometry.
        SceneObjectList.Clear();
        DrawListCount = 0;
        PolygonCount = 0;
        IsWindowed = 0;
        // The models are released while the fake device is still set up, so this comes before the
        // base class's TearDown.
        UnloadModels();
        ModelFake::TearDown();
    }
    static _R3D_VERTEX* Vertices(int model, int component) {
        _R3D_VERTEX* v = nullptr;
        // The null arguments are outputs that are not wanted here; only the vertex pointer is
        // asked for.
        r3d_Get3DModelMaterialGeometry(model, component, nullptr, nullptr, &v, nullptr, nullptr);
        return v;
    }
    static std::vector<float> Box(const GameObject& o) {
        return {o.boxMin[0], o.boxMin[1], o.boxMin[2], o.boxMax[0], o.boxMax[1], o.boxMax[2]};
    }
};

}  // namespace

TEST_F(ObjectFake, AModelGivesTheBoxThePartsAndTheLargestVertexDistance) {
    GameObject o;
    Read(o, R"(<OBJECT MODEL="ship" BULLET_MODEL="rock"/>)");
    EXPECT_EQ(o.model, 0);
    EXPECT_EQ(o.bulletModel, 1);
    // The box reaches only 0.5 in z although the second triangle lies at z = 2, so it comes from
    // the file and not from the vertices.
    EXPECT_EQ(Box(o), (std::vector<float>{-1, -1, -0.5f, 1, 1, 0.5f})) << "as the file gives it";
    // One part for each component of the model: the ship has two triangles, each with its own
    // material.
    ASSERT_EQ(o.parts.count, 2);
    const GeometryPart* part = o.parts.first;
    for (int c = 0; c < 2; ++c, part = part->next) {
        ASSERT_NE(part, nullptr);
        // The same address, not a copy, so a part must not be used after its model is unloaded.
        EXPECT_EQ(part->vertices, Vertices(0, c)) << "parts point into the model's geometry";
        EXPECT_EQ(part->component->vertexCount, 3);
        EXPECT_EQ(*part->indexCount, 3);
        EXPECT_EQ(part->indices[2], 2);
    }
    // 1 + 1 + 4 = 6 under the root. The corners at z = 0.5 are nearer, so the largest distance
    // over both parts counts.
    EXPECT_FLOAT_EQ(o.radius, std::sqrt(6.0f)) << "corner (1, -1, 2) of the second part";

    // The collision model gives the parts and the radius; the box stays the model's.
    Read(o, R"(<OBJECT COLLISION_MODEL="rock"/>)");
    EXPECT_EQ(o.collisionModel, 1);
    EXPECT_EQ(o.parts.count, 1);
    EXPECT_EQ(o.parts.first->vertices, Vertices(1, 0));
    // The rock's farthest corners are (+-1, -1, 0), hence 1 + 1 = 2 under the root.
    EXPECT_FLOAT_EQ(o.radius, std::sqrt(2.0f));
    EXPECT_EQ(Box(o), (std::vector<float>{-1, -1, -0.5f, 1, 1, 0.5f}));

    // A new MODEL recomputes from the collision model still set; RADIUS overrides it.
    Read(o, R"(<OBJECT MODEL="rock" RADIUS="3.25"/>)");
    // The box now follows the new MODEL, while the part count of 1 comes from the rock as
    // collision model.
    EXPECT_EQ(Box(o), (std::vector<float>{-4, -3, -2, 4, 3, 2}));
    EXPECT_EQ(o.parts.count, 1);
    // Without the RADIUS key this would be the square root of 2 again; the explicit value wins
    // over the computed one.
    EXPECT_EQ(o.radius, 3.25f);
}

TEST_F(ObjectFake, AnUnknownOrUnloadedModelGivesNoGeometry) {
    ASSERT_EQ(FindModel("late", "rock.mdl"), 2) << "registered after the load pass";
    for (const char* name : {"nothing here", "late", "Ship"}) {
        GameObject o;
        // Loads a good model first, so that the checks below show the old parts and radius being
        // removed and not just missing from the start.
        Read(o, R"(<OBJECT MODEL="ship"/>)");
        ASSERT_EQ(o.parts.count, 2);
        Read(o, std::string("<OBJECT MODEL=\"") + name + "\"/>");
        // "late" is registered and keeps its index 2 although it was never loaded; the unknown
        // name and "Ship", which differs in case, give -1.
        EXPECT_EQ(o.model, std::string(name) == "late" ? 2 : -1) << name;
        EXPECT_TRUE(o.parts.Empty()) << name;
        EXPECT_EQ(o.radius, 0.0f) << name;
        EXPECT_EQ(Box(o), (std::vector<float>{-1, -1, -0.5f, 1, 1, 0.5f})) << name << ": box kept";
        // A valid index is not enough: "late" has one, but with nothing loaded behind it the
        // object is refused.
        EXPECT_FALSE(o.AddToDrawList()) << name;
    }
    EXPECT_EQ(DrawListCount, 0);
    EXPECT_EQ(boxes, 0) << "no message for a missing model";
}

TEST_F(ObjectFake, SceneObjectsJoinTheDrawListInOrderAndThePointerOnlyInFullScreen) {
    for (const char* text :
         {R"(<OBJECT MODEL="ship" X="1"/>)", R"(<OBJECT MODEL="rock" POINTER="1"/>)",
          R"(<OBJECT Y="2"/>)",  // no model: never drawn
          R"(<OBJECT MODEL="rock" Z="3"/>)"}) {
        MarkupTag tag = Parse(text);
        AddSceneObject(tag);
    }
    ASSERT_EQ(SceneObjectList.count, 4);
    EXPECT_EQ(SceneObjectList.current, SceneObjectList.last);
    EXPECT_EQ(*SceneObjectList.first->posX, 1.0f);

    // In full screen the ship's 2 triangles and the two rocks' 1 each make 3 entries and 4
    // polygons. In a window the pointer rock is left out, which leaves 2 entries and 3 polygons.
    struct Row {
        int windowed;
        int entries;
        int polygons;
    } rows[] = {{0, 3, 4}, {1, 2, 3}};
    for (const Row& r : rows) {
        IsWindowed = r.windowed;
        DrawListCount = 0;
        // A wrong starting value on purpose: BuildDrawList has to reset the polygon count itself,
        // or 99 would be included in the sum.
        PolygonCount = 99;
        BuildDrawList();
        ASSERT_EQ(DrawListCount, r.entries) << r.windowed;
        EXPECT_EQ(PolygonCount, r.polygons) << r.windowed;
        EXPECT_EQ(DrawList[0].matrix, &SceneObjectList.first->matrix);
        EXPECT_EQ(DrawList[0].model, 0);
        // The object at z = 3 was added last and is still last in the list, with or without the
        // pointer before it.
        EXPECT_EQ(DrawList[DrawListCount - 1].matrix->pz, 3.0f) << r.windowed;
        EXPECT_EQ(DrawList[DrawListCount - 1].model, 1);
        // The list's current pointer was on the last object before the first build; building
        // leaves it on the first.
        EXPECT_EQ(SceneObjectList.current, SceneObjectList.first);
    }
}

TEST_F(ObjectFake, AFullDrawListTakesNoMoreEntries) {
    GameObject o;
    Read(o, R"(<OBJECT MODEL="ship"/>)");
    // Leaves a single free slot without filling the others, which is enough because adding looks
    // only at the count and not at the earlier entries.
    DrawListCount = kDrawListSize - 1;
    EXPECT_TRUE(o.AddToDrawList());
    EXPECT_FALSE(o.AddToDrawList());
    EXPECT_EQ(DrawListCount, kDrawListSize);
    // The ship's 2 triangles were counted once; the refused second call added nothing.
    EXPECT_EQ(PolygonCount, 2);
}

TEST_F(ObjectFake, AnObjectIsDrawnWithItsMatrixRelativeToTheCamera) {
    GameObject o;
    Read(o, R"(<OBJECT MODEL="ship" X="1.5" Y="-2" Z="4"/>)");
    // A rotation makes the matrix unequal to its transpose, so the check below can tell rows from
    // columns.
    r3d_MatrixRotateAxis(&o.matrix, 0, 0, 1, 0.5f);
    ASSERT_TRUE(o.AddToDrawList());
    _R3D_MATRIX camera;
    r3d_MatrixIdentity(&camera);
    // The object stands at z = 4 and the camera at -10, so the world matrix must hold 4 - (-10) =
    // 14.
    camera.pz = -10;
    ASSERT_EQ(r3d_RenderBegin(&camera), 1) << Error();
    // Drops what beginning the scene recorded, so the list below holds the calls of the model
    // alone.
    fake.Take();
    // What the level stage does with each entry.
    for (int i = 0; i < DrawListCount; ++i)
        ASSERT_EQ(r3d_Render3DModel(DrawList[i].model, DrawList[i].matrix), 1) << Error();
    // The world transform is set once for the whole model, then a material and a draw follow for
    // each of its two components.
    EXPECT_EQ(fake.Take(),
              (std::vector<std::string>{"SetTransform World", "SetMaterial", "DrawIndexed lit 3 3",
                                        "SetMaterial", "DrawIndexed lit 3 3"}));
    const std::vector<float>& world = fake.lastTransform["World"];
    const _R3D_MATRIX& m = o.matrix;
    // The nine rotation values go to the device transposed: its first row is m[0], m[3], m[6]. The
    // position fills the last row, relative to the camera.
    const float expected[16] = {m.m[0], m.m[3], m.m[6], 0, m.m[1], m.m[4], m.m[7], 0,
                                m.m[2], m.m[5], m.m[8], 0, 1.5f,   -2,     14,     1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], expected[i]) << i;
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1);
}

// ---- sounds ----

namespace {

class ObjectSounds : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        platform::AudioOpenManual();
        // Cleared so that the 1 checked below can only come from InitSound.
        SoundFlag = 0;
        ChannelCount = kSoundChannels;
        Archive({File("audio\\shot.wav", wavwriter::Wave(1, 22050, 16, 2205)),
                 File("audio\\boom.wav", wavwriter::Wave(2, 44100, 16, 4410))});
        InitSound();
        ASSERT_EQ(SoundFlag, 1u);
    }
    void TearDown() override {
        // These sounds are globals that point at cached samples, so they are nulled before the
        // sound system holding the samples is shut down.
        ShipSpawnSound = CapFireSound = SpinnersFireSound = FireballFireSound = nullptr;
        RailgunFireSound = AvoidSound = CaptureSound = nullptr;
        ShutdownSound();
        SoundFlag = 0;
        platform::Mixer().Reset();
        platform::AudioClose();
        ModelFake::TearDown();
    }
};

}  // namespace

TEST_F(ObjectSounds, SampleKeysSetTheObjectsAndTheGameWideSounds) {
    GameObject o;
    Read(
        o,
        R"(<OBJECT FIRE_SOUND="shot.wav" EXPLO_SOUND="boom.wav")"
        R"( SHIP_SPAWN_SOUND="shot.wav" SHIP_CAP_FIRE_SOUND="boom.wav")"
        R"( SHIP_SPINNERS_FIRE_SOUND="shot.wav" SHIP_FIREBALL_FIRE_SOUND="boom.wav")"
        R"( SHIP_RAILGUN_FIRE_SOUND="shot.wav" AVOID_SOUND="boom.wav" CAPTURE_SOUND="shot.wav"/>)");
    // The lookups give the entries that the definition has already loaded, so the pointers can be
    // compared directly.
    SampleEntry* shot = FindSample("shot.wav");
    SampleEntry* boom = FindSample("boom.wav");
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(o.fireSound, shot);
    EXPECT_EQ(o.exploSound, boom);
    EXPECT_EQ(ShipSpawnSound, shot);
    EXPECT_EQ(CapFireSound, boom);
    EXPECT_EQ(SpinnersFireSound, shot);
    EXPECT_EQ(FireballFireSound, boom);
    EXPECT_EQ(RailgunFireSound, shot);
    EXPECT_EQ(AvoidSound, boom);
    EXPECT_EQ(CaptureSound, shot);
    // Nine keys name just two files, and the keys with the same file share one cache entry.
    EXPECT_EQ(SampleCache.count, 2) << "each sample is loaded once";

    // A name that cannot be loaded replaces the sound with none; an absent key keeps it.
    Read(o, R"(<OBJECT FIRE_SOUND="missing.wav" CAPTURE_SOUND="missing.wav"/>)");
    // A failed load is not treated like an absent key: the earlier shot.wav is replaced by null,
    // so code that plays the sound must allow for none.
    EXPECT_EQ(o.fireSound, nullptr);
    EXPECT_EQ(o.exploSound, boom);
    EXPECT_EQ(CaptureSound, nullptr);
    EXPECT_EQ(ShipSpawnSound, shot);

    // The avoid sound lasts only until the next object is made.
    GameObject bullet;
    // The constructor clears AvoidSound alone. A definition that sets it therefore has to be read
    // after the last object is built, or the sound is lost again.
    EXPECT_EQ(AvoidSound, nullptr);
    EXPECT_EQ(ShipSpawnSound, shot);
}
