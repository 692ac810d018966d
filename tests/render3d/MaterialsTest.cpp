/*
 * Builds materials on a recording device and checks the texel formats, the choice between opaque,
 * colour-keyed and blended, the texture sizes, the mip chain, locking and the device calls made.
 * The fixture owns the material records and points the layer's global array at them; Make fills
 * one slot through _r3d_MakeMaterial. Tests start the window and set up an archive before they
 * make a textured material, then read the slot, the texture bytes or the list of recorded calls.
 */
#include <cstring>

#include "Render3dFakeFixture.h"
#include "Render3dImages.h"
#include "render3d/Materials.h"

using namespace r3dtest;
using Calls = std::vector<std::string>;

class MaterialsTest : public Render3dFake {
protected:
    void SetUp() override {
        Render3dFake::SetUp();
        // The layer keeps a raw pointer to these eight records, so the vector must not grow or be
        // reassigned while a test runs.
        pool.assign(8, _R3D_MATERIAL{});
        _r3d_Material = pool.data();
        _r3d_MaterialCount = 0;
        _r3d_ResetMaterialState();
    }
    void TearDown() override {
        // Slots that were never made are released too, so the release has to accept a zeroed
        // record. This comes before the array pointer is cleared and before the base fixture's own
        // teardown.
        for (auto& m : pool) {
            _r3d_ReleaseMaterial(&m);
        }
        _r3d_Material = nullptr;
        _r3d_MaterialCount = 0;
        Render3dFake::TearDown();
    }
    // Builds material slot i (and counts it).
    int Make(int i, float alpha, const char* texture = nullptr, const char* alphaMap = nullptr,
             int mipmap = 0) {
        // The names are passed as writable buffers that live only until this call returns.
        std::string t = texture ? texture : "", a = alphaMap ? alphaMap : "";
        const int r =
            _r3d_MakeMaterial(&pool[i], 1.0f, 0.5f, 0.25f, alpha, 8.0f, 0.1f, 0.2f, 0.3f, 0, 0, 0,
                              texture ? 1 : 0, t.data(), alphaMap ? 1 : 0, a.data(), mipmap);
        // The count only grows, so making a lower slot again keeps the higher ones valid. A failed
        // make counts its slot as well.
        _r3d_MaterialCount = std::max(_r3d_MaterialCount, i + 1);
        return r;
    }
    std::vector<std::uint8_t> Texels(int i) {
        return fake.TextureLevel(pool[i].lpSystemTextureSurface, 0);
    }
    std::vector<_R3D_MATERIAL> pool;
};

