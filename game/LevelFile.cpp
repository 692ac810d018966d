/*
 * Converts between the raw bytes of a binary level and a LevelFileData, wholly in memory. Parsing
 * checks the signature, then the header, then that the counts fit the buffer, and only after that
 * walks the records with one advancing pointer. Writing emits the same layout in the same order
 * through a growing byte buffer. The two functions share no code for the layout, so a changed
 * offset, width or record order must be made in both.
 */
#include "game/LevelFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Little-endian reads from a buffer whose size the caller has checked.
std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::int32_t I32(const std::uint8_t* p) {
    // Reinterprets the same bits as two's complement: FE FF FF FF reads as 0xFFFFFFFE and becomes
    // -2.
    return static_cast<std::int32_t>(U32(p));
}
std::int16_t I16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(U16(p));
}

// A fixed name field, which need not hold a terminator, into a terminated copy.
template <std::size_t N>
void ReadName(char (&out)[N], const std::uint8_t* p, std::size_t field) {
    std::size_t n = 0;
    // Both limits matter: field stops the read at the end of the record's name, N - 1 keeps room
    // for the terminator. A full 32-byte field read into a 32-character array keeps 31 characters.
    while (n < field && n < N - 1 && p[n] != 0) {
        out[n] = static_cast<char>(p[n]);
        ++n;
    }
    out[n] = '\0';
}

