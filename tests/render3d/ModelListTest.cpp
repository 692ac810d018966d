// Model lists on the recording device: registration, pools and handles, the reader's
// refusals, queries, and saving and re-making the materials around a device re-creation.
#include <gtest/gtest.h>

#include "ModelFixtures.h"

namespace {

using namespace r3dtest;

const ModelFileData kOpaque = Model({Triangle(0, Mat(1, 0, 0, 1))});
// The second material has alpha 0.5, so it must load as alpha-blended. Two parts let the tests
// tell offsets inside a model from offsets in the shared pools.
const ModelFileData kTwoParts =
    Model({Triangle(0, Mat(0, 1, 0, 1)), Triangle(1, Mat(0, 0, 1, 0.5f))});

class ModelList : public ModelFake {};

// Component materials take the pool slots first, in loading order, and materials registered by
// themselves come after them. With two parts in a.mdl and one in b.mdl, slots 0 and 1 belong to
// the first model, slot 2 to the second, and the separate material gets 3.
TEST_F(ModelList, HandlesInLoadingOrderAndMaterialsAfterTheModels) {
    Archive({File("m\\a.mdl", Bytes(kTwoParts)), File("m\\b.mdl", Bytes(kOpaque, 1))});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 1);
    ASSERT_EQ(r3d_ListAdd3DModel("m\\b.mdl", 0), 1);
    ASSERT_EQ(r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0), 1);
    int models[2] = {7, 7}, materials[1] = {7};
    ASSERT_EQ(r3d_ListLoad(models, materials), 1) << Error();
    EXPECT_EQ(models[0], 0);
    EXPECT_EQ(models[1], 1);
    EXPECT_EQ(materials[0], 3);  // after the three component materials
    EXPECT_EQ(_r3d_ModelListSize(), 0);
    EXPECT_EQ(_r3d_MaterialListSize(), 0);
    EXPECT_EQ(_r3d_MaterialCount, 4);
    // Three components of three vertices and three indices each make 9. _r3d_TriangleCount counts
    // indices here, not triangles.
    EXPECT_EQ(_r3d_VertexCount, 9);
    EXPECT_EQ(_r3d_TriangleCount, 9);
    int count = -1, handle = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialCount(0, &count), 1);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(0, 1, &handle), 1);
    EXPECT_EQ(handle, 1);
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(1, 0, &handle), 1);
    EXPECT_EQ(handle, 2);
    EXPECT_FLOAT_EQ(_r3d_Material[1].Material.diffuse.b, 1);
    EXPECT_EQ(_r3d_Material[1].alphaBlended, 1);
    // Components point into the pools in order; vertices are the file's.
    _R3D_MODELCOMPONENT* comp = nullptr;
    _R3D_VERTEX* v = nullptr;
    std::uint16_t* idx = nullptr;
    int* preLit = nullptr;
    int* indexCount = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(0, 1, &preLit, &comp, &v, &indexCount, &idx), 1);
    EXPECT_EQ(v, _r3d_Vertex + 3);
    EXPECT_EQ(idx, _r3d_Triangle + 3);
    EXPECT_EQ(comp->vertexCount, 3);
    EXPECT_EQ(*indexCount, 3);
    EXPECT_EQ(*preLit, 0);
    EXPECT_EQ(comp->material, &_r3d_Material[1]);
    EXPECT_FLOAT_EQ(v[1].z, 1);
    EXPECT_FLOAT_EQ(v[1].tu, 0.5f);
    // Indices count from the component's own first vertex, not from the start of the pool: the
    // last one is 2 here, although that vertex lies at _r3d_Vertex + 5.
    EXPECT_EQ(idx[2], 2);
}

// Passing no model array skips the registered models altogether, so no component materials are
// made and the separate material gets slot 0 instead of 2.
TEST_F(ModelList, NullModelArrayStillLoadsTheMaterials) {
    Archive({File("m\\a.mdl", Bytes(kTwoParts))});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 1);
    ASSERT_EQ(r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0), 1);
    int material = -5;
    ASSERT_EQ(r3d_ListLoad(nullptr, &material), 1);
    EXPECT_EQ(material, 0);
    EXPECT_EQ(_r3d_ModelCount, 0);
    int count = 0;
    EXPECT_EQ(r3d_Get3DModelMaterialCount(0, &count), 0);
    EXPECT_EQ(Error(), "r3d_Get3DModelMaterialCount\nInvalid Model Handle\n\n");
}

