/*
 * Keeps the ten-entry score files and runs the score screens: the table, a message and the name
 * entry. AddScoreProcess appends a process to the current level stage, and TickScoreProcesses
 * ticks those in ScoreProcessList, deleting a process once its Tick returns false. Reading,
 * showing and saving share ScoreFileName, so it must name the right file before a process is
 * added. Tables are kept sorted from best to worst when saved, and the tenth entry is the score to
 * reach for name entry. ConnectHighScores must run first, as it hands these functions to the
 * loader, the stage and the frame loop.
 */
#include "arcade/HighScores.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/ScreenConfig.h"
#include "arcade/TextEffect.h"
#include "platform/FileIO.h"
#include "platform/Paths.h"

// The processes being ticked. While it is not empty, the frame loop's highScoreRunning hook
// answers true.
CursorList<ScoreProcess> ScoreProcessList;
std::string ScoreFileName = kDefaultScoreFileName;

namespace {

constexpr int kVkBackspace = 0x08;
constexpr int kVkEnter = 0x0D;
constexpr int kVkSpaceKey = 0x20;
constexpr int kVkCtrlKey = 0x11;
constexpr int kVkEscapeKey = 0x1B;
constexpr int kMouseLeft = 1;
// One less than the array, so the last byte stays free for the terminator.
constexpr std::size_t kMaxTypedName = kScoreNameSize - 1;
// Stands for a rest without end: texts are set up with it, and SendOffOnKey moves a letter's
// phaseTime up to it to end the rest early.
constexpr std::uint32_t kSendOffTime = 2000000;
constexpr std::size_t kRowWidth = 40;

constexpr char kRed[] = "high score red";
constexpr char kBlue[] = "high score blue";
constexpr char kGreen[] = "high score green";
constexpr char kYellow[] = "high score yellow";
constexpr char kWhite[] = "high score white";
constexpr char kGrey[] = "high score grey";

// The file a score file name stands for: the name itself when no file matches it.
std::string ExistingScoreFile(const char* fileName) {
    // Other programs (a second copy of the game, pwdata) may have made files since the last
    // listing.
    platform::ForgetPathCache();
    std::string path = platform::ResolveExisting(fileName);
    return path.empty() ? std::string(fileName) : path;
}

// The lowest byte comes first, whatever the machine's own byte order. The bytes 0x40 0x1F 0 0 give
// 0x1F40, which is 8000. Four bytes must be present from at onward, since nothing is checked here.
std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// The inverse of GetU32; the cast keeps the low eight bits of each shifted value.
void PutU32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// A longer name is cut to leave room for the terminator. The whole array is cleared first, so no
// remains of an older name stay behind it.
void CopyName(char (&dest)[kScoreNameSize], std::string_view src) {
    const std::size_t n = std::min(src.size(), kScoreNameSize - 1);
    std::fill(std::begin(dest), std::end(dest), '\0');
    std::memcpy(dest, src.data(), n);
}

// Pads with blanks up to width, or cuts at width.
void Fit(std::string& text, std::size_t width) {
    text.resize(width, ' ');
}

// Without a current player the score is 0.
std::uint32_t PlayerScore() {
    return PlayerList.current ? std::uint32_t(PlayerList.current->score) : 0;
}

// Appends a text effect to list, started with Setup.
void AppendText(CursorList<TextEffect>& list, const char* text, const char* font,
                const char* inEffect, const char* outEffect, const char* modifier,
                std::uint32_t inTime, std::uint32_t outTime, std::uint32_t startTime,
                const char* inMovement, const char* outMovement, const char* inRotation,
                const char* outRotation, float y) {
    // AddTail must leave the list's cursor on the new element, because Setup is called through
    // current.
    list.AddTail();
    list.current->Setup(text, font, inEffect, outEffect, modifier, inTime, outTime, startTime,
                        kSendOffTime, inMovement, "NONE", outMovement, inRotation, "NONE",
                        outRotation, 0.0f, y, 0);
}

void UpdateCursorLine(ScoreProcess& process) {
    const std::size_t length = std::strlen(process.typedName);
    std::fill(std::begin(process.cursorLine), std::end(process.cursorLine), '\0');
    if (length == 0) {
        process.cursorLine[0] = '-';
        return;
    }
    // The line is two characters longer than the name: "AB" gives three blanks and a dash.
    // Centring both lines adds one cell on either side, so the dash stands just right of the last
    // letter, where the next one will go. cursorLine therefore needs room for kMaxTypedName + 2
    // characters and a terminator.
    std::fill_n(process.cursorLine, length + 1, ' ');
    process.cursorLine[length + 1] = '-';
}

// Draws text centred on y with its font, when the font exists.
void DrawCentred(const char* text, const char* fontName, float y) {
    Font* font = FindFont(fontName);
    if (font == nullptr)
        return;
    const float length = float(std::strlen(text));
    // A character takes the box width plus the spacing, and the text starts half its total length
    // left of boxRight. With a box from -0.5 to 0.5, spacing 0.2 and ten characters, x is 0.5 - 12
    // / 2 = -5.5.
    const float x =
        font->boxRight - (length * (font->boxRight - font->boxLeft + font->spacing)) / 2.0f;
    font->DrawText(text, x, y, 1.0f, nullptr);
}

// State 3: the title, the headings and the ten rows fly in.
void BuildTable() {
    const std::string title = ScoreTableTitle(ScoreFileName);
    ScoreTable table;
    // The result can be ignored: a file that cannot be read leaves a table of zeros, which is
    // shown as ten empty rows.
    ReadScoreFile(ScoreFileName.c_str(), table);
    auto add = [](const std::string& text, const char* font, std::uint32_t start, float y) {
        AppendText(TextList, text.c_str(), font, "SCRAMBLE", "SCRAMBLE", "STAGGERED", 1200, 1200,
                   start, "Y_SIN", "Y_SIN", "ROTATE_Z", "ROTATE_Z", y);
    };
    add(title, kGreen, 1150, 5.0f);
    // The headings start at columns 0, 5, 27 and 37, the same columns that ScoreTableRow pads to.
    // Headings and rows have the same width, so they line up; a change in one needs the same
    // change in the other.
    add("RANK NAME                  SCORE     LEV", kWhite, 1200, 3.0f);
    add("---- -------------------   -----     ---", kYellow, 1250, 2.7f);
    static constexpr const char* kRowFonts[4] = {kRed, kBlue, kGreen, kYellow};
    // Rows start 50 apart, from 1300 for the first to 1750 for the tenth, and go down from y 2.0
    // to -4.75. The four fonts repeat, so the fifth row is red again.
    for (int i = 0; i < kScoreEntryCount; ++i) {
        add(ScoreTableRow(i, table[std::size_t(i)]), kRowFonts[i % 4], 1300 + 50 * std::uint32_t(i),
            2.0f - 0.75f * float(i));
    }
}

// States 1 and 2: on a fresh press of a leave key with every letter resting, every text
// leaves (the table letter by letter, a message at once). True when the texts were sent.
bool SendOffOnKey(bool staggered) {
    // Every key is tested so that a press made while the letters move is used up.
    bool pressed = false;
    // The call stands left of the ||, so it still runs after an earlier key was found pressed.
    for (int code : {kVkSpaceKey, kVkEnter, kVkEscapeKey, kVkCtrlKey, kMouseLeft})
        pressed = KeyPressedOnce(code) || pressed;
    if (!pressed || !AllTextsIdle())
        return false;
    if (TextList.GoHead()) {
        std::uint32_t t = 0;
        do {
            TextEffect& text = *TextList.current;
            for (int j = 0; j < text.letterCount; ++j) {
                TextLetter& letter = text.letters[std::size_t(j)];
                letter.phaseTime = kSendOffTime;
                // The letter leaves once phaseTime has covered the extra length. The first letter
                // of the first text waits 60, and the fourth letter of the second text 120 + 60 =
                // 180. Without staggering nothing is added and the letters leave together.
                letter.phaseLength =
                    staggered ? kSendOffTime + 60 * (t + 1) + 20 * std::uint32_t(j) : kSendOffTime;
            }
            ++t;
        } while (TextList.GoNext());
    }
    return true;
}

// Every letter of every text goes straight into its out phase.
void SendAllOut() {
    if (!TextList.GoHead())
        return;
    do {
        TextEffect& text = *TextList.current;
        for (int j = 0; j < text.letterCount; ++j) {
            TextLetter& letter = text.letters[std::size_t(j)];
            // The order matters: the old target must be saved as the start before the end position
            // overwrites it. A letter still flying in therefore leaves from the place it was
            // heading for.
            letter.fromX = letter.targetX;
            letter.fromY = letter.targetY;
            letter.targetX = letter.endX;
            letter.targetY = letter.endY;
            letter.phaseTime = 0;
            letter.phaseLength = letter.outTime;
            letter.phase = TEXT_OUT;
        }
    } while (TextList.GoNext());
}

void SaveTypedName(const ScoreProcess& process) {
    // One place more than the table holds. After the sort the first ten are written back and the
    // eleventh, the lowest, drops out.
    std::array<ScoreEntry, kScoreEntryCount + 1> entries{};
    ScoreTable table;
    if (!ReadScoreFile(ScoreFileName.c_str(), table) && !ScoreFileExists(ScoreFileName.c_str()))
        WriteDefaultScoreFiles();  // the defaults are not read back for this save
    // The new entry goes first, so that the stable sort puts it before older entries of the
    // same score: a score that was offered name entry against the tenth entry keeps a place.
    std::copy(table.begin(), table.end(), entries.begin() + 1);
    ScoreEntry& added = entries[0];
    // The typed name is saved as it stands, so pressing Enter without typing saves an empty name.
    CopyName(added.name, process.typedName);
    added.score = PlayerScore();
    // Before any stage ran the counter stands below 1; the level is then 0.
    added.level = LevelCounter > 0 ? std::uint32_t(LevelCounter - 1) : 0;
    std::stable_sort(entries.begin(), entries.end(), [](const ScoreEntry& a, const ScoreEntry& b) {
        return CompareScoreEntries(a, b) < 0;
    });
    std::copy_n(entries.begin(), kScoreEntryCount, table.begin());
    WriteScoreFile(ScoreFileName.c_str(), table);  // a file that cannot be written loses the entry
}

// Handles one tick: typed characters, then backspace, then the cursor line, then Enter. False
// means the name was saved and the process is finished. Until then the name and its cursor are
// drawn anew on each tick.
bool TickNameEntry(ScoreProcess& process) {
    static constexpr auto kTypedKeys = [] {
        std::array<int, 26 + 10 + 1> keys{};
        std::size_t n = 0;
        for (int c = 'A'; c <= 'Z'; ++c) keys[n++] = c;
        for (int c = '0'; c <= '9'; ++c) keys[n++] = c;
        keys[n] = kVkSpaceKey;
        return keys;
    }();
    std::size_t length = std::strlen(process.typedName);
    // Keys are taken in table order, so B and A pressed within one tick are added as "AB". Once
    // the name is full the loop stops before asking for further keys.
    for (int code : kTypedKeys) {
        if (length >= kMaxTypedName)
            break;
        // The key codes of A to Z, 0 to 9 and the blank equal their character codes, so the code
        // is stored directly and names are in capitals. No terminator is written here: the bytes
        // after the name must already be zero, which the backspace branch keeps up.
        if (KeyPressedOnce(code))
            process.typedName[length++] = char(code);
    }
    if (KeyPressedOnce(kVkBackspace) && length > 0)
        process.typedName[--length] = '\0';
    // Comes before the Enter test so that the cursor line matches the final name when it is turned
    // into a text.
    UpdateCursorLine(process);

    if (KeyPressedOnce(kVkEnter)) {
        SaveTypedName(process);
        // Up to now the name and cursor were drawn directly. They become texts with the same fonts
        // and heights and an in time of 0, so SendAllOut can move them out with the others. They
        // must be added before that call.
        for (auto [text, font, y] : {std::tuple{process.typedName, kGreen, 0.0f},
                                     std::tuple{process.cursorLine, kYellow, -0.2f}}) {
            TextList.AddTail();
            TextList.current->Setup(text, font, "TOP", "BOTTOM", "NONE", 0, 900, 0, kSendOffTime,
                                    "SQUARED", "NONE", "SQUARED", "NONE", "NONE", "NONE", 0.0f, y,
                                    0);
        }
        SendAllOut();
        return false;
    }
    DrawCentred(process.typedName, kGreen, 0.0f);
    DrawCentred(process.cursorLine, kYellow, -0.2f);
    return true;
}

}  // namespace

