#pragma once
// The built demo archive of Kestrunde2 mounted as the data source inside a logged temporary
// folder, alone or with graphics started. A test is skipped when the archive has not been
// built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "engine/GraphicsTestSupport.h"

namespace demodata {

inline const std::string kArchive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";

class DemoArchiveFixture : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;

    void SetUp() override {
        if (!std::filesystem::exists(kArchive))
            GTEST_SKIP() << "demo archive not built";
        DataSources.Clear();
        ASSERT_TRUE(MountDataArchive(kArchive.c_str(), "DATA\\", 1));
    }
    void TearDown() override { DataSources.Clear(); }

    // A derived SetUp calls this fixture's SetUp first and stops when this is true.
    static bool NotMounted() { return IsSkipped() || HasFatalFailure(); }
};

// The archive mounted with graphics started on a memory device.
class DemoGraphicsFixture : public DemoArchiveFixture {
protected:
    void SetUp() override {
        DemoArchiveFixture::SetUp();
        if (NotMounted())
            return;
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    }
    void TearDown() override {
        Graphics::Release();
        DemoArchiveFixture::TearDown();
    }
};

}  // namespace demodata