TEST_F(ModelList, ZeroComponentsLoadAndDrawNothing) {
    Archive({File("m\\empty.mdl", Bytes(Model({})))});
    const auto handles = Load({"m\\empty.mdl"});
    EXPECT_EQ(handles[0], 0);
    int count = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialCount(0, &count), 1);
    EXPECT_EQ(count, 0);
}

// Loading stops at the first model that fails. Models before it keep their handles, while the
// failed one and those after it get -1, even c.mdl, which is present. The call returns 0, but what
// was already loaded stays until r3d_ListUnload frees it.
TEST_F(ModelList, AFailedModelLeavesItAndTheRestWithoutHandles) {
    Archive({File("m\\a.mdl", Bytes(kOpaque)), File("m\\c.mdl", Bytes(kOpaque))});
    int models[3] = {5, 5, 5};
    ASSERT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 1);
    // The second is registered while present, then gone when loading.
    Archive({File("m\\a.mdl", Bytes(kOpaque)), File("m\\b.mdl", Bytes(kOpaque)),
             File("m\\c.mdl", Bytes(kOpaque))});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\b.mdl", 0), 1);
    ASSERT_EQ(r3d_ListAdd3DModel("m\\c.mdl", 0), 1);
    Archive({File("m\\a.mdl", Bytes(kOpaque)), File("m\\c.mdl", Bytes(kOpaque))});
    EXPECT_EQ(r3d_ListLoad(models, nullptr), 0);
    EXPECT_EQ(models[0], 0);
    EXPECT_EQ(models[1], -1);
    EXPECT_EQ(models[2], -1);
    EXPECT_EQ(Error(), "r3d_Load3DModel\nCould not open 3D Model file: m\\b.mdl\n\n");
    EXPECT_EQ(_r3d_ModelCount, 1);
    // Unloading must cope with a load that stopped half way: it frees the model, its material and
    // the pools, and leaves no registrations behind.
    EXPECT_EQ(r3d_ListUnload(), 1);
    EXPECT_EQ(_r3d_Model, nullptr);
    EXPECT_EQ(_r3d_MaterialCount, 0);
    EXPECT_EQ(_r3d_ModelListSize(), 0);
    EXPECT_EQ(fake.liveTextures(), 0);
}

// Registration opens and checks the file at once, and a refused file is not added to the list,
// which is why the list is empty at the end.
TEST_F(ModelList, RegistrationRefusals) {
    Archive({File("m\\a.mdl", Bytes(kOpaque))});
    EXPECT_EQ(r3d_ListAdd3DModel("m\\missing.mdl", 0), 0);
    EXPECT_EQ(Error(), "r3d_ListAdd3DModel\nCould not open 3D Model file: m\\missing.mdl\n\n");
    const std::string longName = "m\\" + std::string(258, 'x');
    EXPECT_EQ(r3d_ListAdd3DModel(longName.c_str(), 0), 0);
    EXPECT_EQ(Error(), "r3d_ListAdd3DModel\nCould not open 3D Model file: " + longName + "\n\n");
    auto damaged = Bytes(kOpaque);
    PutU32(damaged, 10 + 32, 0xFFFFFFFF);
    Archive({File("m\\bad.mdl", damaged)});
    EXPECT_EQ(r3d_ListAdd3DModel("m\\bad.mdl", 0), 0);
    EXPECT_EQ(Error(), "r3d_ListAdd3DModel\nCould not read 3D Model file: m\\bad.mdl\n\n");
    EXPECT_EQ(_r3d_ModelListSize(), 0);
}

