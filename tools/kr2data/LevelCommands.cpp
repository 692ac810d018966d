// Level subcommands: compile a readable text level into the binary level file the game
// reads, and dump a level file back as text that compiles to the same bytes.
//
// The text is one statement per line; a line starting with '#' is a comment; names with blanks go
// in double quotes. Statements:
//   ambient R G B | ambient 0xRRGGBB      light-mode N      background NAME      exit N
//   light 0xRRGGBB X Y RADIUS TYPE PARAMETER
//   element NAME X Y [FLAG...] [sort=N]   FLAG: solid visible kept ladder2 mirrored
//                                         empty-block hidden-block, or flags=N
//   creature TYPE DIRECTION X Y HITPOINTS [boss | flags=N]
//   item NAME X Y VALUE
//   sound GROUP.NAME X Y VOLUME PERIODMIN PERIODMAX
//   silence X Y | silence-key KEY         (a global sound kept quiet in this level)
//   grid N                                (cell size of the map below, 32 when not given)
//   tile C NAME [FLAG...] [sort=N]        (what character C of the map places)
//   map ... end                           (rows of tile characters; blank and '.' are empty;
//                                          each character places its element at column x N,
//                                          row x N)
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/LevelFile.h"
#include "platform/FileIO.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

struct FlagWord {
    const char* word;
    std::uint32_t bit;
};
// ElementOptions reads these words and DumpText writes them, so one entry here serves both
// directions. The dump lists an element's flags in this order.
constexpr FlagWord kFlagWords[] = {
    {"solid", kRecordSolid},
    {"visible", kRecordVisible},
    {"kept", kRecordKept},
    {"ladder2", kRecordLadderVariant},
    {"mirrored", kRecordMirrored},
    {"empty-block", kRecordEmptyBlock},
    {"hidden-block", kRecordHiddenBlock},
};

