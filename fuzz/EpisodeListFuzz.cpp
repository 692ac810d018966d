// The episode list as the title screen reads it, and the file-count record's path and text.
// The input's first line is an episode path for the record; the rest is both the text of a
// record and "Levels\Levels.txt".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "game/Episodes.h"
#include "platform/Paths.h"

namespace {

bool Terminated(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!text[i])
            return true;
    return false;
}

bool Terminated(const char16_t* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!text[i])
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The list is read relative to the working folder, which is the scratch folder only
    // while it is read: libFuzzer opens its corpus files by their relative names.
    static const std::filesystem::path home = [] {
        fuzzsupport::QuietLog();
        std::filesystem::create_directories(fuzzsupport::ScratchDir() + "/Levels");
        return std::filesystem::current_path();
    }();
    fuzzsupport::Input in(data, size);
    const std::string_view path = in.Line();
    const std::string name = ProgressFilePath("", path);
    if (!name.empty()) {
        if (name.rfind("DATA\\", 0) != 0 || name.size() > 255)
            __builtin_trap();
        // No component of the name may lead out of the data folder.
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t stop = name.find_first_of("\\/", start);
            if (stop == std::string::npos)
                stop = name.size();
            const std::string_view part(name.data() + start, stop - start);
            if (part == ".." || part.find(':') != std::string_view::npos)
                __builtin_trap();
            start = stop + 1;
        }
    }
    const auto rest = in.Rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (ParseFileCount(text) < 0)
        __builtin_trap();

    fuzzsupport::WriteScratchFile("Levels/Levels.txt", rest);
    if (chdir(fuzzsupport::ScratchDir().c_str()) != 0)
        std::abort();
    LoadEpisodeList();
    if (chdir(home.c_str()) != 0)
        std::abort();
    if (EpisodeCount < 0 || EpisodeCount > kMaxEpisodes)
        __builtin_trap();
    for (int i = 0; i < EpisodeCount; ++i) {
        const EpisodeEntry& e = EpisodeTable[i];
        if (!Terminated(e.folder, sizeof e.folder) ||
            !Terminated(e.displayName, std::size(e.displayName)))
            __builtin_trap();
        for (int j = 0; j < i; ++j)
            if (platform::EqualsNoCase(EpisodeTable[j].folder, e.folder))
                __builtin_trap();  // a folder listed twice
    }
    return 0;
}
