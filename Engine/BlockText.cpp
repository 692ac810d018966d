/*
 * Walks zero-terminated text with plain pointers and hands back positions inside it, so the
 * caller's text must outlive every result. NextKey and FindKey share ReadKeyword to step from an
 * asterisk to the value behind its keyword; FindBlock supplies the bound that keeps them inside
 * one record. Nothing is stored between calls, and a none text is answered with none, zero or an
 * empty string.
 */
#include "Engine/BlockText.h"

#include <cstring>

#include "platform/Paths.h"

namespace blocktext {
namespace {

bool IsKeywordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads the keyword after an asterisk into out; returns the position behind it.
const char* ReadKeyword(const char* asterisk, std::span<char> out) {
    const char* p = asterisk + 1;
    while (*p == ' ') ++p;
    std::size_t n = 0;
    // Runs to the end of the keyword even once out is full, so the tail of an overlong keyword is
    // not taken for its value.
    for (; IsKeywordChar(*p); ++p) {
        if (n + 1 < out.size())
            out[n++] = *p;
    }
    if (!out.empty())
        out[n] = '\0';
    return p;
}

}  // namespace

char* ReadIdentifier(const char* text, std::span<char> out) {
    if (out.empty())
        return out.data();
    out[0] = '\0';
    if (!text)
        return out.data();
    while (*text == ' ') ++text;
    std::size_t n = 0;
    for (; IsKeywordChar(*text) && n + 1 < out.size(); ++text) out[n++] = *text;
    out[n] = '\0';
    return out.data();
}

const char* FindBlock(const char* text) {
    if (!text)
        return nullptr;
    const char* p = std::strchr(text, '{');
    if (!p)
        return nullptr;
    // p starts on a '{', so depth is 1 before any '}' is met: in "{a{b}c}d" it goes 1, 2, 1, 0 and
    // the result points at d.
    int depth = 0;
    for (; *p; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            return p + 1;
        }
    }
    return p;
}

int ReadLineValue(const char* text, std::span<char> out, int skipLeading) {
    if (out.empty())
        return 0;
    out[0] = '\0';
    if (!text)
        return 0;
    if (skipLeading) {
        while (*text == ' ' || *text == '\t') ++text;
    }
    std::size_t n = 0;
    for (; *text && *text != '\n' && *text != '\r' && *text != '\t' && n + 1 < out.size(); ++text) {
        out[n++] = *text;
    }
    out[n] = '\0';
    return static_cast<int>(n);
}

const char* NextKey(const char* position, const char* bound, std::span<char> key) {
    if (!key.empty())
        key[0] = '\0';
    if (!position)
        return nullptr;
    const char* star = std::strchr(position, '*');
    if (!star)
        return nullptr;
    if (bound && star > bound)
        return nullptr;
    const char* behind = ReadKeyword(star, key);
    if (bound && behind > bound)
        return nullptr;
    return behind;
}

const char* FindKey(const char* name, const char* text, const char* bound) {
    if (!name || !text)
        return nullptr;
    char keyword[kMaxKeyword + 1];
    // Brace depth is not tracked, so records inside blocks are compared too; a bound limits the
    // search.
    for (const char* star = std::strchr(text, '*'); star; star = std::strchr(star + 1, '*')) {
        if (bound && star > bound)
            return nullptr;
        const char* behind = ReadKeyword(star, keyword);
        if (platform::EqualsNoCase(keyword, name))
            return behind;
    }
    return nullptr;
}

}  // namespace blocktext