void SetScoreFileName(std::string_view name) {
    ScoreFileName = name;
}

int CompareScoreEntries(const ScoreEntry& a, const ScoreEntry& b) {
    if (a.score > b.score)
        return -1;
    if (a.score < b.score)
        return 1;
    return 0;
}

// The table is filled whatever the result; false just reports that the length was not exact. A
// short file leaves its last entries at zero, and bytes beyond the table are ignored.
bool DecodeScoreTable(std::span<const std::uint8_t> bytes, ScoreTable& table) {
    table = ScoreTable{};
    // Whatever the file holds of the 280 bytes counts; the rest reads as zeros.
    std::array<std::uint8_t, kScoreFileBytes> whole{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), kScoreFileBytes), whole.begin());
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::size_t at = k * kScoreEntryBytes;
        // The last byte of the name field is not taken over but set to zero, so a name without a
        // terminator in the file is cut there instead of running on.
        std::memcpy(table[k].name, whole.data() + at, kScoreNameSize - 1);
        table[k].name[kScoreNameSize - 1] = '\0';
        table[k].score = GetU32(whole, at + kScoreNameSize);
        table[k].level = GetU32(whole, at + kScoreNameSize + 4);
    }
    return bytes.size() == kScoreFileBytes;
}

std::array<std::uint8_t, kScoreFileBytes> EncodeScoreTable(const ScoreTable& table) {
    std::array<std::uint8_t, kScoreFileBytes> bytes{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::size_t at = k * kScoreEntryBytes;
        // Zero-padded: nothing after the name's terminator reaches the file.
        const std::size_t n = strnlen(table[k].name, kScoreNameSize - 1);
        std::memcpy(bytes.data() + at, table[k].name, n);
        PutU32(bytes, at + kScoreNameSize, table[k].score);
        PutU32(bytes, at + kScoreNameSize + 4, table[k].level);
    }
    return bytes;
}

