#pragma once
// A resource archive in a scratch working directory, read afresh for each test, with the
// file layer's message boxes recorded instead of shown.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "render3d/MessageBox.h"
#include "render3d/ResourceArchive.h"
#include "render3d/WadFile.h"
#include "support/TestSupport.h"

namespace arcadetest {

inline std::vector<std::pair<std::string, std::string>>& Boxes() {
    static std::vector<std::pair<std::string, std::string>> boxes;
    return boxes;
}

inline int RecordBox(const char* text, const char* caption, unsigned) {
    Boxes().emplace_back(text, caption);
    return 1;
}

inline std::vector<std::uint8_t> Text(std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().clear();
        _r3d_SetMessageBoxHook(RecordBox);
        _wad_UnloadArchive();
    }
    void TearDown() override {
        _wad_CloseAll();
        _wad_UnloadArchive();
        _r3d_SetMessageBoxHook(nullptr);
    }
    // Writes the archive; the next open loads it.
    void WriteArchive(const std::vector<ArchiveMember>& members) {
        std::vector<std::uint8_t> index, data;
        ASSERT_TRUE(BuildArchive(members, index, data));
        testsupport::WriteFile(dir.path() + "/grumm.ndx", std::string(index.begin(), index.end()));
        testsupport::WriteFile(dir.path() + "/grumm.wad", std::string(data.begin(), data.end()));
        _wad_UnloadArchive();
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cwd{dir.path()};
};

}  // namespace arcadetest
