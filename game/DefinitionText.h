#pragma once
// Small readers shared by the item and weapon definition files: record blocks, words of a
// value and bounded numbers, so that no value can overflow a field or a number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace deftext {

// When the record at pos owns a block (a '{' before the next '*'): the '{' in *open and the
// position behind the matching '}' (or the text's end) in *end.
bool RecordBlock(const char* pos, const char** open, const char** end);

// Splits value into at most words.size() words at any of the separator characters; each
// word is cut to 63 characters. Returns the number of words.
int SplitWords(const char* value, const char* separators, std::span<char[64]> words);

// A leading decimal integer (blanks, sign, digits, like atoi); 0 when there is none, held to
// the range of i32.
std::int32_t ParseInt(const char* text);
// A leading decimal number (like atof); 0 when there is none or it is not finite.
float ParseFloat(const char* text);

// Copies text into a fixed field, cut to its size - 1 and always terminated.
template <std::size_t N>
void CopyCut(char (&field)[N], const char* text) {
    std::size_t n = 0;
    while (n + 1 < N && text[n]) {
        field[n] = text[n];
        ++n;
    }
    std::memset(field + n, 0, N - n);
}

}  // namespace deftext