// Returns 1 when the file could be read, even with a wrong length, and 0 otherwise. The table is
// cleared first, so after a 0 it holds zeros and not the caller's old values.
int ReadScoreFile(const char* fileName, ScoreTable& table) {
    table = ScoreTable{};
    const auto bytes = platform::ReadWholeFile(ExistingScoreFile(fileName));
    if (!bytes)
        return 0;
    if (!DecodeScoreTable(*bytes, table)) {
        LogWarning(
            (std::string("Score file not 280 bytes, read as far as it goes: ") + fileName + "\n")
                .c_str());
    }
    return 1;
}

// Returns 1 when the file was written. On failure the folder is reported and the result is 0, so a
// caller that ignores it, as SaveTypedName does, goes on without the entry.
int WriteScoreFile(const char* fileName, const ScoreTable& table) {
    const auto bytes = EncodeScoreTable(table);
    std::string path = platform::ResolveForWrite(fileName);
    if (path.empty())
        path = fileName;  // a missing folder: the write fails and is reported
    if (platform::WriteFileAtomic(path, std::span<const std::uint8_t>(bytes)))
        return 1;
    ReportUnwritableFolder(fileName);
    return 0;
}

bool ScoreFileExists(const char* fileName) {
    // A file counts as existing when its content can be read, not by its name alone.
    return platform::ReadWholeFile(ExistingScoreFile(fileName)).has_value();
}

