// The tag reader of the screen configuration files: the input is the text, read tag by tag
// as the loader reads it, with the lookups the section readers make on every tag. The text
// sits in a buffer of exactly its size, so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/MarkupTag.h"
#include "arcade/Maths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> text(data, data + size);
    const std::string_view all(text.data(), text.size());
    std::string_view position = all;
    MarkupTag tag;
    // Every read consumes at least the "<" of its tag, so the loop ends within size + 1 reads.
    for (std::size_t reads = 0; reads <= size + 1; ++reads) {
        const std::size_t before = position.size();
        position = ReadMarkupTag(position, tag);
        if (position.size() > before ||
            position.data() + position.size() != all.data() + all.size())
            __builtin_trap();  // not the rest of the same text
        for (const MarkupAttribute& a : tag.attributes) {
            if (tag.GetAttribute(a.key) == nullptr)
                __builtin_trap();
            (void)tag.GetAttributeInt(a.key);
            (void)tag.GetAttributeFloat(a.key);
            float r, g, b;
            ParseHexColour(a.value.c_str(), r, g, b);
        }
        (void)tag.GetAttributeInt("X");
        if (tag.atEnd)
            return 0;
        if (position.size() == before)
            __builtin_trap();  // no progress
    }
    __builtin_trap();  // more reads than the text has bytes
}