TEST_F(MaterialsTest, TexelPackingTable) {
    struct Row {
        int code;
        std::uint32_t texel;
    };
    // R 0xFF, G 0x80, B 0x10, A 0x7F.
    const Row rows[] = {{0, 0xFC02},     {1, 0x7E02}, {2, 0x7F81},
                        {3, 0x7FFF8010}, {4, 0x141F}, {5, 0xFE02}};
    // Worked for code 0, with 5, 6 and 5 bits: 0xFF gives 31 << 11, 0x80 gives 32 << 5 and 0x10
    // gives 2, together 0xFC02. Code 4 packs the same values with red and blue exchanged, and code
    // 5 is code 1 with the top bit set.
    for (const Row& row : rows) {
        std::uint8_t out[4] = {0xCD, 0xCD, 0xCD, 0xCD};
        _r3d_WriteTexel(out, row.code, 0xFF, 0x80, 0x10, 0x7F);
        std::uint32_t v = 0;
        // Code 3 writes four bytes and the others two. The rest of v stays 0, so the 0xCD filler
        // never enters the comparison.
        std::memcpy(&v, out, row.code == 3 ? 4 : 2);
        EXPECT_EQ(v, row.texel) << row.code;
    }
    std::uint8_t none[2] = {1, 2};
    // A code past the table must leave the output bytes as they were.
    _r3d_WriteTexel(none, 6, 0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(none[0], 1);
    EXPECT_EQ(none[1], 2);
}

TEST_F(MaterialsTest, DecisionTable) {
    StartWindow();
    UseArchive({{"a.tga", Tga(MakePicture(256, 256, 10, 20, 30))}});
    ASSERT_EQ(Make(0, 1.0f, "A.tga"), 1) << Error();
    EXPECT_EQ(pool[0].side, 256);
    EXPECT_EQ(pool[0].alphaBlended, 0);
    EXPECT_EQ(pool[0].colorKeyed, 0);
    EXPECT_EQ(pool[0].textureFormat, 0);         // the opaque format
    EXPECT_STREQ(pool[0].textureName, "A.tga");  // as given; the loader lower-cases its copy
    EXPECT_FLOAT_EQ(pool[0].Material.diffuse.a, 1.0f);

    ASSERT_EQ(Make(1, 0.5f), 1);
    EXPECT_EQ(pool[1].alphaBlended, 1);
    EXPECT_EQ(pool[1].lpSystemTexture, 0);
    EXPECT_FLOAT_EQ(pool[1].Material.diffuse.a, 0.5f);
    // The ambient colour repeats the diffuse one: 0.5 is the green that Make passes. Specular
    // alpha stays 1 whatever alpha was given.
    EXPECT_FLOAT_EQ(pool[1].Material.ambient.g, 0.5f);
    EXPECT_FLOAT_EQ(pool[1].Material.specular.a, 1.0f);

    ASSERT_EQ(Make(2, 0.9f, "a.tga"), 1);
    EXPECT_EQ(pool[2].alphaBlended, 1);
    EXPECT_EQ(pool[2].textureFormat, 3);  // the alpha format
    // With a texture, the material's own alpha stays 1 and the given 0.9 is kept in diffuseAlpha;
    // without one, as in slot 1, it goes straight into the diffuse colour.
    EXPECT_FLOAT_EQ(pool[2].Material.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(pool[2].diffuseAlpha, 0.9f);
}

TEST_F(MaterialsTest, TextureSides) {
    // The limits are set before StartWindow so that they already hold when the layer starts on the
    // device.
    fake.displays[0].devices[0].maxTextureWidth = 512;
    fake.displays[0].devices[0].maxTextureHeight = 512;
    StartWindow();
    UseArchive({{"wide.tga", Tga(MakePicture(64, 32, 200, 0, 0))},
                {"huge.tga", Tga(MakePicture(800, 4, 0, 200, 0))}});
    ASSERT_EQ(Make(0, 1.0f, "wide.tga"), 1) << Error();
    // Textures are square: the larger side of the 64 x 32 picture decides.
    EXPECT_EQ(pool[0].side, 64);
    const auto texels = Texels(0);
    ASSERT_EQ(texels.size(), 64u * 64 * 2);
    // The last texel lies in row 63, while the picture has only 32 rows. Padding instead of
    // stretching would leave it without the picture's red.
    std::uint16_t last = 0;
    std::memcpy(&last, &texels[texels.size() - 2], 2);
    EXPECT_EQ(last >> 11, 200u >> 3);       // stretched: the bottom rows are picture too
    EXPECT_EQ(_r3d_TextureSide(800), 512);  // 1024, then the device's largest
    EXPECT_EQ(_r3d_TextureSide(768), 512);
    // The side is rounded up to a power of two and is at least 2, so 1 gives 2 and 100 gives 128.
    EXPECT_EQ(_r3d_TextureSide(1), 2);
    EXPECT_EQ(_r3d_TextureSide(100), 128);
    ASSERT_EQ(Make(1, 1.0f, "huge.tga"), 1) << Error();
    EXPECT_EQ(pool[1].side, 512);
}

TEST_F(MaterialsTest, AlphaMapsMakeColourKeysOrBlending) {
    StartWindow();
    Picture color = MakePicture(4, 4, 5, 5, 5);
    // The green channel of the map acts as the alpha: 255 is opaque and 0 transparent. A map with
    // only these two values can become a colour key, while the single 128 in softMap forces
    // blending.
    Picture keyMap = MakePicture(4, 4, 0, 255, 0);
    keyMap.Set(0, 0, 0, 0, 0);  // picture top left transparent (DevIL row 3)
    Picture softMap = keyMap;
    softMap.Set(1, 1, 0, 128, 0);
    UseArchive({{"c.tga", Tga(color)}, {"key.tga", Tga(keyMap)}, {"soft.tga", Tga(softMap)}});

    ASSERT_EQ(Make(0, 1.0f, "c.tga", "key.tga"), 1) << Error();
    EXPECT_EQ(pool[0].colorKeyed, 1);
    EXPECT_EQ(pool[0].alphaBlended, 0);
    EXPECT_EQ(pool[0].textureFormat, 0);
    auto texels = Texels(0);
    std::uint16_t v = 0;
    // Row 3, column 0, two bytes per texel: offset 24. The picture's top row is the last one in
    // the texture.
    std::memcpy(&v, &texels[(3 * 4 + 0) * 2], 2);
    EXPECT_EQ(v, 0);  // transparent
    std::memcpy(&v, &texels[0], 2);
    EXPECT_EQ(v, (8 << 8) | (8 << 3) | 1);  // (5, 5, 5) raised to (9, 9, 9)

    ASSERT_EQ(Make(1, 1.0f, "c.tga", "soft.tga"), 1);
    EXPECT_EQ(pool[1].colorKeyed, 0);
    EXPECT_EQ(pool[1].alphaBlended, 1);
    EXPECT_EQ(pool[1].textureFormat, 3);
    texels = Texels(1);
    // Four bytes per texel here, with red in byte 2 and alpha in byte 3, so this is offset 51.
    EXPECT_EQ(texels[(3 * 4 + 0) * 4 + 3], 0);
    EXPECT_EQ(texels[(3 * 4 + 0) * 4 + 2], 0);  // transparent texels still 0

    // The same two-valued map that gave a colour key above gives blending once a mip chain is
    // asked for.
    ASSERT_EQ(Make(2, 1.0f, "c.tga", "key.tga", 1), 1);
    EXPECT_EQ(pool[2].colorKeyed, 0);
    EXPECT_EQ(pool[2].alphaBlended, 1);
}

TEST_F(MaterialsTest, MipChainAveragesAndLocking) {
    StartWindow();
    Picture p = MakePicture(4, 4);
    int values[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The red value is 16 times the pixel's number, at most 240, so it fits a byte and each pixel
    // can be told apart in the averages.
    for (int i = 0; i < 16; ++i) {
        p.Set(i % 4, i / 4, std::uint8_t(values[i] * 16), 0, 0, 255);
    }
    UseArchive({{"m.tga", Tga(p)}});
    ASSERT_EQ(Make(0, 0.5f, "m.tga", nullptr, 1), 1) << Error();
    const platform::TextureId3D tex = pool[0].lpSystemTextureSurface;
    // Sides 4, 2 and 1 make three levels.
    ASSERT_EQ(fake.TextureLevels(tex), 3);
    // Level 1 texel 0: DevIL rows are bottom-up, so the block of picture rows 3 and 2.
    const auto l1 = fake.TextureLevel(tex, 1);
    const auto l2 = fake.TextureLevel(tex, 2);
    const int sum1 = (12 + 13 + 8 + 9) * 16;
    // Alpha 0.5 selects the four-byte format, so index 2 is the red byte: 42 x 16 / 4 is 168.
    EXPECT_EQ(l1[2], sum1 / 4);
    const int a = (12 + 13 + 8 + 9) * 16 / 4, b = (14 + 15 + 10 + 11) * 16 / 4,
              c = (4 + 5 + 0 + 1) * 16 / 4, d = (6 + 7 + 2 + 3) * 16 / 4;
    // The last level averages the four texels of level 1: (168 + 200 + 40 + 72) / 4 is 120.
    EXPECT_EQ(l2[2], (a + b + c + d) / 4);
    // The refusal has to come before the output pointers are used, since they are null here.
    EXPECT_EQ(r3d_TextureAnimateSurfaceLock(0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(),
              "r3d_TextureAnimateSurfaceLock\nNot allowed to lock mip-map texture surfaces!\n\n");

    UseArchive({{"k.tga", Tga(MakePicture(16, 16))}});
    ASSERT_EQ(Make(1, 1.0f), 1);
    EXPECT_EQ(r3d_TextureAnimateSurfaceLock(1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(), "r3d_TextureAnimateSurfaceLock\nNo texture in material!\n\n");
    EXPECT_EQ(r3d_TextureAnimateSurfaceUnlock(1), 0);
    EXPECT_EQ(Error(), "r3d_TextureAnimateSurfaceUnlock\nNo texture in material!\n\n");
    // Slot 7 exists in the pool, but only two materials are counted. Handles are checked against
    // the count, not the array size.
    EXPECT_EQ(r3d_TextureAnimateSurfaceLock(7, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(), "r3d_TextureAnimateSurfaceLock\nInvalid Material Handle\n\n");

    ASSERT_EQ(Make(2, 0.5f, "k.tga"), 1);
    int side = 0, format = -1, pitch = 0;
    void* bits = nullptr;
    ASSERT_EQ(r3d_TextureAnimateSurfaceLock(2, &side, &format, &bits, &pitch), 1);
    EXPECT_EQ(side, 16);
    EXPECT_EQ(format, 3);
    // 16 texels of four bytes make a row of 64 bytes.
    EXPECT_EQ(pitch, 64);
    static_cast<std::uint8_t*>(bits)[0] = 0x42;
    EXPECT_EQ(r3d_TextureAnimateSurfaceUnlock(2), 1);
    EXPECT_EQ(Texels(2)[0], 0x42);
}

TEST_F(MaterialsTest, SetMaterialChangesOnlyWhatDiffers) {
    StartWindow();
    UseArchive({{"t.tga", Tga(MakePicture(8, 8, 1, 2, 3))}});
    ASSERT_EQ(Make(0, 1.0f, "t.tga"), 1);
    ASSERT_EQ(Make(1, 1.0f, "t.tga"), 1);
    ASSERT_EQ(Make(2, 0.5f), 1);
    // Take also empties the list, so the calls made while building are dropped and the comparisons
    // below see only those of the set functions.
    fake.Take();
    const std::string t0 = "SetTexture " + std::to_string(pool[0].lpSystemTexture);
    const std::string t1 = "SetTexture " + std::to_string(pool[1].lpSystemTexture);

    ASSERT_EQ(r3d_SetMaterial(0), 1);
    EXPECT_EQ(fake.Take(), (Calls{t0, "SetMaterial"}));
    // Setting the current material again must send nothing to the device.
    ASSERT_EQ(r3d_SetMaterial(0), 1);
    EXPECT_TRUE(fake.Take().empty());
    // Both materials are opaque, so no blend state changes. The texture does, because each
    // material has its own even though the picture is the same.
    ASSERT_EQ(r3d_SetMaterial(1), 1);
    EXPECT_EQ(fake.Take(), (Calls{t1, "SetMaterial"}));
    ASSERT_EQ(r3d_SetMaterial(2), 1);
    // The lists are compared in order: the blend factors come before the switch that turns
    // blending on, and texture 0 removes the previous one.
    EXPECT_EQ(fake.Take(),
              (Calls{"SetRenderState SrcBlend 5", "SetRenderState DestBlend 6",
                     "SetRenderState AlphaBlendEnable 1", "SetTexture 0", "SetMaterial"}));
    EXPECT_FLOAT_EQ(fake.lastMaterial.diffuse.a, 0.5f);
    ASSERT_EQ(r3d_SetMaterialPtr(&pool[0]), 1);
    EXPECT_EQ(fake.Take(), (Calls{"SetRenderState SrcBlend 2", "SetRenderState DestBlend 1",
                                  "SetRenderState AlphaBlendEnable 0", t0, "SetMaterial"}));
    // Three materials are counted, so 3 is the first invalid handle.
    EXPECT_EQ(r3d_SetMaterial(3), 0);
    EXPECT_EQ(Error(), "r3d_SetMaterial\nInvalid Material Handle\n\n");

    // Unloading forgets the current material and takes the texture off stage 0, so the
    // same number later sets its texture and material again.
    _r3d_UnbindMaterialState();
    EXPECT_EQ(fake.Take(), Calls{"SetTexture 0"});
    ASSERT_EQ(r3d_SetMaterial(0), 1);
    EXPECT_EQ(fake.Take(), (Calls{t0, "SetMaterial"}));
}

TEST_F(MaterialsTest, FailedTextureCreationLeavesNothingBehind) {
    StartWindow();
    UseArchive({{"t.tga", Tga(MakePicture(8, 8))}});
    fake.Fail("CreateTexture", platform::kResultOutOfMemory, 1);
    ASSERT_EQ(Make(0, 1.0f, "t.tga"), 0);
    EXPECT_EQ(Error(),
              "_r3d_MakeMaterial\n_r3d_DirectDraw4->CreateSurface(&ddsd, "
              "&pMaterial->lptmpSystemTextureSurface, NULL)\nDirectDraw does not have enough "
              "memory to perform the operation.\n");
    EXPECT_EQ(pool[0].lpSystemTexture, 0);
    EXPECT_EQ(fake.liveTextures(), 0);
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(_r3d_SurfaceRecord(h), nullptr);  // the image surfaces are gone
    }
    // This failure comes at the lock, when a texture has already been created, so the make has to
    // release it again.
    fake.Fail("LockTexture", platform::kResultGeneric, 1);
    ASSERT_EQ(Make(0, 1.0f, "t.tga"), 0);
    EXPECT_EQ(fake.liveTextures(), 0);
}