const ScoreTable& DefaultScoreTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The scores must fall from first to last: rows are shown in stored order, and the
    // tenth, 3500, is the score to reach.
    static const ScoreTable table = [] {
        static constexpr const char* kNames[kScoreEntryCount] = {
            "ACE", "BLAZE", "COMET", "DASH", "ECHO", "FLASH", "GHOST", "HAWK", "ION", "JET"};
        static constexpr std::uint32_t kScores[kScoreEntryCount] = {8000, 7500, 7000, 6500, 6000,
                                                                    5500, 5000, 4500, 4000, 3500};
        static constexpr std::uint32_t kLevels[kScoreEntryCount] = {15, 14, 13, 11, 9,
                                                                    7,  6,  5,  4,  4};
        ScoreTable t;
        for (std::size_t k = 0; k < t.size(); ++k) {
            CopyName(t[k].name, kNames[k]);
            t[k].score = kScores[k];
            t[k].level = kLevels[k];
        }
        return t;
    }();
    return table;
}

void WriteDefaultScoreFiles() {
    // Covers pack1.hs to pack9.hs. A file that can already be read is left as it is, so repeated
    // calls do not wipe saved scores.
    for (char digit = '1'; digit <= '9'; ++digit) {
        const std::string name = std::string("pack") + digit + ".hs";
        if (!ScoreFileExists(name.c_str()))
            WriteScoreFile(name.c_str(), DefaultScoreTable());
    }
}

std::string ScoreTableTitle(std::string_view fileName) {
    // The whole stem after "pack": "pack12.hs" is "PACK 12".
    std::string stem(fileName.substr(0, fileName.find('.')));
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The first four characters are split off as the word and the rest is the number: "pack3.hs"
    // becomes "PACK 3 HIGH SCORES". A name without a dot is used whole.
    std::string title = stem.substr(0, 4) + " ";
    if (stem.size() > 4)
        title += stem.substr(4);
    return title + " HIGH SCORES";
}