// An empty model keeps the many rounds cheap, and the same name may be registered again. Each list
// has its own limit, so both are filled side by side and each refuses one more.
TEST_F(ModelList, ListsHoldAtMost32767Registrations) {
    Archive({File("m\\a.mdl", Bytes(Model({})))});
    for (int i = 0; i < kR3dListCapacity; ++i) {
        ASSERT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 1) << i;
        ASSERT_EQ(r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0),
                  1);
    }
    EXPECT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 0);
    EXPECT_EQ(Error(), "r3d_ListAdd3DModel\nCan not allocate _R3D_MODELLIST memory\n\n");
    EXPECT_EQ(r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(Error(), "r3d_ListAdd3DMaterial\nCan not allocate _R3D_MATERIALLIST memory\n\n");
}

// Files whose pre-scan passes but whose data the loader must refuse, and files that change
// between registration and loading.
TEST_F(ModelList, LoaderRefusesHostileFiles) {
    const auto good = Bytes(kTwoParts);
    // Byte offset of the index data: 10 + 48 bytes come before the vertices, then six vertices of
    // 32 bytes, which gives 250. Each index takes two bytes, so index n is at 250 + 2n.
    const std::size_t indices = 10 + 48 + 6 * 32;
    // The file ends with two 302-byte material records. The texture name starts 44 bytes into a
    // record and has 129 bytes, and the alpha map's name fills the next 129: 44 + 129 + 129 = 302.
    const std::size_t firstName = good.size() - 2 * 302 + 44;
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Row> rows;
    auto patch = [&](const char* what, auto change) {
        auto b = good;
        change(b);
        rows.push_back({what, b});
    };
    // The second index of the first component becomes 3. With three vertices, 0 to 2 are valid, so
    // this is the smallest wrong value.
    patch("index at the vertex count", [&](auto& b) { b[indices + 2] = 3; });
    patch("index past the pool", [&](auto& b) { b[indices + 6] = 0xFF, b[indices + 7] = 0xFF; });
    patch("texture name without terminator",
          [&](auto& b) { std::memset(b.data() + firstName, 'n', 129); });
    patch("alpha name without terminator",
          [&](auto& b) { std::memset(b.data() + firstName + 129, 'n', 129); });
    // The name itself fits with its terminator, but the model's folder and its backslash are put
    // before it: 2 + 127 = 129 characters, one over the limit of 128.
    patch("joined texture name over 128", [&](auto& b) {
        std::memset(b.data() + firstName, 't', 127);
        b[firstName + 127] = 0;
    });
    // A short texture name goes in first, because an alpha map without a texture is ignored. The
    // six bytes copied include the terminator.
    patch("joined alpha name over 128", [&](auto& b) {
        std::memcpy(b.data() + firstName, "t.bmp", 6);
        std::memset(b.data() + firstName + 129, 'a', 127);
        b[firstName + 129 + 127] = 0;
    });
    for (const Row& row : rows) {
        Archive({File("m\\h.mdl", row.bytes)});
        ASSERT_EQ(r3d_ListAdd3DModel("m\\h.mdl", 0), 1) << row.what;
        int handle = 99;
        EXPECT_EQ(r3d_ListLoad(&handle, nullptr), 0) << row.what;
        EXPECT_EQ(handle, -1) << row.what;
        EXPECT_EQ(Error(), "r3d_Load3DModel\nCould not read 3D Model file: m\\h.mdl\n\n")
            << row.what;
        EXPECT_EQ(r3d_ListUnload(), 1);
    }
    // Registered small, grown by loading time: counts past the data, counts overflowing
    // 32 bits, and a larger file that the pools were not sized for.
    auto wrapped = good;
    PutU32(wrapped, 42, 0xFFFFFFFF);
    auto past = good;
    PutU32(past, 50, 0x00100000);
    // Three components with nine vertices, against the two components and six vertices counted at
    // registration. It is refused because of that difference, not because of its own contents.
    const auto bigger = Bytes(Model({Triangle(0, Mat(1, 1, 1, 1)), Triangle(0, Mat(1, 1, 1, 1)),
                                     Triangle(0, Mat(1, 1, 1, 1))}));
    for (const auto& later : {wrapped, past, bigger}) {
        // Registers the good file, then swaps the archive before loading, so the loader has to
        // check again and not rely on what registration saw.
        Archive({File("m\\h.mdl", good)});
        ASSERT_EQ(r3d_ListAdd3DModel("m\\h.mdl", 0), 1);
        Archive({File("m\\h.mdl", later)});
        int handle = 99;
        EXPECT_EQ(r3d_ListLoad(&handle, nullptr), 0);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(Error(), "r3d_Load3DModel\nCould not read 3D Model file: m\\h.mdl\n\n");
        EXPECT_EQ(r3d_ListUnload(), 1);
    }
}

