#pragma once
// Reader of INI text: "[Section]" lines and "key = value" lines. The whole file is held as
// LoadDataFile returns it (loose or from the archive); every lookup rescans the text from
// its start. The reader never writes.
//
// Matching rules: a section line opens a section when the section name occurs in it from
// its second character on (a prefix test: "[Sprite 10]" opens "Sprite 1"); the first
// such section is the only one searched, and the next line starting with '[' ends it. A
// key line matches when the text before '=' (trailing blanks cut) equals the key ignoring
// case and also contains the key with its exact case; an empty value counts as missing.
// Lines are cut at 255 characters and key parts at 63.
#include <string_view>

#include "Engine/DataFile.h"

class IniFile {
public:
    IniFile() = default;
    // Loads the file; a missing file leaves an empty reader whose lookups give defaults.
    // The int argument has no effect.
    explicit IniFile(const char* path, int unused = 0);
    ~IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Drops the current text and loads another file; 1 when found, 0 otherwise.
    int Open(const char* path, int unused = 0);
    // Drops the current text and reads a copy of this one instead (a file read elsewhere).
    void OpenText(std::string_view text);

    // The next line (without '\r' and '\n') in the line buffer, or none at the end. A text
    // ending with '\n' gives one last empty line; an empty text gives one empty line.
    char* ReadLine();

    // Makes name the current section; 1 when FindSection finds it, 0 otherwise.
    int SelectSection(const char* name);
    // 1 when some line contains name and also a '[' and a ']' anywhere.
    int FindSection(const char* name);
    // The value of key in section, pointing into the file text (it runs to the end of its
    // line); none when missing.
    const char* FindKey(const char* section, const char* key);

    // With a section it becomes the current one; none uses the current section. Copies the
    // value (trailing blanks cut) or the default (empty when none) into out, at most size - 1
    // characters, always terminated. Returns the length of out.
    int GetString(const char* section, const char* key, const char* def, char* out, int size);
    // The value's leading integer (atoi rules), or def when the key is missing.
    int GetInt(const char* section, const char* key, int def);

private:
    void SetSection(const char* name);

    char section_[64] = {};
    const char* cursor_ = nullptr;
    char line_[256] = {};
    DataFilePtr text_;
};
