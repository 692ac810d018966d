#pragma once
// The localized text table: UTF-16 entries ":>Key = value" read from one file (the game
// loads "Texts\eng\str_eng.txt"), looked up by key without regard to ASCII case. A missing
// key gives "###", which the screens draw like any other text.
//
// Also the UTF-16 helpers the text code shares: widening byte text and a small bounded
// formatter (the C library's wide printf works on 32-bit wchar_t here).
#include <cstdarg>
#include <memory>
#include <span>
#include <string>

class TextTable {
public:
    static constexpr int kKeyChars = 32;  // at most 31 used, zero-terminated
    static constexpr int kDefaultCapacity = 1024;
    static constexpr int kLoadCapacity = 256;  // reserved by Load when there is no array

    struct Entry {
        char16_t key[kKeyChars] = {};
        std::u16string value;
        bool hasValue = false;
    };

    // Room for kDefaultCapacity zeroed entries; loading never grows it.
    TextTable();
    virtual ~TextTable() = default;
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Parses a UTF-16LE file (a game path, via LoadDataFile). 0 when the file is missing,
    // otherwise 1. Values of an earlier load are dropped; the capacity stays.
    int Load(const char* path);
    // Parses UTF-16LE bytes as Load does with a file's contents.
    void Parse(std::span<const unsigned char> bytes);

    // The value of the first entry matching key ignoring ASCII case; "###" when none
    // matches; none when the table has no entry array.
    const char16_t* Get(const char16_t* key) const;
    // Entry index, -1 when absent or when there is no entry array.
    int FindIndex(const char16_t* key) const;
    // Frees every value and the entry array; count and capacity 0.
    void Clear();
    // Clears, then allocates that many zeroed entries.
    void Reserve(int capacity);

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const Entry* EntryAt(int index) const;

private:
    int count_ = 0;
    int capacity_ = 0;
    std::unique_ptr<Entry[]> entries_;
};

// The program's one text table.
extern TextTable GameTexts;

// Copies each byte of text as one UTF-16 unit (bytes read unsigned: 0xE9 gives U+00E9),
// cut to out.size() - 1 units, always terminated. Returns a pointer to the terminating
// zero (none when out is empty).
char16_t* WidenString(const char* text, std::span<char16_t> out);

// Length of a zero-terminated UTF-16 text.
std::size_t StrLenW(const char16_t* text);

// Formats into out (cut to out.size() - 1 units, always terminated) and returns the number
// of units written. Conversions: %s a UTF-16 text (const char16_t*), %S a byte text
// (const char*, widened as WidenString does), %d, %u, %x, %c (a UTF-16 unit passed as
// int) and %%; each may carry the flags '-' and '0' and a width ("%02d", "%-8s"). A none
// text prints as "(null)"; an unknown conversion is copied as it stands.
int FormatW(std::span<char16_t> out, const char16_t* format, ...);
int VFormatW(std::span<char16_t> out, const char16_t* format, va_list args);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD), for tools and logs.
std::string Utf16ToUtf8(const char16_t* text);