// Texture names in a model file are relative to the model's folder, so t.bmp in m\tex.mdl becomes
// m\t.bmp. The archive holds the pictures only as .tga, so the load also shows that a .bmp name
// finds the .tga member.
TEST_F(ModelList, TextureNamesJoinTheModelsFolder) {
    const auto picture = Tga(MakePicture(8, 8, 200, 100, 50));
    Picture mask = MakePicture(8, 8, 0, 255, 0);  // the alpha map's green channel counts
    // One texel has green 0 and the others 255, so the map holds just the two extreme alpha
    // values.
    mask.Set(3, 3, 0, 0, 0);
    Archive({File("m\\t.tga", picture), File("m\\a.tga", Tga(mask)),
             File("m\\tex.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1, "t.bmp")),
                                             Triangle(0, Mat(1, 1, 1, 1, "", "a.bmp")),
                                             Triangle(0, Mat(1, 1, 1, 1, "t.bmp", "a.bmp"))}))),
             File("m\\v1.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1, "t.bmp"))}), 1))});
    Load({"m\\tex.mdl", "m\\v1.mdl"});
    EXPECT_EQ(boxes, 0) << "every texture member was found";
    const _R3D_MATERIAL& textured = _r3d_Material[0];
    EXPECT_EQ(textured.hasTexture, 1);
    EXPECT_STREQ(textured.textureName, "m\\t.bmp");
    EXPECT_NE(textured.lpSystemTexture, 0);
    // An alpha map without a texture is ignored: untextured.
    EXPECT_EQ(_r3d_Material[1].hasTexture, 0);
    EXPECT_EQ(_r3d_Material[1].hasAlphaMap, 0);
    EXPECT_EQ(_r3d_Material[1].lpSystemTexture, 0);
    EXPECT_EQ(_r3d_Material[2].hasAlphaMap, 1);
    EXPECT_STREQ(_r3d_Material[2].alphaMapName, "m\\a.bmp");
    // A fully opaque alpha map on an unmipmapped texture: colour-keyed.
    EXPECT_EQ(_r3d_Material[2].colorKeyed, 1);
    EXPECT_EQ(_r3d_Material[3].hasTexture, 1);
    EXPECT_EQ(_r3d_Material[3].hasAlphaMap, 0);
}

