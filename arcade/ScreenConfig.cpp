#include "arcade/ScreenConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/FrameLoop.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"
#include "render3d/MessageBox.h"
#include "render3d/PackedBlock.h"

std::string NextConfigName = kHomeConfigName;
std::string CurrentConfigName;
std::int32_t AtHome = 0;
std::int32_t LevelCounter = 0;
std::int32_t StarsShown = 0;
std::int32_t ScoreShown = 0;

namespace {

ScreenConfigHandlers handlers;
// The loader's one tag record, built on the first load and kept for the whole run.
std::unique_ptr<MarkupTag> loaderTag;

// A reason the configuration could not be used: always on stderr.
void LogLine(const std::string& text) {
    LogWarning(text.c_str());
}

// Debug output of a recognised tag: its name and a line break.
void Announce(std::string_view text) {
    DebugOutput((std::string(text) + "\n").c_str());
}

// The file of a configuration name in the program folder, its name's case ignored
// ("Config.XML.lev" finds "config.xml.lev"); the name itself when nothing matches.
std::string ConfigFilePath(const std::string& name) {
    // Once per screen: a fresh listing, as files may have come and gone since the last one.
    platform::ForgetPathCache();
    const std::string path = platform::ResolveExisting(name);
    return path.empty() ? name : path;
}

// The file's bytes, unscrambled and unpacked; false (with a log line) when the file cannot
// be read whole or holds no packed block.
bool ReadConfigText(const std::string& fileName, std::vector<std::uint8_t>& text,
                    std::size_t& length) {
    if (fileName.starts_with(kRemoteConfigPrefix)) {
        // The host part runs up to and including the first "/" after "http://".
        const std::string_view name = fileName;
        const std::size_t slash = name.size() > 7 ? name.find('/', 7) : std::string_view::npos;
        const std::string host(
            name.substr(0, slash == std::string_view::npos ? name.size() : slash + 1));
        const std::string path(slash == std::string_view::npos ? "" : name.substr(slash + 1));
        std::vector<std::uint8_t> buffer(kRemoteConfigBuffer);
        FetchRemoteConfig(host.c_str(), path.c_str(), buffer, kRemoteConfigCapacity);
        // Nothing is fetched, so there is nothing to parse: the same as an unreadable file.
        LogLine("Screen configuration not fetched (remote name): " + fileName + "\n");
        return false;
    }
    auto bytes = platform::ReadWholeFile(ConfigFilePath(fileName));
    if (!bytes) {
        LogLine("Screen configuration not found: " + fileName + "\n");
        return false;
    }
    ScrambleLevBytes(*bytes);
    text = UnpackBuffer(std::move(*bytes), &length);
    if (length == 0) {
        LogLine("Screen configuration damaged: " + fileName + "\n");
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
    NextConfigName = name;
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
        } else if (name == "TEXT") {
            Announce(name);
            if (stageSeen && handlers.text)
                handlers.text(position, tag);
        } else if (name == "PROCESS_PACKS") {
            Announce(name);
            if (!stageSeen)
                LogLine("PROCESS_PACKS before the first LEVEL: skipped\n");
            else if (handlers.buildPackList)
                handlers.buildPackList();
        } else if (name == "PROCESS_HIGH_SCORES" || name == "PROCESS_HIGH_SCORES_LIST" ||
                   name == "PROCESS_INFO_MESSAGE") {
            const int kind = name == "PROCESS_HIGH_SCORES"        ? 0
                             : name == "PROCESS_HIGH_SCORES_LIST" ? 1
                                                                  : 2;
            Announce(kind == 0 ? std::string_view("PROCESS_HIGH_SCORED") : name);
            if (!stageSeen)
                LogLine(std::string(name) + " before the first LEVEL: skipped\n");
            else if (handlers.addScoreProcess)
                handlers.addScoreProcess(kind);
        } else if (name == "POWER_UPS") {
            Announce(name);
            // Read all the same: the definitions belong to the whole configuration.
            if (!stageSeen)
                LogLine("POWER_UPS before the first LEVEL: no stage's bag is filled\n");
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
    CurrentConfigName = NextConfigName;
    GameEndTime = 0;
    NextConfigName += kConfigFileSuffix;

    std::vector<std::uint8_t> text;
    std::size_t length = 0;
    if (!ReadConfigText(NextConfigName, text, length))
        return false;
    // The text is a C string: it ends at its first zero byte.
    std::string_view view(reinterpret_cast<const char*>(text.data()), length);
    view = view.substr(0, std::min(view.size(), view.find('\0')));

    if (NextConfigName == std::string(kHomeConfigName) + kConfigFileSuffix) {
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
    if (LoadScreenConfigFile())
        return 0;
    // The frame loop would wait for this screen for ever: say which file failed and go home.
    if (CurrentConfigName != kHomeConfigName) {
        const std::string text = "The screen configuration \"" + NextConfigName +
                                 "\" could not be read. The game goes back to its home screen.";
        r3d_MessageBox(text.c_str(), kAppTitle, 0);
        SetNextConfigName(kHomeConfigName);
        if (LoadScreenConfigFile())
            return 0;
    }
    const std::string text =
        "The screen configuration \"" + NextConfigName + "\" could not be read.";
    r3d_MessageBox(text.c_str(), "Program Aborting", 0);
    ExitRequested = 1;
    CloseMainWindow();
    return 0;
}

void LoadScreenConfigHook() {
    LoadScreenConfig(0);
}

std::size_t FetchRemoteConfig(const char* /*host*/, const char* /*path*/,
                              std::span<std::uint8_t> /*buffer*/, std::size_t /*capacity*/) {
    return 1;
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

int CopyTextLine(std::string& dest, std::string_view src) {
    const std::size_t line = std::min(src.find('\r'), src.size());
    dest.assign(src.substr(0, line));
    // Lines are short (score rows); the step is kept inside int.
    return static_cast<int>(std::min<std::size_t>(line, std::numeric_limits<int>::max() - 2)) + 2;
}

void ResetScreenConfig() {
    handlers = ScreenConfigHandlers{};
    loaderTag.reset();
    NextConfigName = kHomeConfigName;
    CurrentConfigName.clear();
    AtHome = 0;
    LevelCounter = 0;
    StarsShown = 0;
    ScoreShown = 0;
}
