#include "arcade/MarkupTag.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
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
    // Copies bytes into field up to (not including) the first byte for which stop is true,
    // or the end, keeping at most kMarkupTextSize - 1 of them; the rest is passed over.
    template <typename Stop>
    void CopyUntil(char (&field)[kMarkupTextSize], Stop stop) {
        std::size_t n = 0;
        while (!AtEnd() && !stop(text_[at_])) {
            if (n < kMarkupTextSize - 1) {
                field[n++] = text_[at_];
            }
            ++at_;
        }
        field[n] = '\0';
    }
    std::string_view Rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

const MarkupAttribute* Find(const std::vector<MarkupAttribute>& attributes, std::string_view key) {
    for (const MarkupAttribute& attribute : attributes) {
        if (std::string_view(attribute.key) == key) {
            return &attribute;
        }
    }
    return nullptr;
}

}  // namespace

std::string_view ReadMarkupTag(std::string_view position, MarkupTag& tag) {
    tag.attributes.clear();
    tag.name[0] = '\0';

    TagScanner scan(position);
    if (!scan.SkipToOpen()) {
        return scan.Rest();
    }
    scan.Step();  // the '<'

    scan.SkipBlanks();
    scan.CopyUntil(tag.name, [](char c) { return c == ' ' || c == '>'; });

    scan.SkipBlanks();
    bool endedBySlash = false;
    if (scan.Peek() != '/') {
        while (!scan.AtEnd() && scan.Peek() != '>') {
            MarkupAttribute& attribute = tag.attributes.emplace_back();
            scan.CopyUntil(attribute.key, [](char c) { return c == ' ' || c == '='; });
            scan.SkipBlanks();
            if (scan.Peek() == '=') {
                scan.Step();
            }
            scan.SkipBlanks();
            if (scan.Peek() == '"') {
                scan.Step();
            }
            scan.CopyUntil(attribute.value, [](char c) { return c == '"'; });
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
    if (tag.name[0] != '/' && !endedBySlash) {
        scan.SkipToOpen();
    }
    return scan.Rest();
}

const char* MarkupTag::GetAttribute(std::string_view key) const {
    const MarkupAttribute* attribute = Find(attributes, key);
    return attribute != nullptr ? attribute->value : nullptr;
}

std::int32_t MarkupTag::GetAttributeInt(std::string_view key) const {
    const char* text = GetAttribute(key);
    if (text == nullptr) {
        return 0;
    }
    // strtol's reading (leading white space, sign, digits) without atoi's undefined result
    // on overflow: out-of-range numbers stop at the int32 limits.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

double MarkupTag::GetAttributeFloat(std::string_view key) const {
    const char* text = GetAttribute(key);
    return text != nullptr ? std::strtod(text, nullptr) : 0.0;
}
