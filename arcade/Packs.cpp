/*
 * Offers the player a choice of level packs, each described by a small packed file in the working
 * folder. BuildPackList finds and sorts the files, unpacks each into lines, appends a record to
 * PackList and places one model per pack in the scene. ChoosePack compares the held keys with the
 * records and sets the next configuration and score file. ConnectPacks installs both as hooks, so
 * it has to run before they are needed. A pack's place in the sorted order decides its key.
 */
#include "arcade/Packs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "arcade/App.h"
#include "arcade/GameObject.h"
#include "arcade/HighScores.h"
#include "arcade/InputPoll.h"
#include "arcade/ModelRegistry.h"
#include "arcade/ScreenConfig.h"
#include "platform/FileIO.h"
#include "render3d/PackedBlock.h"

CursorList<PackRecord> PackList;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackPrefix = "pack";
constexpr std::string_view kPackSuffix = ".xml.lev";
// A pack file holds four short lines; anything this large is not one.
constexpr std::uintmax_t kMaxPackFileBytes = 1u << 20;

// The cast matters: tolower is undefined for negative values, which a plain char above 127 may
// have.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

// Case does not count, so "PACK01.XML.LEV" passes; the shortest accepted name is "pack.xml.lev".
bool IsPackFileName(std::string_view name) {
    if (name.size() < kPackPrefix.size() + kPackSuffix.size())
        return false;
    const std::string lower = Lowered(name);
    return lower.starts_with(kPackPrefix) && lower.ends_with(kPackSuffix);
}

// Copies text into a fixed field, cut to the field's size minus one.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
    // Longer text is cut silently, keeping one byte for the terminator.
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The unpacked text of a pack file; false (with a log line) when the file cannot be read
// whole or holds no undamaged packed block.
bool ReadPackText(const fs::path& path, std::vector<std::uint8_t>& text, std::size_t& length) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxPackFileBytes) {
        LogWarning(("Pack file not readable: " + path.filename().string() + "\n").c_str());
        return false;
    }
    auto bytes = platform::ReadWholeFile(path.string());
    if (!bytes) {
        LogWarning(("Pack file not readable: " + path.filename().string() + "\n").c_str());
        return false;
    }
    // The bytes are unscrambled in place first; the header cannot be recognised before that.
    ScrambleLevBytes(*bytes);
    // Shorter than the header or without "QV": the header's size reads as 0.
    const std::uint32_t expected = GetPackedBlockSize(bytes->data(), bytes->size());
    const bool hasHeader =
        bytes->size() >= kPackedBlockHeaderSize && (*bytes)[0] == 'Q' && (*bytes)[1] == 'V';
    if (!hasHeader) {
        LogWarning(("Pack file not a packed block: " + path.filename().string() + "\n").c_str());
        return false;
    }
    text = UnpackBuffer(std::move(*bytes), &length);
    // The size was taken from the header before the bytes were moved away. A block that announces
    // 0 bytes is accepted and gives a pack with empty lines; one that announces more but unpacks
    // to nothing is damaged.
    if (expected != 0 && length == 0) {
        LogWarning(("Pack file damaged: " + path.filename().string() + "\n").c_str());
        return false;
    }
    return true;
}

// One model per pack, in rows of four.
void MakePackModels() {
    float x = kPackModelLeft;
    float y = kPackModelTop;
    for (PackRecord* pack = PackList.first; pack != nullptr; pack = pack->next) {
        SceneObjectList.AddTail();
        GameObject& object = *SceneObjectList.current;
        const std::string modelName = PackModelName(pack->scoreFile);
        // Looks up without a file name, so nothing is registered here; an unknown pack name leaves
        // the object with model -1.
        object.model = FindModel(modelName.c_str());
        object.ComputeRadius();
        *object.posX = x;
        *object.posY = y;
        *object.posZ = 0.0f;
        // Ties the model to its pack through the key code.
        object.link = pack->keyCode;
        // Tested after placing, so the model at the right edge is the last of its row.
        if (x >= kPackModelRight) {
            x = kPackModelLeft;
            y -= kPackModelStepY;
        } else {
            x += kPackModelStepX;
        }
    }
}

}  // namespace

