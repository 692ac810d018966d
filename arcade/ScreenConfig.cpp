#include "arcade/ScreenConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/FrameLoop.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "render3d/PackedBlock.h"

char NextConfigName[kConfigNameSize] = "config.xml";
char CurrentConfigName[kConfigNameSize] = {};
std::int32_t AtHome = 0;
std::int32_t LevelCounter = 0;
std::int32_t StarsShown = 0;
std::int32_t ScoreShown = 0;

namespace {

ScreenConfigHandlers handlers;
// The loader's one tag record, built on the first load and kept for the whole run.
std::unique_ptr<MarkupTag> loaderTag;

void CopyName(char (&dest)[kConfigNameSize], std::string_view src) {
    const std::size_t n = std::min(src.size(), kConfigNameSize - 1);
    std::memcpy(dest, src.data(), n);
    dest[n] = '\0';
}

void LogLine(const std::string& text) {
    DebugOutput(text.c_str());
}

// Debug output of a recognised tag: its name and a line break.
void Announce(std::string_view text) {
    LogLine(std::string(text) + "\n");
}

// The file's bytes, unscrambled and unpacked; false (with a log line) when the file cannot
// be read whole or holds no packed block.
bool ReadConfigText(const char* fileName, std::vector<std::uint8_t>& text, std::size_t& length) {
    if (std::strncmp(fileName, kRemoteConfigPrefix, std::strlen(kRemoteConfigPrefix)) == 0) {
        // The host part runs up to and including the first "/" after "http://".
        const std::string_view name = fileName;
        const std::size_t slash = name.size() > 7 ? name.find('/', 7) : std::string_view::npos;
        const std::string host(
            name.substr(0, slash == std::string_view::npos ? name.size() : slash + 1));
        const std::string path(slash == std::string_view::npos ? "" : name.substr(slash + 1));
        std::vector<std::uint8_t> buffer(kRemoteConfigBuffer);
        FetchRemoteConfig(host.c_str(), path.c_str(), buffer, kRemoteConfigCapacity);
        // Nothing is fetched, so there is nothing to parse: the same as an unreadable file.
        LogLine(std::string("Screen configuration not fetched (remote name): ") + fileName + "\n");
        return false;
    }
    auto bytes = platform::ReadWholeFile(fileName);
    if (!bytes) {
        LogLine(std::string("Screen configuration not found: ") + fileName + "\n");
        return false;
    }
    ScrambleLevBytes(*bytes);
    text = UnpackBuffer(std::move(*bytes), &length);
    if (length == 0) {
        LogLine(std::string("Screen configuration damaged: ") + fileName + "\n");
        return false;
    }
    return true;
}

bool HasName(const MarkupTag& tag) {
    const char* name = tag.GetAttribute("NAME");
    return name != nullptr;
}

}  // namespace

void SetNextConfigName(std::string_view name) {
    CopyName(NextConfigName, name);
}

void SetScreenConfigHandlers(const ScreenConfigHandlers& newHandlers) {
    handlers = newHandlers;
}

const ScreenConfigHandlers& GetScreenConfigHandlers() {
    return handlers;
}

