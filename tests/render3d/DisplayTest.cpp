/*
 * Checks how enumeration turns the displays, devices and modes of the fake into the name tables
 * and the device list, and how indices into them are resolved later. A test edits the fake's
 * displays, enumerates again so the edits take effect, and reads names by driver, device and mode
 * index. An empty name marks the end of a list. Entries that cannot be used are left out and later
 * ones move up, so a position in the tables can differ from the position in the fake.
 */
#include "Render3dFakeFixture.h"

using platform::DeviceCaps3D;
using platform::Display3D;
using platform::DisplayMode3D;

namespace {

// Builds a device that passes the filters: both blend bits are set and 16, 24 and 32-bit rendering
// is offered. Tests then take away the one ability they are about.
DeviceCaps3D Caps(const char* name, bool hardware = true) {
    DeviceCaps3D c;
    c.name = name;
    c.hardware = hardware;
    c.srcBlendCaps = 0x10;
    c.destBlendCaps = 0x20;
    c.renderDepths = platform::kDepth16 | platform::kDepth24 | platform::kDepth32;
    c.maxTextureWidth = c.maxTextureHeight = 1024;
    return c;
}

DisplayMode3D MakeMode(int w, int h, int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       int refresh = 60) {
    return {w, h, bits, r, g, b, refresh};
}

// Two modes that are accepted as they stand: 5-6-5 masks at 16 bits and RGB masks at 32 bits.
const DisplayMode3D k565 = MakeMode(640, 480, 16, 0xF800, 0x07E0, 0x001F);
const DisplayMode3D k32 = MakeMode(800, 600, 32, 0xFF0000, 0x00FF00, 0x0000FF);

}  // namespace

class DisplayTest : public Render3dFake {};

TEST_F(DisplayTest, DeviceNamesAreShownByPrefix) {
    Display3D& d = fake.displays[0];
    // Names that begin like the hardware or RGB emulation device get a friendlier text; the ramp
    // device matches neither and keeps its own name.
    d.devices = {Caps("Direct3D HAL (x)"), Caps("RGB Emulation", false),
                 Caps("Ramp Emulation", false), Caps("Direct3D HALO")};
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Driver(0), "Fake Display");
    EXPECT_EQ(Driver(1), "");
    EXPECT_EQ(Device(0, 0), "3D Hardware Acceleration");
    EXPECT_EQ(Device(0, 1), "3D Software Emulation");
    EXPECT_EQ(Device(0, 2), "Ramp Emulation");
    EXPECT_EQ(Device(0, 3), "3D Hardware Acceleration");  // only the prefix counts
    EXPECT_EQ(Device(0, 4), "");
}

TEST_F(DisplayTest, WindowCapableDeviceListsWindowFirst) {
    ASSERT_EQ(Enumerate(), 1);
    // The fake's desktop is 32-bit and it offers 640x480x16, 640x480x32, 1024x768x32.
    EXPECT_EQ(Mode(0, 0, 0), "Window");
    EXPECT_EQ(Mode(0, 0, 1), "640 x 480 x 16");
    EXPECT_EQ(Mode(0, 0, 2), "640 x 480 x 32");
    EXPECT_EQ(Mode(0, 0, 3), "1024 x 768 x 32");
    EXPECT_EQ(Mode(0, 0, 4), "");
    int w = -1, h = -1, bits = -1, hw = -1;
    EXPECT_EQ(r3d_GetModeInfo(0, 0, 0, &w, &h, &bits, &hw), 1);
    // The window entry has no size of its own, so both sides are reported as 0.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(bits, 16);  // the first listed mode's
    EXPECT_EQ(hw, 1);
    // Outputs the caller does not want may be null.
    EXPECT_EQ(r3d_GetModeInfo(0, 0, 1, &w, &h, &bits, nullptr), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(r3d_GetModeInfo(0, 0, 3, &w, &h, &bits, nullptr), 1);
    EXPECT_EQ(w, 1024);
}

TEST_F(DisplayTest, DeviceWithoutDesktopDepthHasNoWindow) {
    // The only mode left is 16-bit while the desktop is 32-bit, so the window entry is missing and
    // the real modes start at index 0.
    fake.displays[0].modes = {k565};
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Mode(0, 0, 0), "640 x 480 x 16");
    EXPECT_EQ(Mode(0, 0, 1), "");
    int w = 0;
    r3d_GetModeInfo(0, 0, 0, &w, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 640);
}

TEST_F(DisplayTest, ModesAreFilteredByDepthAndMasks) {
    Display3D& d = fake.displays[0];
    // Without the window entry, index 0 is the first mode that passes the filters.
    d.canRenderWindowed = false;
    // Eight modes shrink to three. The 8-bit one fails on depth and two fail on their masks, while
    // the 24-bit BGR one is accepted. Two more repeat the text of an earlier entry.
    d.modes = {MakeMode(320, 200, 8, 0, 0, 0),
               k565,
               MakeMode(640, 480, 16, 0x7C00, 0x03E0, 0x001F),
               MakeMode(640, 480, 16, 0x0F00, 0x00F0, 0x000F),  // other masks
               MakeMode(640, 480, 24, 0x0000FF, 0x00FF00, 0xFF0000),
               MakeMode(640, 480, 24, 0x00FF00, 0xFF0000, 0x0000FF),  // neither RGB nor BGR
               k32,
               MakeMode(800, 600, 32, 0xFF0000, 0x00FF00, 0x0000FF, 75)};  // only the rate differs
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Mode(0, 0, 0), "640 x 480 x 16");
    EXPECT_EQ(Mode(0, 0, 1), "640 x 480 x 24");  // the 555 mode has the same text: kept once
    EXPECT_EQ(Mode(0, 0, 2), "800 x 600 x 32");
    EXPECT_EQ(Mode(0, 0, 3), "");
    ASSERT_TRUE(_r3d_DeviceList);
    // The third entry still has 60 Hz: of two modes with the same text the first is kept, not the
    // 75 Hz one.
    EXPECT_EQ(_r3d_DeviceList->firstDevice->firstMode->next->next->ddsd.refreshRate, 60);

    // Without the 24-bit render depth the 24-bit mode goes.
    d.devices[0].renderDepths = platform::kDepth16 | platform::kDepth32;
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Mode(0, 0, 1), "800 x 600 x 32");
}