class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U8(std::uint8_t v) { bytes.push_back(v); }
    // Cuts the text to field - 1 characters and pads with zeros, so a written name is terminated
    // and takes exactly field bytes. "LVL" in a field of 4 gives the signature the parser
    // compares. field must be at least 1, since 0 - 1 would wrap.
    void Name(const char* text, std::size_t field) {
        const std::size_t n = strnlen(text, field - 1);
        bytes.insert(bytes.end(), text, text + n);
        bytes.insert(bytes.end(), field - n, 0);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// On failure out is left empty and error, if given, holds the reason; on success error is not
// touched. Bytes beyond what the counts need are ignored.
LevelFileStatus ParseLevelFile(std::span<const std::uint8_t> bytes, LevelFileData& out,
                               std::string* error) {
    out = LevelFileData{};
    auto fail = [&](LevelFileStatus status, const char* text) {
        out = LevelFileData{};
        if (error)
            *error = text;
        return status;
    };
    // The size test comes first so that the comparison never reads past a shorter buffer.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "LVL\0", 4) != 0)
        return fail(LevelFileStatus::BadMagic, "not a level file (no \"LVL\" signature)");
    if (bytes.size() < kLevelHeaderSize)
        return fail(LevelFileStatus::Truncated, "shorter than the 88-byte header");
    const std::uint8_t* h = bytes.data();
    const std::uint64_t lights = U32(h + 4), creatures = U32(h + 16), elements = U32(h + 20);
    const std::uint64_t items = U32(h + 56), sounds = U32(h + 60), keys = U32(h + 64);
    // 64-bit sums of 32-bit counts cannot overflow.
    const std::uint64_t need = kLevelHeaderSize + lights * kLevelLightSize +
                               elements * kLevelElementSize + creatures * kLevelCreatureSize +
                               items * kLevelItemSize + sounds * kLevelSoundSize +
                               keys * kLevelSilencedKeySize;
    // Everything below relies on this test: the reads have no bounds checks of their own, and the
    // resizes are limited by what the buffer really holds. With records as long as the writer
    // makes them, one light and two elements need 88 + 24 + 2 x 60 = 232 bytes.
    if (need > bytes.size()) {
        char text[160];
        std::snprintf(text, sizeof text, "its counts need %llu bytes but the file holds %zu",
                      static_cast<unsigned long long>(need), bytes.size());
        return fail(LevelFileStatus::Truncated, text);
    }

    out.ambient = U32(h + 8) & 0xFFFFFF;
    out.lightMode = U32(h + 12);
    ReadName(out.background, h + 24, 32);
    out.exitLevel = U16(h + 68);

    // Records follow in the order lights, elements, creatures, items, sounds, silenced keys. The
    // header counts creatures before elements, so its order can't be used here.
    const std::uint8_t* p = h + kLevelHeaderSize;
    out.lights.resize(lights);
    for (LevelFileLight& l : out.lights) {
        // The braces fill the members in declaration order, so reordering the struct would
        // silently mix up the values.
        l = {U32(p), I32(p + 4), I32(p + 8), I32(p + 12), I32(p + 16), I32(p + 20)};
        p += kLevelLightSize;
    }
    out.elements.resize(elements);
    for (LevelFileElement& e : out.elements) {
        ReadName(e.name, p, 32);
        e.x = I32(p + 32);
        e.y = I32(p + 36);
        // Flag bits outside the mask are dropped here and again when writing, so they don't
        // survive a round trip.
        e.flags = U32(p + 40) & kRecordFlagsRead;
        e.sortPriority = U16(p + 44);
        p += kLevelElementSize;
    }
    out.creatures.resize(creatures);
    for (LevelFileCreature& c : out.creatures) {
        c = {p[0], p[1], I16(p + 2), I16(p + 4), U16(p + 6), p[8]};
        p += kLevelCreatureSize;
    }
    out.items.resize(items);
    for (LevelFileItem& it : out.items) {
        // The name field is 20 bytes here, not 32 as for elements.
        ReadName(it.name, p, 20);
        it.x = I16(p + 20);
        it.y = I16(p + 22);
        it.value = I16(p + 24);
        p += kLevelItemSize;
    }
    out.sounds.resize(sounds);
    for (LevelFileSound& s : out.sounds) {
        ReadName(s.name, p, 64);
        s.x = I16(p + 64);
        s.y = I16(p + 66);
        s.volume = U16(p + 68);
        // Offset 70 is not a multiple of four; reading byte by byte makes the alignment
        // irrelevant.
        s.periodMin = I32(p + 70);
        s.periodMax = I32(p + 74);
        p += kLevelSoundSize;
    }
    out.silencedKeys.resize(keys);
    for (std::uint32_t& k : out.silencedKeys) {
        k = U32(p);
        p += kLevelSilencedKeySize;
    }
    return LevelFileStatus::Ok;
}

// Produces a layout ParseLevelFile accepts, though not always the bytes once parsed: unread bytes
// become zero and overlong names are cut.
std::vector<std::uint8_t> WriteLevelFile(const LevelFileData& data) {
    Writer w;
    w.Name("LVL", 4);
    w.U32(static_cast<std::uint32_t>(data.lights.size()));
    w.U32(data.ambient & 0xFFFFFF);
    w.U32(data.lightMode);
    w.U32(static_cast<std::uint32_t>(data.creatures.size()));
    w.U32(static_cast<std::uint32_t>(data.elements.size()));
    w.Name(data.background, 32);
    w.U32(static_cast<std::uint32_t>(data.items.size()));
    w.U32(static_cast<std::uint32_t>(data.sounds.size()));
    w.U32(static_cast<std::uint32_t>(data.silencedKeys.size()));
    w.U16(data.exitLevel);
    // The fields so far end at byte 70; 18 zeros fill the header to 88, where the first record
    // starts.
    w.Zeros(18);
    for (const LevelFileLight& l : data.lights) {
        w.U32(l.colour);
        for (std::int32_t v : {l.x, l.y, l.radius, l.type, l.parameter})
            w.U32(static_cast<std::uint32_t>(v));
    }
    for (const LevelFileElement& e : data.elements) {
        w.Name(e.name, 32);
        w.U32(static_cast<std::uint32_t>(e.x));
        w.U32(static_cast<std::uint32_t>(e.y));
        w.U32(e.flags & kRecordFlagsRead);
        w.U16(e.sortPriority);
        // Pads 46 bytes of fields to a 60-byte record; the parser skips these bytes by stepping a
        // whole record.
        w.Zeros(14);
    }
    for (const LevelFileCreature& c : data.creatures) {
        w.U8(c.type);
        w.U8(c.direction);
        w.U16(static_cast<std::uint16_t>(c.x));
        w.U16(static_cast<std::uint16_t>(c.y));
        w.U16(c.hitPoints);
        w.U8(c.flags);
        // The tenth byte of the record, which the parser doesn't read.
        w.U8(0);
    }
    for (const LevelFileItem& it : data.items) {
        w.Name(it.name, 20);
        w.U16(static_cast<std::uint16_t>(it.x));
        w.U16(static_cast<std::uint16_t>(it.y));
        w.U16(static_cast<std::uint16_t>(it.value));
    }
    for (const LevelFileSound& s : data.sounds) {
        w.Name(s.name, 64);
        w.U16(static_cast<std::uint16_t>(s.x));
        w.U16(static_cast<std::uint16_t>(s.y));
        w.U16(s.volume);
        w.U32(static_cast<std::uint32_t>(s.periodMin));
        w.U32(static_cast<std::uint32_t>(s.periodMax));
    }
    for (std::uint32_t k : data.silencedKeys) w.U32(k);
    return w.bytes;
}