// The box and radius queries refuse a bad handle silently, returning 0 and leaving the outputs and
// the error text alone, while the material queries also set an error.
TEST_F(ModelList, BoundingBoxRadiusAndBadHandles) {
    Archive({File("m\\a.mdl", Bytes(kTwoParts))});
    Load({"m\\a.mdl"});
    float b[6] = {};
    ASSERT_EQ(r3d_Get3DModelBoundingBox(0, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 1);
    // The box is the model's own, not one measured from the vertices: the second triangle of this
    // model has a vertex at z = 1, outside the 0.5 given here.
    const float box[6] = {-1, -1, -0.5f, 1, 1, 0.5f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b[i], box[i]) << i;
    _R3D_MATRIX m;
    r3d_MatrixIdentity(&m);
    m.px = 1, m.py = 2, m.pz = 3;
    ASSERT_EQ(r3d_Get3DModelBoundingBox(0, &m, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 1);
    const float moved[6] = {0, 1, 2.5f, 2, 3, 3.5f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b[i], moved[i]) << i;
    // A quarter turn about z: corners turned one by one, not re-ordered.
    r3d_MatrixRotateAxis(&m, 0, 0, 1, 3.14159265f / 2);
    ASSERT_EQ(r3d_Get3DModelBoundingBox(0, &m, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]), 1);
    // Rotating keeps the translation (1, 2, 3). The corner (-1, -1) turns to (-1, 1) and (1, 1) to
    // (1, -1), so after the move the first y is 3 and the second 1. A caller that needs minimum
    // and maximum must sort the values itself.
    EXPECT_NEAR(b[0], 1 + -1, 1e-5f);
    EXPECT_NEAR(b[1], 2 + 1, 1e-5f);
    EXPECT_NEAR(b[3], 1 + 1, 1e-5f);
    EXPECT_NEAR(b[4], 2 - 1, 1e-5f);
    float r = 0;
    ASSERT_EQ(r3d_Get3DModelRadius(0, &r), 1);
    // 1.5 is the distance from the origin to a corner of the box: the root of 1 + 1 + 0.25.
    EXPECT_FLOAT_EQ(r, 1.5f);

    r3d_SetError("before", "x", 0);
    float untouched = 42;
    EXPECT_EQ(r3d_Get3DModelRadius(1, &untouched), 0);
    EXPECT_EQ(r3d_Get3DModelBoundingBox(-1, nullptr, &untouched, &untouched, &untouched, &untouched,
                                        &untouched, &untouched),
              0);
    EXPECT_EQ(untouched, 42);
    EXPECT_EQ(Error(), "before\nx\n\n");
    int h = 0;
    EXPECT_EQ(r3d_Get3DModelMaterialHandle(1, 0, &h), 0);
    EXPECT_EQ(Error(), "r3d_Get3DModelMaterialHandle\nInvalid Model Handle\n\n");
    for (int offset : {-1, 2}) {
        EXPECT_EQ(r3d_Get3DModelMaterialHandle(0, offset, &h), 0);
        EXPECT_EQ(Error(),
                  "r3d_Get3DModelMaterialHandle\nInvalid Model Material Offset "
                  "(ModelMaterialOffset)\n\n");
        EXPECT_EQ(
            r3d_Get3DModelMaterialGeometry(0, offset, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
        EXPECT_EQ(Error(),
                  "r3d_Get3DModelMaterialGeometry\nInvalid Model Material Offset "
                  "(ModelMaterialOffset)\n\n");
    }
    EXPECT_EQ(r3d_Get3DModelMaterialGeometry(3, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(), "r3d_Get3DModelMaterialGeometry\nInvalid Model Handle\n\n");
}

// A resize re-creates the device, so each material has to be made again in the slot it had.
// Handles, component pointers and geometry that callers hold must stay valid, so the pool may not
// move and the vertices are not read from the file again.
TEST_F(ModelList, MaterialsAreMadeAgainInTheirSlotsAfterAResize) {
    const auto picture = Tga(MakePicture(16, 8, 10, 20, 30));
    Archive({File("m\\t.tga", picture),
             File("m\\a.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1, "t.bmp")),
                                           Triangle(0, Mat(0.2f, 0.4f, 0.6f, 0.5f))})))});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\a.mdl", 0), 1);
    ASSERT_EQ(r3d_ListAdd3DMaterial(0.1f, 0.2f, 0.3f, 1, 5, 0, 0, 0, 0, 0, 0.5f, 1, "m\\t.bmp", 0,
                                    nullptr, 0),
              1);
    int model = -1, material = -1;
    ASSERT_EQ(r3d_ListLoad(&model, &material), 1) << Error();
    _R3D_VERTEX* vertices = nullptr;
    _R3D_MODELCOMPONENT* comp = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(model, 0, nullptr, &comp, &vertices, nullptr, nullptr),
              1);
    vertices[0].x = 7.5f;  // callers rewrite vertices in place
    const _R3D_MATERIAL* pool = _r3d_Material;
    const _R3D_MATERIAL before0 = _r3d_Material[0], before2 = _r3d_Material[2];
    const int texturesBefore = fake.liveTextures();

    ASSERT_EQ(r3d_WindowSize(0, 0, 800, 600, 0, 0, 800, 600), 1) << Error();
    // A leaked old texture would raise this number, and one that was not made again would lower
    // it.
    EXPECT_EQ(fake.liveTextures(), texturesBefore);
    EXPECT_EQ(_r3d_Material, pool);
    EXPECT_EQ(_r3d_MaterialCount, 3);
    _R3D_VERTEX* verticesAfter = nullptr;
    _R3D_MODELCOMPONENT* compAfter = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(model, 0, nullptr, &compAfter, &verticesAfter, nullptr,
                                             nullptr),
              1);
    EXPECT_EQ(compAfter, comp);
    EXPECT_EQ(verticesAfter, vertices);
    EXPECT_EQ(verticesAfter[0].x, 7.5f);
    EXPECT_EQ(comp->material, &_r3d_Material[0]);
    int handle = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(model, 1, &handle), 1);
    EXPECT_EQ(handle, 1);
    // Slots 0 and 2 have textures, which the loop expects; slot 1 has none and is checked by
    // itself below. The texture values are not compared, as a re-made texture may get another one.
    for (const auto& [before, after] :
         {std::pair{before0, _r3d_Material[0]}, std::pair{before2, _r3d_Material[2]}}) {
        EXPECT_STREQ(after.textureName, before.textureName);
        EXPECT_EQ(after.hasTexture, before.hasTexture);
        EXPECT_EQ(after.alphaBlended, before.alphaBlended);
        EXPECT_EQ(after.diffuseAlpha, before.diffuseAlpha);
        EXPECT_EQ(after.Material.diffuse.g, before.Material.diffuse.g);
        EXPECT_EQ(after.Material.emissive.b, before.Material.emissive.b);
        EXPECT_EQ(after.Material.power, before.Material.power);
        EXPECT_EQ(after.side, before.side);
        EXPECT_NE(after.lpSystemTexture, 0);
    }
    EXPECT_EQ(_r3d_Material[1].alphaBlended, 1);
    EXPECT_EQ(_r3d_Material[1].Material.diffuse.a, 0.5f);
    // The texels are made again from the image.
    EXPECT_EQ(fake.TextureLevel(_r3d_Material[0].lpSystemTexture, 0),
              fake.TextureLevel(_r3d_Material[2].lpSystemTexture, 0));
}

