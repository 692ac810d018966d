/*
 * Checks how render switches turn into device state calls, what is remembered when a call fails or
 * no device exists, and how the surface pool reports a bad handle. The fixture puts a
 * RecordingDevice and a capability description into the shared layer object; the functions under
 * test find them there, and the tests compare the recorded calls, the stored mode and the error
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render3d/DeviceAccess.h"
#include "render3d/ErrorText.h"

namespace {

// One recorded call; the defaulted comparison lets whole call lists be compared with EXPECT_EQ.
struct Call {
    std::uint32_t type;
    std::uint32_t value;
    bool operator==(const Call&) const = default;
};

// Records state calls; the call numbered failAt (from 0) fails with failCode.
class RecordingDevice : public R3dDevice {
public:
    std::uint32_t SetRenderState(std::uint32_t state, std::uint32_t value) override {
        // The extra bit keeps render states apart from texture stage states, as both go into the
        // same list.
        return Record(state | 0x1000, value);
    }
    std::uint32_t SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t value) override {
        EXPECT_EQ(stage, 0u);
        return Record(type, value);
    }
    std::vector<Call> calls;
    int failAt = -1;
    std::uint32_t failCode = 0x80004005u;

private:
    std::uint32_t Record(std::uint32_t type, std::uint32_t value) {
        calls.push_back({type, value});
        // The call is recorded before the test for failure, so a failing call is in the list too.
        // With failAt at -1 no index matches and each call succeeds.
        return static_cast<int>(calls.size()) - 1 == failAt ? failCode : 0;
    }
};

const Call kMinP{kR3dStageMinFilter, kR3dFilterPoint}, kMagP{kR3dStageMagFilter, kR3dFilterPoint},
    kMinL{kR3dStageMinFilter, kR3dFilterLinear}, kMagL{kR3dStageMagFilter, kR3dFilterLinear},
    kMipN{kR3dStageMipFilter, kR3dMipNone}, kMipP{kR3dStageMipFilter, kR3dMipPoint},
    kMipL{kR3dStageMipFilter, kR3dMipLinear};

class DeviceAccess : public ::testing::Test {
protected:
    void SetUp() override {
        _r3d_ResetRenderSwitches();
        // The layer holds plain pointers to members of the fixture, so TearDown has to clear them
        // before the fixture is destroyed.
        _r3d_Layer().device = &device;
        _r3d_Layer().deviceDesc = &desc;
    }
    void TearDown() override { _r3d_Layer() = R3dLayerObjects{}; }
    RecordingDevice device;
    R3dDeviceDesc desc{kR3dDescTriCaps, 0x3F};
};

// Bit n of the caps stands for mode n. An unavailable mode is replaced by the next available one
// above it, or else the first from 0: caps 0x22 with mode 2 gives 5, caps 0x03 with mode 3 gives
// 0. The linear filters are set only if bit 1 is present and the triangle caps are marked valid.
TEST_F(DeviceAccess, FilteringModeChoiceAndStateCalls) {
    struct Row {
        std::uint32_t flags, caps;
        int requested, chosen;
        std::vector<Call> calls;
    } rows[] = {
        {kR3dDescTriCaps, 0x3F, 0, 0, {kMinP, kMagP, kMipN}},
        {kR3dDescTriCaps, 0x3F, 1, 1, {kMipN, kMinL, kMagL}},
        {kR3dDescTriCaps, 0x3F, 2, 2, {kMinP, kMagP, kMipP}},
        {kR3dDescTriCaps, 0x3F, 3, 3, {kMipP, kMinL, kMagL}},
        {kR3dDescTriCaps, 0x3F, 4, 4, {kMinP, kMagP, kMipL}},
        {kR3dDescTriCaps, 0x3F, 5, 5, {kMipL, kMinL, kMagL}},
        // Nothing available above 3: the first available from 0.
        {kR3dDescTriCaps, 0x03, 3, 0, {kMinP, kMagP, kMipN}},
        {kR3dDescTriCaps, 0x03, 0, 0, {kMinP, kMagP, kMipN}},
        // Mip linear without linear filtering: the minify and magnify filters stay.
        {kR3dDescTriCaps, 0x08, 0, 3, {kMipP}},
        // Triangle caps not marked valid: no linear filters either.
        {0, 0x3F, 5, 5, {kMipL}},
        // Outside 0..5: unavailable, so the first available above (none) or from 0.
        {kR3dDescTriCaps, 0x30, 9, 4, {kMinP, kMagP, kMipL}},
        {kR3dDescTriCaps, 0x30, -2, 4, {kMinP, kMagP, kMipL}},
        {kR3dDescTriCaps, 0x22, 2, 5, {kMipL, kMinL, kMagL}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "caps " << row.caps << " mode " << row.requested);
        // The layer points at desc, so assigning to it changes what the next call sees.
        desc = {row.flags, row.caps};
        device.calls.clear();
        // The result is 1 even when another mode than the requested one was chosen.
        EXPECT_EQ(r3d_SetFilteringAndMipMapOptions(row.requested), 1);
        EXPECT_EQ(device.calls, row.calls);
        EXPECT_EQ(_r3d_FilteringMode(), row.chosen);
    }
}

TEST_F(DeviceAccess, NoFilterAvailableSetsNothing) {
    // Mode 2 differs from the reset value 0, so the last check can tell a kept mode from a reset
    // one.
    r3d_SetFilteringAndMipMapOptions(2);
    desc.triTextureFilterCaps = 0;
    device.calls.clear();
    EXPECT_EQ(r3d_SetFilteringAndMipMapOptions(1), 1);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(_r3d_FilteringMode(), 2);
}

TEST_F(DeviceAccess, FailingStateCallIsNamedAndKeepsTheMode) {
    struct Row {
        int mode;
        int failAt;
        const char* text;
        std::size_t calls;
    } rows[] = {
        {0, 0, "SetTextureStageState( 0, D3DTSS_MINFILTER, D3DTFN_POINT )", 1},
        {0, 1, "SetTextureStageState( 0, D3DTSS_MAGFILTER, D3DTFG_POINT )", 2},
        {0, 2, "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_NONE )", 3},
        {3, 0, "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_POINT )", 1},
        {5, 1, "SetTextureStageState( 0, D3DTSS_MINFILTER, D3DTFN_LINEAR )", 2},
        {5, 2, "SetTextureStageState( 0, D3DTSS_MAGFILTER, D3DTFG_LINEAR )", 3},
        {4, 2, "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_LINEAR )", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Mode 1 is set with a working device first, which gives the failed call a known mode to
        // keep.
        device.failAt = -1;
        ASSERT_EQ(r3d_SetFilteringAndMipMapOptions(1), 1);
        // failAt counts from the start of the list, so the calls of the setup have to go. For mode
        // 5 the order is mip, minify, magnify, and failAt 1 hits the minify filter.
        device.calls.clear();
        device.failAt = row.failAt;
        EXPECT_EQ(r3d_SetFilteringAndMipMapOptions(row.mode), 0);
        EXPECT_EQ(device.calls.size(), row.calls);  // stops at the failing call
        EXPECT_EQ(_r3d_FilteringMode(), 1);
        // The error text has three lines: the function, the failing call and the meaning of the
        // code.
        EXPECT_EQ(
            std::string(r3d_GetErrorText()),
            std::string("r3d_SetFilteringAndMipMapOptions\n") + row.text + "\nGeneric failure.\n");
    }
}

TEST_F(DeviceAccess, SpecularIsStoredAndSet) {
    EXPECT_EQ(r3d_EnableSpecular(1), 1);
    EXPECT_EQ(device.calls, (std::vector<Call>{{kR3dRenderStateSpecularEnable | 0x1000, 1}}));
    EXPECT_EQ(_r3d_SpecularEnabled(), 1u);
    // The list was not cleared and already holds call 0, so the next call is number 1.
    device.failAt = 1;
    EXPECT_EQ(r3d_EnableSpecular(0), 0);
    EXPECT_STREQ(r3d_GetErrorText(),
                 "r3d_EnableSpecular\nSetRenderState(D3DRENDERSTATE_SPECULARENABLE, "
                 "(DWORD)bEnable)\nGeneric failure.\n");
}

TEST(DeviceAccessWithoutDevice, AccessorsAreNullAndSwitchesOnlyRemember) {
    _r3d_Layer() = R3dLayerObjects{};
    _r3d_ResetRenderSwitches();
    EXPECT_EQ(r3d_GetDirectDraw(), nullptr);
    EXPECT_EQ(r3d_GetFrontBuffer(), nullptr);
    EXPECT_EQ(r3d_GetBackBuffer(), nullptr);
    EXPECT_EQ(r3d_GetDevice(), nullptr);
    EXPECT_EQ(r3d_EnableSpecular(1), 1);
    EXPECT_EQ(_r3d_SpecularEnabled(), 1u);
    EXPECT_EQ(r3d_SetFilteringAndMipMapOptions(3), 1);
    // Without a device the specular switch is stored, but the filtering mode stays at 0 although
    // the call returns 1.
    EXPECT_EQ(_r3d_FilteringMode(), 0);
    _r3d_ResetRenderSwitches();
}

TEST(DDSurfacePool, DestroyingFreeSlotsFails) {
    _r3d_DDSurfacePoolReset();
    // A planted error shows that the text checked below was written by the pool.
    r3d_SetError("x", "y", 0);
    // Reports success although destroying the free slots fails; the error text left behind is that
    // of the single destroy.
    EXPECT_EQ(r3d_DDSurfaceDestroyAll(), 1);
    EXPECT_STREQ(r3d_GetErrorText(), "r3d_DDSurfaceDestroy\nInvalid Surface Handle\n\n");
    EXPECT_EQ(r3d_DDSurfaceDestroy(0), 0);
    EXPECT_EQ(r3d_DDSurfaceDestroy(-1), 0);
    // The pool size is one past the last handle.
    EXPECT_EQ(r3d_DDSurfaceDestroy(kR3dDDSurfacePoolSize), 0);
}

}  // namespace
