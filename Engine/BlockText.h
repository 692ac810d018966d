#pragma once
// Stateless scanning of block text: records start at '*' followed by a keyword (letters,
// digits, '_'; blanks after the '*' are skipped), the value is the rest of the line after
// blanks and tabs up to a line feed, carriage return, tab or the end, and a record may own
// a block in braces holding more records. Texts are zero-terminated (LoadDataFile).
//
// The usual walk: FindKey finds a top-level record, ReadLineValue reads its value,
// FindBlock gives its block's end, which bounds NextKey over the children and is where the
// search for the next record continues.
#include <cstddef>
#include <span>

namespace blocktext {

// Longest keyword kept; longer ones are cut (the position returned still lies behind the
// whole keyword).
constexpr std::size_t kMaxKeyword = 63;

// Skips leading blanks, copies letters, digits and '_' into out (cut to out.size() - 1,
// always terminated). Returns out.data().
char* ReadIdentifier(const char* text, std::span<char> out);

// The position just behind the '}' matching the first '{' at or after text, the position of
// the terminating zero when the text ends first, or none when there is no '{'.
const char* FindBlock(const char* text);

// Copies the value at text into out up to a line feed, carriage return, tab or the end
// (cut to out.size() - 1, always terminated); skips blanks and tabs first when skipLeading
// is non-zero. Returns the length of out.
int ReadLineValue(const char* text, std::span<char> out, int skipLeading);

// The next record at or after position: its keyword goes into key, and the result is the
// position behind the keyword (the start of the value). None when there is no further '*',
// or, with a bound, when the result would lie beyond it.
const char* NextKey(const char* position, const char* bound, std::span<char> key);

// The first record named name (ignoring ASCII case) at or after text, as the position
// behind its keyword; none for a none text, when nothing matches, or at the first '*'
// beyond the bound.
const char* FindKey(const char* name, const char* text, const char* bound);

}  // namespace blocktext