// The saved parameters must outlive a re-make that fails part way. Material 0 has no texture and
// is made, material 1 fails, so one material is live. If the next save took only the live one,
// material 1 would be lost for good.
TEST_F(ModelList, AFailedReMakeIsRetriedWithEveryMaterial) {
    const auto picture = Tga(MakePicture(8, 8, 1, 2, 3));
    Archive({File("m\\t.tga", picture),
             File("m\\a.mdl", Bytes(Model({Triangle(0, Mat(0.5f, 1, 1, 1)),
                                           Triangle(0, Mat(1, 1, 1, 1, "t.bmp"))})))});
    Load({"m\\a.mdl"});
    ASSERT_EQ(_r3d_ListUnloadInternal(), 1);
    EXPECT_EQ(_r3d_MaterialCount, 0);
    EXPECT_EQ(fake.liveTextures(), 0);
    // The texture cannot be made once: the re-make stops after the first material.
    fake.Fail("CreateTexture", 0x80004005u, 1);
    EXPECT_EQ(_r3d_ListReloadMaterials(), 0);
    EXPECT_EQ(_r3d_MaterialCount, 1);
    // The next save keeps both materials' parameters, so the retry makes both.
    ASSERT_EQ(_r3d_ListUnloadInternal(), 1);
    ASSERT_EQ(_r3d_ListReloadMaterials(), 1) << Error();
    EXPECT_EQ(_r3d_MaterialCount, 2);
    EXPECT_FLOAT_EQ(_r3d_Material[0].Material.diffuse.r, 0.5f);
    EXPECT_STREQ(_r3d_Material[1].textureName, "m\\t.bmp");
    // One texture, for slot 1; a count of 2 would mean the failed try had left one behind.
    EXPECT_EQ(fake.liveTextures(), 1);
}

}  // namespace
