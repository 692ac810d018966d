#include "arcade/MarkupTag.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The white space the C library's number readers skip in the "C" locale.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads through the text one byte at a time; past the end every byte reads as 0.
class TagScanner {
public:
    explicit TagScanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    void Step() {
        if (!AtEnd()) {
            ++at_;
        }
    }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text_[at_])) {
            ++at_;
        }
    }
    // Moves onto the next '<' (or the end); true when there is one.
    bool SkipToOpen() {
        while (!AtEnd() && text_[at_] != '<') {
            ++at_;
        }
        return !AtEnd();
    }
    // The bytes up to (not including) the first byte for which stop is true, or the end.
    template <typename Stop>
    std::string_view TakeUntil(Stop stop) {
        const std::size_t from = at_;
        while (!AtEnd() && !stop(text_[at_])) {
            ++at_;
        }
        return text_.substr(from, at_ - from);
    }
    std::string_view Rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

const MarkupAttribute* Find(const std::vector<MarkupAttribute>& attributes, std::string_view key) {
    for (const MarkupAttribute& attribute : attributes) {
        if (attribute.key == key) {
            return &attribute;
        }
    }
    return nullptr;
}

std::string_view SkipCSpace(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at])) {
        ++at;
    }
    return text.substr(at);
}

}  // namespace

std::string_view ReadMarkupTag(std::string_view position, MarkupTag& tag) {
    tag.attributes.clear();
    tag.name.clear();
    tag.atEnd = false;

    TagScanner scan(position);
    if (!scan.SkipToOpen()) {
        tag.atEnd = true;
        return scan.Rest();
    }
    scan.Step();  // the '<'

    scan.SkipBlanks();
    tag.name = scan.TakeUntil([](char c) { return c == ' ' || c == '>'; });

    scan.SkipBlanks();
    bool endedBySlash = false;
    if (scan.Peek() != '/') {
        while (!scan.AtEnd() && scan.Peek() != '>') {
            MarkupAttribute& attribute = tag.attributes.emplace_back();
            attribute.key = scan.TakeUntil([](char c) { return c == ' ' || c == '='; });
            scan.SkipBlanks();
            if (scan.Peek() == '=') {
                scan.Step();
            }
            scan.SkipBlanks();
            if (scan.Peek() == '"') {
                scan.Step();
            }
            attribute.value = scan.TakeUntil([](char c) { return c == '"'; });
            if (scan.Peek() == '"') {
                scan.Step();
            }
            scan.SkipBlanks();
            if (scan.Peek() == '/') {
                break;
            }
        }
    }
    if (scan.Peek() == '/') {
        endedBySlash = true;
        scan.Step();
        if (scan.Peek() == '>') {
            scan.Step();
        }
    }
    if ((tag.name.empty() || tag.name[0] != '/') && !endedBySlash) {
        scan.SkipToOpen();
    }
    return scan.Rest();
}

bool SectionGoesOn(const MarkupTag& tag, std::string_view closing) {
    return !tag.atEnd && tag.name != closing;
}

std::int32_t ParseLeadingInt(std::string_view text) {
    text = SkipCSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Digits are summed in 64 bits and stop growing past the int32 range, so any length of
    // digits saturates instead of overflowing.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

double ParseLeadingDouble(std::string_view text) {
    text = SkipCSpace(text);
    // from_chars takes a leading "-" but no "+"; one "+" is stepped over, as strtod does.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
            return 0.0;
        }
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // As strtod: too large is an infinity of its sign, too small is a zero. An exponent
        // decides by its sign; without one, the digits before the point do.
        const bool negative = text[0] == '-';
        const std::string_view number(text.data(), static_cast<std::size_t>(end - text.data()));
        const std::size_t e = number.find_first_of("eE");
        bool tiny = false;
        if (e != std::string_view::npos) {
            tiny = e + 1 < number.size() && number[e + 1] == '-';
        } else {
            const std::string_view whole = number.substr(0, number.find('.'));
            tiny = whole.find_first_of("123456789") == std::string_view::npos;
        }
        if (tiny) {
            return negative ? -0.0 : 0.0;
        }
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    return error == std::errc{} ? value : 0.0;
}

const char* MarkupTag::GetAttribute(std::string_view key) const {
    const MarkupAttribute* attribute = Find(attributes, key);
    return attribute != nullptr ? attribute->value.c_str() : nullptr;
}

std::int32_t MarkupTag::GetAttributeInt(std::string_view key) const {
    const MarkupAttribute* attribute = Find(attributes, key);
    return attribute != nullptr ? ParseLeadingInt(attribute->value) : 0;
}

double MarkupTag::GetAttributeFloat(std::string_view key) const {
    const MarkupAttribute* attribute = Find(attributes, key);
    return attribute != nullptr ? ParseLeadingDouble(attribute->value) : 0.0;
}