std::string ScoreTableRow(int index, const ScoreEntry& entry) {
    // Each Fit sets the column where the next field starts: name at 5, score at 27, level at 37.
    // The first default entry gives "1", "ACE", "8000" and "15" at columns 0, 5, 27 and 37. The
    // largest 32-bit score has ten digits and just fills its field, while a level text longer than
    // three characters is cut.
    std::string row = std::to_string(index + 1);
    Fit(row, 5);
    row += std::string_view(entry.name, strnlen(entry.name, kScoreNameSize));
    Fit(row, 27);
    row += std::to_string(entry.score);
    Fit(row, 37);
    row += entry.level > kWonLevel ? std::string("WON") : std::to_string(entry.level);
    Fit(row, kRowWidth);
    return row;
}

// Returns false when the process is finished, which makes TickScoreProcesses delete it.
bool ScoreProcess::Tick() {
    ControlState.fire = 0;  // the ship does not fire while a score process runs
    switch (state) {
        case SCORE_BUILD_TABLE:
            BuildTable();
            state = SCORE_TABLE_SHOWN;
            // A leave key is looked for in the same tick that builds the table. The state has
            // already moved on, so the table is built once.
            [[fallthrough]];
        case SCORE_TABLE_SHOWN:
            return !SendOffOnKey(true);
        case SCORE_MESSAGE_SHOWN:
            return !SendOffOnKey(false);
        case SCORE_NAME_ENTRY:
            return TickNameEntry(*this);
        default:
            return false;  // an unknown state has nothing to do
    }
}

// The mode numbers are not the process states: 0 asks for a name, 1 shows the table and 2 shows a
// message. Other modes add nothing. Processes and texts go into the stage's own lists, so a
// current stage is needed.
void AddScoreProcess(int mode) {
    LevelStage* stage = StageList.current;
    if (stage == nullptr) {
        LogWarning("Score process without a level stage, left out\n");
        return;
    }
    ScoreTable table;
    ReadScoreFile(ScoreFileName.c_str(), table);
    auto append = [stage](std::int32_t state) {
        stage->scoreProcesses.AddTail();
        stage->scoreProcesses.current->state = state;
        UpdateCursorLine(*stage->scoreProcesses.current);
    };
    switch (mode) {
        case 1:
            append(SCORE_BUILD_TABLE);
            break;
        case 2:
            append(SCORE_MESSAGE_SHOWN);
            break;
        case 0:
            // A score equal to the tenth entry still qualifies, and SaveTypedName then puts it
            // ahead of that entry. When the score file cannot be read, the tenth score is 0 and
            // even a score of 0 qualifies.
            if (PlayerScore() < table[kScoreEntryCount - 1].score)
                return;
            append(SCORE_NAME_ENTRY);
            AppendText(stage->texts, "CONGRATULATIONS!", kGrey, "LEFT", "RIGHT", "NONE", 900, 900,
                       1800, "SQUARED", "SQUARED", "NONE", "NONE", 3.0f);
            AppendText(stage->texts, "PLEASE ENTER YOUR NAME FOR THE HIGH SCORE LIST", kBlue,
                       "RIGHT", "LEFT", "NONE", 900, 900, 1800, "SQUARED", "SQUARED", "NONE",
                       "NONE", 2.0f);
            break;
        default:
            break;
    }
}

void TickScoreProcesses() {
    ScoreProcess* process = ScoreProcessList.first;
    while (process != nullptr) {
        // Taken before the tick, because DeleteCurrent may destroy the process and its links with
        // it.
        ScoreProcess* following = process->next;
        // DeleteCurrent works on the cursor, so the cursor must stand on the process being ticked.
        ScoreProcessList.current = process;
        if (!process->Tick())
            ScoreProcessList.DeleteCurrent();
        process = following;
    }
    ScoreProcessList.GoHead();
}

void ConnectHighScores() {
    // Each hook set is fetched, changed in one field and set again, so that hooks other modules
    // put there are kept.
    ScreenConfigHandlers loader = GetScreenConfigHandlers();
    loader.addScoreProcess = AddScoreProcess;
    SetScreenConfigHandlers(loader);

    LevelStageHooks stage = GetLevelStageHooks();
    stage.tickScoreProcesses = TickScoreProcesses;
    SetLevelStageHooks(stage);

    FrameLoopHooks frame = GetFrameLoopHooks();
    frame.highScoreRunning = [] { return !ScoreProcessList.Empty(); };
    SetFrameLoopHooks(frame);
}

// Drops the running processes and goes back to the default file name; the hooks stay connected.
void ResetHighScores() {
    ScoreProcessList.Clear();
    SetScoreFileName(kDefaultScoreFileName);
}
