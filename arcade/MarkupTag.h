#pragma once
// The tag reader of the screen configuration files: flat text of tags in angle brackets
// with quoted attributes, read one tag at a time into a reused MarkupTag record. There is no
// tree: a section reader reads child tags until it meets its closing tag ("/WAVE",
// "/ALIEN", ...).
//
// Tag syntax as read (blank = space, LF, CR or TAB): text up to the next "<" is skipped;
// after "<" and any blanks the name runs to the next space or ">" (so a TAB, line break or
// "/" right after it belongs to the name); then attributes until ">" or "/": the key runs
// to the next space or "=", then blanks, an optional "=", blanks, an optional opening
// double quote, and the value runs to the next double quote (it may hold blanks, ">", "/"
// and line breaks). An optional "/" and an optional ">" end the tag.
//
// Names, keys and values are plain bytes compared case-sensitively, cut at 2199 characters.
// A position is the rest of the text to read, as a view; nothing is read outside it.
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int kMarkupTextSize = 2200;  // field size, terminating zero included

struct MarkupAttribute {
    char key[kMarkupTextSize];
    char value[kMarkupTextSize];
};

struct MarkupTag {
    // The tag name as written, "/" included for a closing tag. Empty before the first read
    // and once the text holds no further "<": a reader's loop ends at an empty name.
    char name[kMarkupTextSize] = {};
    // In the order written; duplicate keys are all kept.
    std::vector<MarkupAttribute> attributes;

    MarkupTag() = default;

    // Value of the first attribute whose key equals key exactly; null when there is none.
    // Valid until the next read into this record.
    const char* GetAttribute(std::string_view key) const;
    // The value's leading decimal integer as the C library's atoi reads it (blanks, sign,
    // digits; letters only give 0), saturated to the int32 range; 0 when absent.
    std::int32_t GetAttributeInt(std::string_view key) const;
    // The value's leading decimal number as atof reads it; 0.0 when absent.
    double GetAttributeFloat(std::string_view key) const;
};

// Reads the next tag at or after position into tag and returns the rest of the text behind
// it. After an opening tag (not a closing one, not ended by "/") the text up to the next "<"
// is passed over too. When no "<" is left the name is empty, there are no attributes and
// the result is the empty end of the text.
std::string_view ReadMarkupTag(std::string_view position, MarkupTag& tag);