std::vector<std::string> FindPackFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw for a folder that cannot be read; the loop just ends with
    // the names found so far.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPackFileName(name))
            continue;
        // Only files (a folder or a pipe of that name is no pack).
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        if (name.find('\\') != std::string::npos) {
            LogWarning(("Pack file name with a backslash left out: " + name + "\n").c_str());
            continue;
        }
        names.push_back(name);
    }
    // Directory order is unspecified, and keys are given out by position. The order is textual:
    // pack1, pack10, pack2.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lowered(a), lb = Lowered(b);
        return la != lb ? la < lb : a < b;  // names that differ only in case: a fixed order
    });
    return names;
}

PackLines SplitPackLines(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Text ends at the first zero byte, or at the end of the span if there is none.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    PackLines out;
    std::size_t at = 0;
    for (std::string& line : out.lines) {
        if (at >= text.size())
            break;
        const std::size_t cr = std::min(text.find('\r', at), text.size());
        line.assign(text.substr(at, cr - at));
        // For "A", CR, LF, "B" the first CR is at 1, so the next line starts at 3. Lines the text
        // does not reach stay empty.
        at = cr + 2;  // over CR LF; past the end when the text ends there
    }
    return out;
}

// Cuts at the first dot, so "pack1.xml.lev" becomes "pack1" plus the suffix.
std::string PackScoreFile(std::string_view packFileName) {
    return std::string(packFileName.substr(0, packFileName.find('.'))) + kPackScoreSuffix;
}

// Registry names are case-sensitive, so a pack's model must be registered in capitals, as PACK1
// for pack1.
std::string PackModelName(std::string_view scoreFile) {
    std::string name(scoreFile.substr(0, scoreFile.find('.')));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void BuildPackList() {
    BuildPackListIn(".");
}

void BuildPackListIn(const fs::path& folder) {
    std::vector<std::string> files = FindPackFiles(folder);
    if (files.empty())
        return;
    --LevelCounter;  // the pack table is no level
    if (files.size() > std::size_t{kMaxPacks}) {
        for (std::size_t i = kMaxPacks; i < files.size(); ++i)
            LogWarning(("Pack file beyond the first 16 left out: " + files[i] + "\n").c_str());
        files.resize(kMaxPacks);
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::vector<std::uint8_t> text;
        std::size_t length = 0;
        // One unreadable file ends the building: packs read before it stay in the list, but no
        // models are placed.
        if (!ReadPackText(folder / files[k], text, length)) {
            PackList.GoHead();
            return;
        }
        // Only the first length bytes of the buffer are the unpacked text.
        const PackLines lines = SplitPackLines(std::span(text).first(length));
        PackList.AddTail();
        PackRecord& pack = *PackList.current;
        pack.keyCode = kPackFirstKey + static_cast<std::int32_t>(k);
        CopyField(pack.name, lines.lines[0]);
        CopyField(pack.shortInfo, lines.lines[1]);
        CopyField(pack.longInfo, lines.lines[2]);
        CopyField(pack.firstConfig, lines.lines[3]);
        pack.scoreFile = PackScoreFile(files[k]);
    }
    MakePackModels();
    PackList.GoHead();
}

// Fire is accepted when there is a single pack, since it could not tell several apart. The loop
// does not stop at a match, so with several keys held the last pack in the list wins.
void ChoosePack(ControlRecord& state) {
    const bool onlyPack = PackList.first != nullptr && PackList.first == PackList.last;
    for (PackRecord* pack = PackList.first; pack != nullptr; pack = pack->next) {
        if (!(KeyHeld(pack->keyCode) || KeyHeld(pack->keyCode - kPackDigitOffset) ||
              (state.fire != 0 && onlyPack)))
            continue;
        MarkKeyUp(pack->keyCode);
        state.packChosen = 1;
        SetNextConfigName(pack->firstConfig);
        // Set before the check below, because WriteDefaultScoreFiles is given no name of its own.
        SetScoreFileName(pack->scoreFile);
        if (!ScoreFileExists(pack->scoreFile.c_str()))
            WriteDefaultScoreFiles();
    }
}

// Reads the current hooks, changes one member and writes them back, so handlers installed by
// others survive.
void ConnectPacks() {
    ScreenConfigHandlers loader = GetScreenConfigHandlers();
    loader.buildPackList = BuildPackList;
    SetScreenConfigHandlers(loader);

    InputPollHooks poll = GetInputPollHooks();
    poll.choosePack = ChoosePack;
    SetInputPollHooks(poll);
}

// Building only appends, so without this the packs of an earlier build would stay in front of the
// new ones.
void ResetPacks() {
    PackList.Clear();
}
