#include <gtest/gtest.h>

#include "platform/Device3DFake.h"

using namespace platform;

TEST(Device3DFake, RecordsCallsAndInjectsFailures) {
    Device3DFake dev;
    dev.Fail("CreateDepthBuffer", kResultOutOfMemory, 1);
    EXPECT_EQ(dev.CreateBackBuffer(8, 4), kResultOk);
    // The failure is armed for one call. The refused call is logged too, so the log below holds
    // CreateDepthBuffer twice.
    EXPECT_EQ(dev.CreateDepthBuffer({kPfZBuffer, 16}), kResultOutOfMemory);
    EXPECT_EQ(dev.CreateDepthBuffer({kPfZBuffer, 16}), kResultOk);  // failed once only
    EXPECT_EQ(dev.SetRenderState(RenderState3D::AlphaBlendEnable, 1), kResultOk);
    // Take returns the log and empties it.
    EXPECT_EQ(dev.Take(), (std::vector<std::string>{"CreateBackBuffer 8x4", "CreateDepthBuffer 16",
                                                    "CreateDepthBuffer 16",
                                                    "SetRenderState AlphaBlendEnable 1"}));
    EXPECT_TRUE(dev.calls().empty());
}

TEST(Device3DFake, BackBufferInItsPixelCodeAndTextureLevels) {
    Device3DFake dev;
    dev.backBufferCode = 2;
    ASSERT_EQ(dev.CreateBackBuffer(10, 3), kResultOk);
    Lock3D lock;
    ASSERT_EQ(dev.LockBackBuffer(lock), kResultOk);
    // Pixel code 2 takes 3 bytes, so 10 pixels make a pitch of 30, and 3 rows make 90 bytes.
    EXPECT_EQ(lock.pitch, 30);
    EXPECT_EQ(dev.backPixels().size(), 90u);
    EXPECT_NE(dev.LockBackBuffer(lock), kResultOk);
    EXPECT_EQ(dev.UnlockBackBuffer(), kResultOk);

    TextureId3D tex = 0;
    ASSERT_EQ(dev.CreateTexture(4, 3, true, false, tex), kResultOk);
    EXPECT_EQ(dev.TextureLevels(tex), 3);
    // Levels are 4, 2 and 1 texels wide; level 2 is a single 4-byte texel.
    ASSERT_EQ(dev.LockTexture(tex, 2, lock), kResultOk);
    EXPECT_EQ(lock.pitch, 4);
    EXPECT_EQ(dev.LockTexture(tex, 3, lock), kResultNotFound);
    dev.lost = true;
    EXPECT_EQ(dev.Present({}, {}, true), kResultSurfaceLost);
    EXPECT_EQ(dev.RestoreAllSurfaces(), kResultOk);
    EXPECT_FALSE(dev.lost);
}