TEST_F(DisplayTest, EmptyDevicesAndDriversVanish) {
    // Copied before the first display is changed below, so the copies do not get the modeless
    // device.
    Display3D second = fake.displays[0];
    second.description = "Second";
    second.primary = false;
    second.devices = {Caps("RGB Emulation", false)};  // software on a secondary display: skipped
    Display3D third = fake.displays[0];
    third.description = "Third";
    third.primary = false;
    third.modes = {MakeMode(320, 200, 8, 0, 0, 0)};  // no usable mode
    // Placed in front so that skipping it must not leave a gap: the usable device still has to
    // appear at index 0.
    fake.displays[0].devices.insert(fake.displays[0].devices.begin(), Caps("Modeless"));
    fake.displays[0].devices[0].renderDepths = 0;  // accepts no 16/24/32-bit mode
    fake.displays.push_back(second);
    fake.displays.push_back(third);
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Driver(0), "Fake Display");
    EXPECT_EQ(Driver(1), "");
    EXPECT_EQ(Device(0, 0), "3D Hardware Acceleration");
    EXPECT_EQ(Device(0, 1), "");

    fake.displays = {third};
    // Finding nothing usable is not an enumeration error. The mode query then succeeds with zeros,
    // and only the initialisation refuses.
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Driver(0), "");
    int w = -1, bits = -1;
    EXPECT_EQ(r3d_GetModeInfo(0, 0, 0, &w, nullptr, &bits, nullptr), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 0, 0, 0), 0);
    EXPECT_EQ(Error(),
              "r3d_Initialize\nNo display driver, 3D device or display mode is available.\n\n");
}

TEST_F(DisplayTest, LongListsStopAtThirtyOneEntries) {
    Display3D& d = fake.displays[0];
    d.canRenderWindowed = false;
    d.modes.clear();
    // Widths run from 320 to 359, so the last entry that fits, index 30, is 320 + 30 = 350 wide.
    for (int i = 0; i < 40; ++i) {
        d.modes.push_back(MakeMode(320 + i, 200, 16, 0xF800, 0x07E0, 0x001F));
    }
    d.devices = {Caps("First"), Caps("Second")};
    std::vector<DeviceCaps3D> many(40, Caps("Many"));
    Display3D other = d;
    other.primary = false;
    other.devices = many;
    fake.displays.push_back(other);
    ASSERT_EQ(Enumerate(), 1);
    EXPECT_EQ(Mode(0, 0, 30), "350 x 200 x 16");
    // One place stays empty as the end mark. Writing past it would run into the names of the next
    // device, which the following checks would show.
    EXPECT_EQ(Mode(0, 0, 31), "");
    EXPECT_EQ(Mode(0, 1, 0), "320 x 200 x 16");  // the next device's entries are intact
    EXPECT_EQ(Device(1, 30), "Many");
    EXPECT_EQ(Device(1, 31), "");
    EXPECT_EQ(Mode(1, 30, 0), "320 x 200 x 16");
    EXPECT_EQ(Driver(2), "");
}

TEST_F(DisplayTest, DeviceFilterNeedsAlphaBlendingOrVertexFog) {
    struct Row {
        std::uint32_t src, dest, raster;
        bool accepted;
    };
    // A device needs bit 0x10 in the source and 0x20 in the destination blend caps, or else raster
    // bit 0x80. Half of the blend pair is refused, as is 0x7F, which has every lower bit but not
    // 0x80. Extra bits, as in 0x30, do no harm.
    const Row rows[] = {{0x10, 0x20, 0, true}, {0x10, 0, 0, false}, {0, 0x20, 0, false},
                        {0, 0, 0x80, true},    {0, 0, 0x7F, false}, {0x30, 0x30, 0, true}};
    for (const Row& row : rows) {
        DeviceCaps3D c = Caps("D");
        c.srcBlendCaps = row.src;
        c.destBlendCaps = row.dest;
        c.rasterCaps = row.raster;
        fake.displays[0].devices = {c};
        ASSERT_EQ(Enumerate(), 1);
        // A refused device leaves its driver without devices, so the driver goes too.
        EXPECT_EQ(Driver(0) != "", row.accepted) << row.src << " " << row.dest << " " << row.raster;
    }
}

TEST_F(DisplayTest, StaleIndicesFallBackToTheFirstEntries) {
    ASSERT_EQ(Enumerate(), 1);
    int w = -1, h = -1, bits = -1, hw = -1;
    // Driver 7, device 9 and mode 99 are all out of range; each falls back to index 0 instead of
    // failing.
    EXPECT_EQ(r3d_GetModeInfo(7, 9, 99, &w, &h, &bits, &hw), 1);
    EXPECT_EQ(w, 0);  // mode 0 of the window device: the window
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(hw, 1);
    r3d_SetWindowRects(0, 0, 640, 480, 0, 0, 640, 480);
    EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 5, 5, 500), 1) << Error();
    int sw = 0;
    r3d_GetScreenInfo(&sw, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Starting with stale indices ends up in the window entry too, so the width comes from the
    // rectangles set above.
    EXPECT_EQ(sw, 640);
}
