#pragma once
// Fuzz inputs in Ogg form: every page's checksum is set before decoding, so mutated pages
// reach the Vorbis decoder instead of being dropped.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace fuzzsupport {

// Sets the checksum of every whole page found at an "OggS" capture pattern.
inline void SetPageChecksums(std::vector<unsigned char>& bytes) {
    std::size_t at = 0;
    while (at + 27 <= bytes.size()) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const std::size_t segments = bytes[at + 26];
        const std::size_t headerLen = 27 + segments;
        if (at + headerLen > bytes.size())
            break;
        std::size_t bodyLen = 0;
        for (std::size_t i = 0; i < segments; ++i) bodyLen += bytes[at + 27 + i];
        if (at + headerLen + bodyLen > bytes.size())
            break;
        ogg_page page{bytes.data() + at, static_cast<long>(headerLen),
                      bytes.data() + at + headerLen, static_cast<long>(bodyLen)};
        ogg_page_checksum_set(&page);
        at += headerLen + bodyLen;
    }
}

}  // namespace fuzzsupport