// Splits a line at blanks; a token may be quoted. false on an unclosed quote.
bool Tokenize(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // '#' starts a comment only as the first thing on a line. Later on it is an ordinary
        // character, so "tile # Wall" can name '#' as a map character.
        if (i >= line.size() || (out.empty() && line[i] == '#'))
            break;
        if (line[i] == '"') {
            // There is no escape character: the token ends at the next quote, and "" gives an
            // empty token.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // A quote inside a bare token has no special meaning; only a leading one opens a
            // quoted token.
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// Turns the text into a LevelFileData in one pass, keeping the tile table, the grid size and the
// map position between lines. ok_ goes false at the first error and is never set back, so an
// instance that has failed compiles nothing more.
class Compiler {
public:
    explicit Compiler(const char* file) : file_(file) {}

    bool Compile(const std::string& text, LevelFileData& out) {
        std::size_t pos = 0;
        // The <= lets the last line through when it has no newline. Text that ends in a newline
        // yields one more, empty line, which adds nothing.
        while (pos <= text.size() && ok_) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            ++line_;
            const std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            // Map rows skip Tokenize because every blank in them counts as a column, and '#' or
            // '"' may be a tile character.
            if (inMap_) {
                MapRow(line, out);
                continue;
            }
            std::vector<std::string> t;
            if (!Tokenize(line, t))
                return Fail("unclosed quote");
            if (!t.empty())
                Statement(t, out);
        }
        if (ok_ && inMap_)
            return Fail("'map' without 'end'");
        return ok_;
    }

private:
    // Prints only the first error, since the helpers go on with substitute values after a failure
    // and could trigger more. The constant false lets bool functions write "return Fail(...)".
    bool Fail(const std::string& message) {
        if (ok_)
            std::fprintf(stderr, "kr2data level-compile: %s:%d: %s\n", file_, line_,
                         message.c_str());
        ok_ = false;
        return false;
    }

    // A number in [lo, hi] (decimal or 0x hexadecimal); 0 after a failure.
    long long Number(const std::string& token, long long lo, long long hi) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure. The empty token needs its own test: "sort=" passes one, and strtoll
        // then stops at the terminator just as it does after a good number.
        errno = 0;
        const long long v = std::strtoll(token.c_str(), &end, 0);
        if (token.empty() || *end != '\0' || errno != 0) {
            Fail("'" + token + "' is not a number");
            return 0;
        }
        if (v < lo || v > hi) {
            Fail("'" + token + "' is out of range " + std::to_string(lo) + ".." +
                 std::to_string(hi));
            return 0;
        }
        return v;
    }

    // N is deduced from the destination array, so the limit follows the field's size: at most N -
    // 1 characters, and the copy includes the terminator. A name that is too long leaves the field
    // untouched.
    template <std::size_t N>
    void Name(char (&out)[N], const std::string& token, const char* what) {
        if (token.size() > N - 1) {
            Fail(std::string(what) + " '" + token + "' is longer than " + std::to_string(N - 1) +
                 " characters");
            return;
        }
        std::memcpy(out, token.c_str(), token.size() + 1);
    }

    // lo and hi include the statement word itself, so Count(t, 7, 7) asks for six values.
    bool Count(const std::vector<std::string>& t, std::size_t lo, std::size_t hi) {
        if (t.size() < lo || t.size() > hi)
            return Fail("'" + t[0] + "' takes " + std::to_string(lo - 1) +
                        (hi > lo ? " or more" : "") + " values");
        return true;
    }

    // Flag words and sort=N from t[first] on.
    void ElementOptions(const std::vector<std::string>& t, std::size_t first, LevelFileElement& e) {
        // Flag words and flags= add bits to what is already set, so they can be combined; a
        // repeated sort= replaces the earlier one.
        for (std::size_t i = first; i < t.size(); ++i) {
            const std::string& w = t[i];
            // rfind with position 0 can only match at the start, which makes it a prefix test.
            if (w.rfind("sort=", 0) == 0) {
                e.sortPriority = static_cast<std::uint16_t>(Number(w.substr(5), 0, 65535));
                continue;
            }
            if (w.rfind("flags=", 0) == 0) {
                e.flags |= static_cast<std::uint32_t>(Number(w.substr(6), 0, kRecordFlagsRead));
                continue;
            }
            bool known = false;
            for (const FlagWord& f : kFlagWords) {
                if (w == f.word) {
                    e.flags |= f.bit;
                    known = true;
                }
            }
            if (!known)
                Fail("unknown element flag '" + w + "'");
        }
    }

    // Carries out one tokenized statement; t must not be empty. A bad number or name does not stop
    // a record from being appended with a 0 or an unset name, but ok_ is false by then, so Compile
    // fails and LevelCompile writes no file.
    void Statement(const std::vector<std::string>& t, LevelFileData& out) {
        const std::string& s = t[0];
        // -kI32 - 1 is -2147483648, so the ranges below cover the whole of a 32-bit signed
        // integer.
        constexpr long long kI32 = 2147483647LL;
        if (s == "ambient") {
            // Two tokens mean one packed value, four mean separate channels: "ambient 64 32 16" is
            // the same as "ambient 0x402010".
            if (t.size() == 2) {
                out.ambient = static_cast<std::uint32_t>(Number(t[1], 0, 0xFFFFFF));
            } else if (Count(t, 4, 4)) {
                out.ambient = static_cast<std::uint32_t>(
                    Number(t[1], 0, 255) << 16 | Number(t[2], 0, 255) << 8 | Number(t[3], 0, 255));
            }
        } else if (s == "light-mode") {
            if (Count(t, 2, 2))
                out.lightMode = static_cast<std::uint32_t>(Number(t[1], 0, 0xFFFFFFFFLL));
        } else if (s == "background") {
            if (Count(t, 2, 2))
                Name(out.background, t[1], "background");
        } else if (s == "exit") {
            if (Count(t, 2, 2))
                out.exitLevel = static_cast<std::uint16_t>(Number(t[1], 0, 65535));
        } else if (s == "light") {
            if (!Count(t, 7, 7))
                return;
            LevelFileLight l;
            l.colour = static_cast<std::uint32_t>(Number(t[1], 0, 0xFFFFFFFFLL));
            l.x = static_cast<std::int32_t>(Number(t[2], -kI32 - 1, kI32));
            l.y = static_cast<std::int32_t>(Number(t[3], -kI32 - 1, kI32));
            l.radius = static_cast<std::int32_t>(Number(t[4], -kI32 - 1, kI32));
            l.type = static_cast<std::int32_t>(Number(t[5], -kI32 - 1, kI32));
            l.parameter = static_cast<std::int32_t>(Number(t[6], -kI32 - 1, kI32));
            out.lights.push_back(l);
        } else if (s == "element") {
            if (!Count(t, 4, 99))
                return;
            LevelFileElement e;
            Name(e.name, t[1], "element name");
            e.x = static_cast<std::int32_t>(Number(t[2], -kI32 - 1, kI32));
            e.y = static_cast<std::int32_t>(Number(t[3], -kI32 - 1, kI32));
            ElementOptions(t, 4, e);
            out.elements.push_back(e);
        } else if (s == "creature") {
            if (!Count(t, 6, 7))
                return;
            LevelFileCreature c;
            c.type = static_cast<std::uint8_t>(Number(t[1], 0, 255));
            c.direction = static_cast<std::uint8_t>(Number(t[2], 0, 255));
            c.x = static_cast<std::int16_t>(Number(t[3], -32768, 32767));
            c.y = static_cast<std::int16_t>(Number(t[4], -32768, 32767));
            c.hitPoints = static_cast<std::uint16_t>(Number(t[5], 0, 65535));
            // "boss" is the word for a flags value of exactly 1; DumpText makes the same choice on
            // the way back.
            if (t.size() == 7) {
                if (t[6] == "boss")
                    c.flags = 1;
                else if (t[6].rfind("flags=", 0) == 0)
                    c.flags = static_cast<std::uint8_t>(Number(t[6].substr(6), 0, 255));
                else
                    Fail("unknown creature option '" + t[6] + "'");
            }
            out.creatures.push_back(c);
        } else if (s == "item") {
            if (!Count(t, 5, 5))
                return;
            LevelFileItem it;
            Name(it.name, t[1], "item name");
            it.x = static_cast<std::int16_t>(Number(t[2], -32768, 32767));
            it.y = static_cast<std::int16_t>(Number(t[3], -32768, 32767));
            it.value = static_cast<std::int16_t>(Number(t[4], -32768, 32767));
            out.items.push_back(it);
        } else if (s == "sound") {
            if (!Count(t, 7, 7))
                return;
            LevelFileSound so;
            Name(so.name, t[1], "sample name");
            so.x = static_cast<std::int16_t>(Number(t[2], -32768, 32767));
            so.y = static_cast<std::int16_t>(Number(t[3], -32768, 32767));
            so.volume = static_cast<std::uint16_t>(Number(t[4], 0, 65535));
            so.periodMin = static_cast<std::int32_t>(Number(t[5], -kI32 - 1, kI32));
            so.periodMax = static_cast<std::int32_t>(Number(t[6], -kI32 - 1, kI32));
            out.sounds.push_back(so);
        } else if (s == "silence") {
            // Packs X into the high and Y into the low 16 bits, the form silence-key takes
            // directly: "silence 300 200" stores 0x012C00C8.
            if (Count(t, 3, 3))
                out.silencedKeys.push_back(static_cast<std::uint32_t>(Number(t[1], 0, 65535) << 16 |
                                                                      Number(t[2], 0, 65535)));
        } else if (s == "silence-key") {
            if (Count(t, 2, 2))
                out.silencedKeys.push_back(
                    static_cast<std::uint32_t>(Number(t[1], 0, 0xFFFFFFFFLL)));
        } else if (s == "grid") {
            // MapRow reads grid_ as it places each element, so a new grid value applies to the
            // maps that follow and leaves earlier ones alone.
            if (Count(t, 2, 2))
                grid_ = static_cast<int>(Number(t[1], 1, 4096));
        } else if (s == "tile") {
            if (!Count(t, 3, 99))
                return;
            // '.' is refused because MapRow skips it as an empty cell, so such a tile could never
            // be placed.
            if (t[1].size() != 1 || t[1][0] == '.')
                return void(Fail("a tile is named by one character other than '.'"));
            LevelFileElement e;
            Name(e.name, t[2], "element name");
            ElementOptions(t, 3, e);
            // The entry is a template whose position MapRow fills in. Defining a character again
            // replaces it for later maps; elements already placed are copies and keep the old
            // settings.
            tiles_[t[1][0]] = e;
        } else if (s == "map") {
            // From the next line on, Compile sends lines to MapRow until "end". The row count
            // restarts, so a second map begins at the top left again and adds its elements to
            // those of the first.
            if (Count(t, 1, 1)) {
                inMap_ = true;
                mapRow_ = 0;
            }
        } else {
            Fail("unknown statement '" + s + "'");
        }
    }

    void MapRow(std::string line, LevelFileData& out) {
        // Files with CRLF line ends leave a '\r' here; without this step "end\r" would not close
        // the map. Elsewhere Tokenize treats '\r' as a blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The match is exact, so "end" with blanks around it is read as a map row.
        if (line == "end") {
            inMap_ = false;
            return;
        }
        for (std::size_t c = 0; c < line.size() && ok_; ++c) {
            const char ch = line[c];
            if (ch == ' ' || ch == '.')
                continue;
            const auto tile = tiles_.find(ch);
            if (tile == tiles_.end()) {
                Fail(std::string("map character '") + ch + "' has no tile");
                return;
            }
            // Copies the name, flags and sort priority, then sets the position: with a grid of 32,
            // the character at column 3 of row 2 (both from 0) lands at x = 96, y = 64.
            LevelFileElement e = tile->second;
            e.x = static_cast<std::int32_t>(c) * grid_;
            e.y = mapRow_ * grid_;
            out.elements.push_back(e);
        }
        // Empty rows count too, so a blank line in the map moves what follows down by one cell.
        ++mapRow_;
    }

    const char* file_;
    int line_ = 0;
    bool ok_ = true;
    bool inMap_ = false;
    int mapRow_ = 0;
    int grid_ = 32;
    std::map<char, LevelFileElement> tiles_;
};

