#pragma once
// The tag reader of the screen configuration files: flat text of tags in angle brackets
// with quoted attributes, read one tag at a time into a reused MarkupTag record. There is no
// tree: a section reader reads child tags until it meets its closing tag ("/WAVE",
// "/ALIEN", ...) or the end of the text (SectionGoesOn).
//
// Tag syntax as read (blank = space, LF, CR or TAB): text up to the next "<" is skipped;
// after "<" and any blanks the name runs to the next space or ">" (so a TAB, line break or
// "/" right after it belongs to the name); then attributes until ">" or "/": the key runs
// to the next space or "=", then blanks, an optional "=", blanks, an optional opening
// double quote, and the value runs to the next double quote (it may hold blanks, ">", "/"
// and line breaks). An optional "/" and an optional ">" end the tag.
//
// Names, keys and values are plain bytes compared case-sensitively and kept whole. A
// position is the rest of the text to read, as a view; nothing is read outside it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MarkupAttribute {
    std::string key;
    std::string value;
};

struct MarkupTag {
    // The tag name as written, "/" included for a closing tag. Empty before the first read,
    // for a tag written without a name ("<>"), and once the text is used up.
    std::string name;
    // In the order written; duplicate keys are all kept.
    std::vector<MarkupAttribute> attributes;
    // Set by a read that found no further "<": the text is used up. Readers stop there.
    bool atEnd = false;

    MarkupTag() = default;

    // Value of the first attribute whose key equals key exactly; null when there is none.
    // Valid until the next read into this record: a caller that keeps it copies it.
    const char* GetAttribute(std::string_view key) const;
    // The value's leading decimal integer as the C library's atoi reads it (blanks, sign,
    // digits; letters only give 0), saturated to the int32 range; 0 when absent. The
    // reading does not depend on the process locale.
    std::int32_t GetAttributeInt(std::string_view key) const;
    // The value's leading decimal number as atof reads it in the "C" locale ("0.5" is one
    // half whatever the process locale); 0.0 when absent or not a number.
    double GetAttributeFloat(std::string_view key) const;
};

// Reads the next tag at or after position into tag and returns the rest of the text behind
// it. After an opening tag (not a closing one, not ended by "/") the text up to the next "<"
// is passed over too. When no "<" is left the name is empty, there are no attributes,
// atEnd is set and the result is the empty end of the text.
std::string_view ReadMarkupTag(std::string_view position, MarkupTag& tag);

// The loop condition of a section reader: true while the text is not used up and the tag
// just read is not the section's closing tag (as "/MODELS"). A nameless tag ("<>") in the
// middle of the text is passed over like any tag the reader does not know.
bool SectionGoesOn(const MarkupTag& tag, std::string_view closing);

// The leading decimal integer of text as atoi reads it (blanks, sign, digits), saturated to
// the int32 range; 0 when there is none. Locale-independent.
std::int32_t ParseLeadingInt(std::string_view text);
// The leading decimal number of text as atof reads it in the "C" locale; 0.0 when none.
double ParseLeadingDouble(std::string_view text);