void DispatchScreenConfig(std::string_view text) {
    if (!loaderTag)
        loaderTag = std::make_unique<MarkupTag>();
    MarkupTag& tag = *loaderTag;
    bool stageSeen = false;  // ALIEN and TEXT belong to the last LEVEL before them
    std::string_view position = ReadMarkupTag(text, tag);
    while (SectionGoesOn(tag, "/WAVE")) {
        const std::string_view name = tag.name;
        if (name == "WAVE") {
            Announce(name);
            StarsShown = tag.GetAttributeInt("STARS");
            ScoreShown = tag.GetAttributeInt("SCORE");
        } else if (name == "LEVEL") {
            Announce(name);
            stageSeen = true;
            if (handlers.level)
                handlers.level(tag);
        } else if (name == "MUSIC") {
            Announce(name);
            if (HasName(tag))
                CurrentSong = GetSong(tag.GetAttribute("NAME"));
        } else if (name == "NEXT_CONFIG") {
            Announce(name);
            if (HasName(tag))
                SetNextConfigName(tag.GetAttribute("NAME"));
        } else if (name == "ALIEN") {
            Announce(name);
            if (stageSeen && handlers.alien)
                handlers.alien(position, tag);
        } else if (name == "SHIP") {
            Announce(name);
            if (handlers.ship)
                handlers.ship(position, tag);
        } else if (name == "OBJECT") {
            Announce(name);
            if (handlers.object)
                handlers.object(tag);
        } else if (name == "FONTS") {
            Announce(name);
            if (handlers.fonts)
                handlers.fonts(position, tag);
            platform::SleepMs(0);
        } else if (name == "TEXT") {
            Announce(name);
            if (stageSeen && handlers.text)
                handlers.text(position, tag);
        } else if (name == "PROCESS_PACKS") {
            Announce(name);
            if (handlers.buildPackList)
                handlers.buildPackList();
        } else if (name == "PROCESS_HIGH_SCORES") {
            Announce("PROCESS_HIGH_SCORED");
            if (handlers.addScoreProcess)
                handlers.addScoreProcess(0);
        } else if (name == "PROCESS_HIGH_SCORES_LIST") {
            Announce(name);
            if (handlers.addScoreProcess)
                handlers.addScoreProcess(1);
        } else if (name == "PROCESS_INFO_MESSAGE") {
            Announce(name);
            if (handlers.addScoreProcess)
                handlers.addScoreProcess(2);
        } else if (name == "POWER_UPS") {
            Announce(name);
            if (handlers.powerUps)
                handlers.powerUps(position, tag);
        } else if (name == "MODELS") {
            Announce(name);
            if (handlers.models)
                handlers.models(position, tag);
        }
        // Any other name (the child tags of a section among them) is passed over.
        position = ReadMarkupTag(position, tag);
    }
    if (handlers.endOfConfig)
        handlers.endOfConfig();
}

bool LoadScreenConfigFile() {
    if (!loaderTag)
        loaderTag = std::make_unique<MarkupTag>();
    std::memcpy(CurrentConfigName, NextConfigName, kConfigNameSize);
    GameEndTime = 0;
    const std::size_t nameLength = std::strlen(NextConfigName);
    const std::size_t suffixLength = std::strlen(kConfigFileSuffix);
    if (nameLength + suffixLength >= kConfigNameSize) {
        LogLine(std::string("Screen configuration name too long: ") + NextConfigName + "\n");
        return false;
    }
    std::memcpy(NextConfigName + nameLength, kConfigFileSuffix, suffixLength + 1);

    std::vector<std::uint8_t> text;
    std::size_t length = 0;
    if (!ReadConfigText(NextConfigName, text, length))
        return false;
    // The text is a C string: it ends at its first zero byte.
    std::string_view view(reinterpret_cast<const char*>(text.data()), length);
    view = view.substr(0, std::min(view.size(), view.find('\0')));

    if (std::string(NextConfigName) == std::string(kHomeConfigName) + kConfigFileSuffix) {
        AtHome = 1;
        if (PlayerRecord* player = PlayerList.current) {
            player->score = 0;
            player->lives = kPlayerStartLives;
        }
        LevelCounter = -1;
    } else {
        AtHome = 0;
    }
    DispatchScreenConfig(view);

    PostScreenReadyMessage();
    if (handlers.afterLoad)
        handlers.afterLoad();
    return true;
}

int LoadScreenConfig(int /*unused*/) {
    LoadScreenConfigFile();
    return 0;
}

void LoadScreenConfigHook() {
    LoadScreenConfig(0);
}

std::size_t FetchRemoteConfig(const char* /*host*/, const char* /*path*/,
                              std::span<std::uint8_t> /*buffer*/, std::size_t /*capacity*/) {
    return 1;
}

void PadRight(std::span<char> text, std::size_t width) {
    if (text.empty())
        return;
    width = std::min(width, text.size() - 1);
    std::size_t length = 0;
    while (length < width && text[length] != '\0') ++length;
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(length),
              text.begin() + static_cast<std::ptrdiff_t>(width), ' ');
    text[width] = '\0';
}

int CopyTextLine(std::span<char> dest, std::string_view src) {
    const std::size_t line = std::min(src.find('\r'), src.size());
    if (!dest.empty()) {
        const std::size_t n = std::min(line, dest.size() - 1);
        std::memcpy(dest.data(), src.data(), n);
        dest[n] = '\0';
    }
    return static_cast<int>(line) + 2;
}

void ResetScreenConfig() {
    handlers = ScreenConfigHandlers{};
    loaderTag.reset();
    CopyName(NextConfigName, kHomeConfigName);
    CurrentConfigName[0] = '\0';
    AtHome = 0;
    LevelCounter = 0;
    StarsShown = 0;
    ScoreShown = 0;
}