// A name as a token the compiler reads back.
std::string Quoted(const char* name) {
    // Quotes are needed where Tokenize would lose or misread the name: an empty one would vanish,
    // a blank would split it, and a leading quote would open a quoted token. A leading '#' is
    // fine, since a name never comes first on its line.
    const std::string s = name;
    if (s.empty() || s.find_first_of(" \t\r") != std::string::npos || s[0] == '"')
        return "\"" + s + "\"";
    return s;
}

// Writes the single values first, then each list in its stored order, so that compiling the text
// appends the records in that order again. Maps are not rebuilt: each element gets its own line
// with its full position.
std::string DumpText(const LevelFileData& d) {
    std::string out;
    char line[256];
    // Formats into the shared 256-byte buffer, where snprintf cuts off longer output; a statement
    // that may outgrow it must be appended to out directly, as the elements are.
    // Quoted(...).c_str() may be passed because the temporary string lives until the call ends.
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        out += line;
    };
    add("ambient 0x%06" PRIX32 "\n", d.ambient);
    add("light-mode %" PRIu32 "\n", d.lightMode);
    if (d.background[0])
        add("background %s\n", Quoted(d.background).c_str());
    add("exit %u\n", static_cast<unsigned>(d.exitLevel));
    for (const LevelFileLight& l : d.lights)
        add("light 0x%06" PRIX32 " %d %d %d %d %d\n", l.colour, l.x, l.y, l.radius, l.type,
            l.parameter);
    for (const LevelFileElement& e : d.elements) {
        out += "element " + Quoted(e.name) + " " + std::to_string(e.x) + " " + std::to_string(e.y);
        for (const FlagWord& f : kFlagWords) {
            if (e.flags & f.bit)
                out += std::string(" ") + f.word;
        }
        if (e.sortPriority)
            out += " sort=" + std::to_string(e.sortPriority);
        out += "\n";
    }
    for (const LevelFileCreature& c : d.creatures) {
        // No newline yet, because the flags option may still follow on the same line.
        add("creature %u %u %d %d %u", static_cast<unsigned>(c.type),
            static_cast<unsigned>(c.direction), c.x, c.y, static_cast<unsigned>(c.hitPoints));
        if (c.flags == 1)
            out += " boss";
        else if (c.flags)
            out += " flags=" + std::to_string(c.flags);
        out += "\n";
    }
    for (const LevelFileItem& it : d.items)
        add("item %s %d %d %d\n", Quoted(it.name).c_str(), it.x, it.y, it.value);
    for (const LevelFileSound& s : d.sounds)
        add("sound %s %d %d %u %d %d\n", Quoted(s.name).c_str(), s.x, s.y,
            static_cast<unsigned>(s.volume), s.periodMin, s.periodMax);
    // "silence X Y" also comes back in this form, as the data holds only the packed key.
    for (std::uint32_t k : d.silencedKeys) add("silence-key 0x%08" PRIX32 "\n", k);
    return out;
}

