/*
 * Answers lookups by scanning the text line by line, without building a table. Open and OpenText
 * replace the text and put the cursor at its start, and ReadLine moves it on. FindSection and
 * FindKey share that cursor and the line buffer and rewind first, so a lookup between two ReadLine
 * calls loses the caller's place. GetString and GetInt rest on FindKey and fall back to the
 * remembered section when given none.
 */
#include "Engine/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Paths.h"

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxKeyPart = 63;

bool EndOfLine(char c) {
    return c == '\0' || c == '\n' || c == '\r';
}

}  // namespace

IniFile::IniFile(const char* path, int unused) {
    Open(path, unused);
}

int IniFile::Open(const char* path, int /*unused*/) {
    text_.reset();
    cursor_ = nullptr;
    if (path)
        text_.reset(LoadDataFile(path));
    cursor_ = text_.get();
    return text_ ? 1 : 0;
}

void IniFile::OpenText(std::string_view text) {
    // The same shape as a loaded file: the bytes and two zero bytes, freed as one.
    char* copy = static_cast<char*>(std::malloc(text.size() + 2));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        copy[text.size() + 1] = '\0';
    }
    // After a failed allocation this leaves no text, and lookups behave as for a missing file.
    text_.reset(copy);
    cursor_ = text_.get();
}

char* IniFile::ReadLine() {
    line_[0] = '\0';
    if (!cursor_)
        return nullptr;
    std::size_t n = 0;
    const char* p = cursor_;
    // A longer line is cut; the rest of the physical line is skipped, not read as a new line.
    for (; *p && *p != '\n'; ++p) {
        // 255 characters and the closing zero fill line_ exactly.
        if (*p != '\r' && n < kMaxLine)
            line_[n++] = *p;
    }
    line_[n] = '\0';
    // A line that ends at the zero byte is the last one; the null cursor makes the next call
    // return null.
    cursor_ = (*p == '\n') ? p + 1 : nullptr;
    return line_;
}

void IniFile::SetSection(const char* name) {
    std::snprintf(section_, sizeof section_, "%s", name ? name : "");
}

int IniFile::SelectSection(const char* name) {
    SetSection(name);
    return FindSection(name);
}

int IniFile::FindSection(const char* name) {
    if (!name || !text_)
        return 0;
    cursor_ = text_.get();
    while (const char* line = ReadLine()) {
        // This test is looser than FindKey's: "[Big Sprite]" is a hit for "Sprite" here, but does
        // not open that section there. After a hit the cursor stands on the following line, so
        // ReadLine can go on from it.
        if (std::strstr(line, name) && std::strchr(line, '[') && std::strchr(line, ']'))
            return 1;
    }
    return 0;
}

const char* IniFile::FindKey(const char* section, const char* key) {
    if (!section || !key || !text_)
        return nullptr;
    const std::size_t sectionLen = std::strlen(section);
    cursor_ = text_.get();
    bool inside = false;
    for (;;) {
        // Kept because ReadLine moves the cursor, and the returned value must point into text_,
        // not into the reused line buffer.
        const char* lineStart = cursor_;
        const char* line = ReadLine();
        if (!line)
            return nullptr;
        if (!inside) {
            // The empty-line test matters: line + 1 would otherwise lie past the terminator, among
            // leftovers of an earlier line.
            inside = line[0] != '\0' && std::strncmp(line + 1, section, sectionLen) == 0;
            continue;
        }
        if (line[0] == '[')
            return nullptr;
        const char* eq = std::strchr(line, '=');
        std::size_t keyPart = eq ? static_cast<std::size_t>(eq - line) : std::strlen(line);
        char keyBuf[kMaxKeyPart + 1];
        std::size_t k = std::min(keyPart, kMaxKeyPart);
        std::memcpy(keyBuf, line, k);
        while (k > 0 && keyBuf[k - 1] == ' ') --k;
        keyBuf[k] = '\0';
        if (!platform::EqualsNoCase(keyBuf, key))
            continue;
        // Demands the exact case: "speed=5" passes the test above for the key "Speed" but is
        // dropped here. A search is used because the text before '=' may still have trailing
        // blanks.
        if (std::string_view(line, keyPart).find(key) == std::string_view::npos)
            continue;
        // The first matching line decides. Without '=' or with an empty value the key is missing,
        // even if a later line repeats it.
        if (!eq)
            return nullptr;
        // The value lies inside the file text: the first '=' of the physical line is the same
        // one as in the line buffer, which only lost its '\r' characters.
        const char* value = std::strchr(lineStart, '=') + 1;
        while (*value == ' ') ++value;
        if (EndOfLine(*value))
            return nullptr;
        return value;
    }
}

int IniFile::GetString(const char* section, const char* key, const char* def, char* out, int size) {
    if (section)
        SetSection(section);
    const char* value = FindKey(section_, key);
    if (!out || size <= 0)
        return 0;
    std::size_t cap = static_cast<std::size_t>(size) - 1;
    std::size_t n = 0;
    if (value) {
        // The value is not terminated at its line's end, so the copy must stop there itself.
        // Blanks are cut after the size limit: "ab cd" with size 4 is copied as "ab " and ends up
        // as "ab", length 2.
        while (n < cap && !EndOfLine(value[n])) {
            out[n] = value[n];
            ++n;
        }
        while (n > 0 && out[n - 1] == ' ') --n;
    } else if (def) {
        while (n < cap && def[n]) {
            out[n] = def[n];
            ++n;
        }
    }
    out[n] = '\0';
    return static_cast<int>(n);
}

int IniFile::GetInt(const char* section, const char* key, int def) {
    if (section)
        SetSection(section);
    const char* value = FindKey(section_, key);
    if (!value)
        return def;
    // atoi's rules, with out-of-range numbers held at the int limits instead of undefined.
    errno = 0;
    // Text without a leading number gives 0, not def; "12abc" gives 12.
    long v = std::strtol(value, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