// Writes the output only after the whole text has compiled, so an error in the text leaves an
// existing level file as it was. Compile has already printed its own message by the time it
// returns false.
int LevelCompile(std::span<char* const> args) {
    const auto text = platform::ReadWholeFile(args[0]);
    if (!text) {
        std::fprintf(stderr, "kr2data level-compile: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    LevelFileData data;
    Compiler compiler(args[0]);
    if (!compiler.Compile(std::string(text->begin(), text->end()), data))
        return kFailed;
    if (!platform::WriteFileAtomic(args[1], WriteLevelFile(data))) {
        std::fprintf(stderr, "kr2data level-compile: cannot write '%s'\n", args[1]);
        return kFailed;
    }
    return kOk;
}

int LevelDump(std::span<char* const> args) {
    const auto bytes = platform::ReadWholeFile(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "kr2data level-dump: cannot read '%s'\n", args[0]);
        return kFailed;
    }
    LevelFileData data;
    std::string error;
    // Parsing finishes before anything is printed, so a damaged file leaves standard output empty.
    if (ParseLevelFile(*bytes, data, &error) != LevelFileStatus::Ok) {
        std::fprintf(stderr, "kr2data level-dump: '%s': %s\n", args[0], error.c_str());
        return kFailed;
    }
    // fputs rather than printf, since a name in the level may contain '%'.
    std::fputs(DumpText(data).c_str(), stdout);
    return kOk;
}

// The 2 makes main insist on exactly two arguments, which is why LevelCompile can use args[1]
// without a check.
const Registration compileCommand({"level-compile", "TEXT LEVEL",
                                   "compile a text level (statements and a tile map) into "
                                   "the binary level file LEVEL",
                                   2, LevelCompile});
const Registration dumpCommand({"level-dump", "LEVEL",
                                "print a binary level file as text that level-compile "
                                "turns back into the same bytes",
                                1, LevelDump});

}  // namespace
}  // namespace kr2data
