/*
 * Loads the level elements' definitions and pictures and blends those pictures into a 16-bit
 * buffer. LoadGroups reads the episode's group list and passes one file per group to
 * LoadElementFile, whose GROUP records fill ElementGroups and whose ELEMENT records become entries
 * of Elements once their picture has loaded. A group has to be read before the elements that name
 * it, because its values and picture folder are looked up at that moment. For drawing,
 * SetDrawClipRect sets the shared rectangle that DrawElement cuts against, and DrawElementByIndex
 * reaches a picture through its index in Elements.
 */
#include "game/Elements.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Log.h"
#include "game/BoundedText.h"
#include "game/DefinitionText.h"
#include "game/EpisodeData.h"
#include "game/Level.h"

// Entry 0 of both tables is never filled, which lets the Find functions return 0 for "none".
std::array<ElementGroup, kMaxElementGroups> ElementGroups;
std::array<Element, kMaxElements> Elements;
ClipRect DrawClipRect;

namespace {

int ReadInt(const char* valueAt) {
    char value[64];
    blocktext::ReadLineValue(valueAt, value, 1);
    return deftext::ParseInt(value);
}

// The alpha picture's pixel at (x, y) as 0x00RRGGBB, whatever its depth.
std::uint32_t AlphaSourcePixel(const Bitmap& alpha, int x, int y) {
    // Without pixels, or at a depth not handled here, the result is white, which the caller turns
    // into alpha 255, fully opaque.
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(y) * alpha.width + x;
    if (!alpha.pixels)
        return 0xFFFFFF;
    if (alpha.bits == 32)
        return reinterpret_cast<const std::uint32_t*>(alpha.pixels)[i];
    if (alpha.bits == 8)
        return alpha.palette[alpha.pixels[i]];
    if (alpha.bits == 16)
        return Color16To32[reinterpret_cast<const std::uint16_t*>(alpha.pixels)[i]];
    return 0xFFFFFF;
}

// A null block is allowed: the group is then stored with its name and default values.
void ReadGroup(const char* name, const char* block, const char* end) {
    ElementGroup group;
    CopyName(group.name, name);
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = block ? blocktext::NextKey(block, end, key) : nullptr; p;
         p = blocktext::NextKey(p, end, key)) {
        // Keys are compared without regard to case but otherwise need exactly the spelling used
        // here; unknown keys are passed over.
        if (strcasecmp(key, "SORT_PRIORITY") == 0)
            group.sortPriority = static_cast<std::uint16_t>(ReadInt(p));
        else if (strcasecmp(key, "OBTACLE") == 0)
            group.obstacle = ReadInt(p);
        else if (strcasecmp(key, "LADDER") == 0)
            group.ladder = ReadInt(p);
        else if (strcasecmp(key, "WATER") == 0)
            group.water = static_cast<std::uint16_t>(ReadInt(p));
        else if (strcasecmp(key, "GEM_INSIDE") == 0)
            group.gemInside = 1;
        else if (strcasecmp(key, "PATH") == 0) {
            char value[64];
            blocktext::ReadLineValue(p, value, 1);
            CopyName(group.path, value);
        }
    }
    // An empty name marks a free entry, so a group without a name would not hold its place. When
    // the table is full the group is dropped silently.
    for (int i = 1; i < kMaxElementGroups; ++i) {
        if (ElementGroups[i].name[0] == '\0') {
            ElementGroups[i] = group;
            return;
        }
    }
}

// The record is a temporary. It reaches Elements only through LoadElementImage, so an element
// whose picture cannot be loaded leaves no entry.
void ReadElement(const char* name, const char* block, const char* end) {
    ElementRecord record;
    CopyName(record.name, name);
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = block ? blocktext::NextKey(block, end, key) : nullptr; p;
         p = blocktext::NextKey(p, end, key)) {
        // The order of lines matters: with a group of WATER 1, an element's WATER 0 counts only
        // when it stands after this key. An unknown group changes nothing but the stored name.
        if (strcasecmp(key, "BELONGS_TO_GROUP") == 0) {
            char value[64];
            blocktext::ReadLineValue(p, value, 1);
            CopyName(record.groupName, value);
            // The group's values overwrite whatever the record gave before this line.
            if (const int g = FindGroup(record.groupName)) {
                const ElementGroup& group = ElementGroups[g];
                record.obstacle = group.obstacle;
                record.water = group.water;
                record.ladder = group.ladder;
                record.sortPriority = group.sortPriority;
                record.gemInside = group.gemInside;
            }
        } else if (strcasecmp(key, "OBTACLE") == 0) {
            record.obstacle = ReadInt(p);
        } else if (strcasecmp(key, "WATER") == 0) {
            record.water = ReadInt(p);
        } else if (strcasecmp(key, "HOSTILE") == 0) {
            record.hostile = ReadInt(p);
        } else if (strcasecmp(key, "GEM_INSIDE") == 0) {
            // The presence of the key sets the flag and its value is not read, so "GEM_INSIDE 0"
            // sets it too. TERRIFIC works the same way.
            record.gemInside = 1;
        } else if (strcasecmp(key, "TERRIFIC") == 0) {
            record.terrific = 1;
        }
    }
    LogPrint("Element %s ", record.name);
    if (LoadElementImage(record))
        LogPrint("loaded\n");
    else
        LogPrint("\n\n");
}

}  // namespace

int FindGroup(const char* name) {
    if (!name || !*name)
        return 0;
    for (int i = 1; i < kMaxElementGroups; ++i) {
        if (ElementGroups[i].name[0] && strcasecmp(ElementGroups[i].name, name) == 0)
            return i;
    }
    return 0;
}

// The lowest index wins when two loaded elements share a name. The index holds only until
// FreeElements empties the table.
int FindElement(const char* name) {
    if (!name || !*name)
        return 0;
    for (int i = 1; i < kMaxElements; ++i) {
        if (Elements[i].loaded && strcasecmp(Elements[i].name, name) == 0)
            return i;
    }
    return 0;
}

int LoadGroups() {
    FreeElements();
    char path[160];
    BoundedFormat(path, sizeof path, "%s\\groups.ini", EpisodeSettings.path);
    DataFilePtr text(LoadDataFile(path));
    if (!text) {
        LogPrint("Can't find Groups.ini file\n");
        return 0;
    }
    bool first = true;
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = blocktext::NextKey(text.get(), nullptr, key); p;
         p = blocktext::NextKey(p, nullptr, key)) {
        if (strcasecmp(key, "GROUP") != 0)
            continue;
        char name[64];
        blocktext::ReadLineValue(p, name, 1);
        char file[96];
        BoundedFormat(file, sizeof file, "Elements\\%s.ini", name);
        LogPrint("\n\nLoading group %s ...\n", name);
        // The result is ignored, so a group whose file is missing does not keep the following ones
        // from loading.
        LoadElementFile(file, first);
        // Later files must add to the tables; passing true again would wipe the groups read so
        // far.
        first = false;
    }
    return 1;
}

int LoadElementFile(const char* path, bool first) {
    if (first)
        FreeElements();
    DataFilePtr text(LoadDataFile(path));
    if (!text)
        return 0;
    char key[blocktext::kMaxKeyword + 1];
    // The loop header has no step, because where the walk resumes depends on whether the record
    // owns a block.
    for (const char* p = blocktext::NextKey(text.get(), nullptr, key); p;) {
        const bool isGroup = strcasecmp(key, "GROUP") == 0;
        const bool isElement = strcasecmp(key, "ELEMENT") == 0;
        // The block a record owns: its '{' comes before the next record's '*'.
        const char* open = nullptr;
        const char* end = nullptr;
        // A null end stands for "no block" in the rest of the loop body, both for the reader's
        // argument and for the resume position.
        if (!deftext::RecordBlock(p, &open, &end))
            end = nullptr;
        if (isGroup || isElement) {
            char name[64];
            blocktext::ReadLineValue(p, name, 1);
            // Starts behind the brace, so the readers see only the keys inside the block.
            const char* block = end ? open + 1 : nullptr;
            if (isGroup)
                ReadGroup(name, block, end);
            else
                ReadElement(name, block, end);
        }
        // Records inside a block belong to it; the walk goes on behind the block.
        p = blocktext::NextKey(end ? end : p, nullptr, key);
    }
    return 1;
}

int LoadElementImage(const ElementRecord& record) {
    char folder[64] = "Elements";
    // The group's PATH adds a subfolder; an element with no known group, or whose group has no
    // PATH, is looked for directly in "Elements".
    if (const int g = FindGroup(record.groupName); g && ElementGroups[g].path[0])
        BoundedFormat(folder, sizeof folder, "Elements\\%s", ElementGroups[g].path);
    Element* slot = nullptr;
    for (int i = 1; i < kMaxElements && !slot; ++i) {
        if (!Elements[i].loaded)
            slot = &Elements[i];
    }
    // Checked before any picture is read, so a full table costs no file access.
    if (!slot)
        return 0;

    char path[160];
    BoundedFormat(path, sizeof path, "%s\\%s.jpg", folder, record.name);
    Bitmap picture;
    if (!picture.Load(path))
        return 0;
    // The alpha picture has the element's name plus an "a": "tree.jpg" goes with "treea.jpg".
    BoundedFormat(path, sizeof path, "%s\\%sa.jpg", folder, record.name);
    Bitmap alpha;
    ReportMissingBitmaps = 0;
    // The alpha picture is optional. Its presence decides the stored depth, 32 bits with alpha or
    // 16 without, and DrawElement picks blending or plain copying by that depth.
    const bool hasAlpha = alpha.Load(path) != 0;

    slot->picture.Free();
    if (hasAlpha) {
        if (alpha.width != picture.width || alpha.height != picture.height)
            LogPrint("image and alpha-channel sizes don't match! ");
        slot->picture.Allocate(picture.width, picture.height, 32);
        slot->picture.Convert(picture);
        // Alpha is the grey level of the alpha picture's pixel at the same (x, y); pixels
        // beyond an alpha picture of another size stay opaque.
        auto* out = reinterpret_cast<std::uint32_t*>(slot->picture.pixels);
        // Testing out skips the whole loop when the picture has no pixel memory.
        for (int y = 0; out && y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                std::uint32_t a = 255;
                if (x < alpha.width && y < alpha.height) {
                    const std::uint32_t c = AlphaSourcePixel(alpha, x, y);
                    // The plain average of the three channels: (255, 128, 1) adds up to 384 and
                    // gives alpha 128.
                    a = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
                }
                std::uint32_t& p = out[static_cast<std::ptrdiff_t>(y) * picture.width + x];
                // Only the top byte is replaced; the colour from the converted picture stays.
                p = (p & 0x00FFFFFFu) | (a << 24);
            }
        }
    } else {
        slot->picture.Allocate(picture.width, picture.height, 16);
        slot->picture.Convert(picture);
    }
    CopyName(slot->name, record.name);
    CopyName(slot->groupName, record.groupName);
    slot->obstacle = record.obstacle;
    slot->ladder = record.ladder;
    slot->water = record.water;
    slot->sortPriority = record.sortPriority;
    slot->hostile = record.hostile;
    slot->gemInside = record.gemInside;
    slot->terrific = record.terrific;
    // From here on the slot counts as taken and FindElement can return it. The early returns above
    // leave it free for the next element.
    slot->loaded = 1;
    return 1;
}

// Clearing loaded is what frees a slot for LoadElementImage. The groups go as well, so elements
// loaded afterwards find no group until one is read again.
void FreeElements() {
    for (Element& e : Elements) {
        e.picture.Free();
        std::memset(e.name, 0, sizeof e.name);
        std::memset(e.groupName, 0, sizeof e.groupName);
        e.loaded = e.obstacle = e.ladder = e.water = e.sortPriority = 0;
        e.hostile = e.gemInside = e.terrific = 0;
    }
    ElementGroups.fill(ElementGroup{});
}

// The 64-bit parameters let callers pass sums beyond the range of int. Each edge is held to the
// level: a left of -50 becomes 0, and a rectangle entirely outside collapses to zero width or
// height, for which DrawElement draws nothing.
void SetDrawClipRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    auto cut = [](std::int64_t v, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit));
    };
    DrawClipRect = ClipRect{cut(left, kLevelWidth), cut(top, kLevelHeight), cut(right, kLevelWidth),
                            cut(bottom, kLevelHeight)};
}

namespace {

using Lanes16 = std::uint16_t __attribute__((vector_size(16)));
using Lanes32 = std::uint32_t __attribute__((vector_size(32)));
// The 32-byte vectors stay inside the always-inlined code below, so the calling convention
// for them never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

// s x a + t x (255 - a) over 255, rounded down, for channels of 0..255: what the blend
// below divides, without a division.
[[gnu::always_inline]] inline Lanes16 Over255(Lanes16 mix) {
    // For 509 the steps give 510, then 511 >> 8 = 1; for 510 they give 511, then 512 >> 8 = 2. The
    // largest input, 255 x 255 = 65025, reaches 65280 before the last shift, so nothing overflows
    // 16 bits.
    const Lanes16 m = mix + 1;
    return (m + (m >> 8)) >> 8;
}

// Whole groups of eight pixels of one row of a 32-bit picture blended over `out` (n
// pixels, source pixel `sx` first, walking left when mirrored), with the results of the
// colour-table blend in DrawElement; the channels are widened and packed by the shifts
// the tables hold for the format. Returns the pixels drawn; the caller draws the rest.
template <bool Format555>
[[gnu::target_clones("avx2", "default")]] int BlendAlphaRow(std::uint16_t* out,
                                                            const std::uint32_t* row, int sx, int n,
                                                            bool mirrored) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes32 s;
        if (mirrored) {
            // Mirrored, the eight pixels end at the current source column: with sx 15 and i 0,
            // columns 8..15 are loaded and then reversed, so column 15 is drawn first. memcpy is
            // used because neither the source nor the target has to be aligned for vectors.
            std::memcpy(&s, row + sx - i - 7, sizeof s);
            s = __builtin_shufflevector(s, s, 7, 6, 5, 4, 3, 2, 1, 0);
        } else {
            std::memcpy(&s, row + sx + i, sizeof s);
        }
        // Each channel is masked to 0..255 while in 32-bit lanes, so narrowing to 16 bits loses
        // nothing.
        const Lanes16 b = __builtin_convertvector(s & 0xFF, Lanes16);
        const Lanes16 g = __builtin_convertvector((s >> 8) & 0xFF, Lanes16);
        const Lanes16 r = __builtin_convertvector((s >> 16) & 0xFF, Lanes16);
        const Lanes16 a = __builtin_convertvector(s >> 24, Lanes16);
        const Lanes16 rest = 255 - a;
        Lanes16 p;
        std::memcpy(&p, out + i, sizeof p);
        Lanes16 tr, tg;
        // The target's channels are scaled up to eight bits with zeros in the low bits, so a full
        // five-bit 31 becomes 248. Changing this expansion would make these pixels differ from
        // those of the table loop in the same row.
        if constexpr (Format555) {
            tr = ((p >> 10) & 31) << 3;
            tg = ((p >> 5) & 31) << 3;
        } else {
            tr = (p >> 11) << 3;
            tg = ((p >> 5) & 63) << 2;
        }
        const Lanes16 tb = (p & 31) << 3;
        // The two weights add up to 255, which keeps the sum within 65025 and so within a lane.
        // Red 200 at alpha 128 over a target of 248 gives 57096, divided 223, and packed 223 >> 3
        // = 27.
        const Lanes16 nr = Over255(r * a + tr * rest);
        const Lanes16 ng = Over255(g * a + tg * rest);
        const Lanes16 nb = Over255(b * a + tb * rest);
        if constexpr (Format555) {
            p = ((nr >> 3) << 10) | ((ng >> 3) << 5) | (nb >> 3);
        } else {
            p = ((nr >> 3) << 11) | ((ng >> 2) << 5) | (nb >> 3);
        }
        std::memcpy(out + i, &p, sizeof p);
    }
    // A multiple of eight: for 21 pixels it returns 16 and five are left to the caller.
    return i;
}

}  // namespace

// pitch counts 16-bit pixels, not bytes, since it is added to a pixel pointer. (x, y) may lie
// outside the buffer; only the part inside DrawClipRect is touched, so that rectangle has to fit
// the buffer.
void DrawElement(const Bitmap& picture, int x, int y, std::uint16_t* buffer, int pitch, int flags) {
    if (!picture.pixels || !buffer || (picture.bits != 16 && picture.bits != 32))
        return;
    const ClipRect& clip = DrawClipRect;
    const int x0 = std::max(x, clip.left);
    // Added in 64 bits, so a position near the limit of int cannot wrap before it is cut. With x
    // -10, width 32 and a clip from 0, columns 0..21 are drawn.
    const int x1 = std::min<long long>(static_cast<long long>(x) + picture.width, clip.right);
    const int y0 = std::max(y, clip.top);
    const int y1 = std::min<long long>(static_cast<long long>(y) + picture.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool mirrored = (flags & kDrawMirrored) != 0;
    for (int ty = y0; ty < y1; ++ty) {
        std::uint16_t* out = buffer + static_cast<std::ptrdiff_t>(ty) * pitch;
        const int sy = ty - y;
        // 16-bit pictures carry no alpha: the visible part of the row is copied as it is, left to
        // right, whatever the flags say.
        if (picture.bits == 16) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(picture.pixels) +
                              static_cast<std::ptrdiff_t>(sy) * picture.width;
            std::memcpy(out + x0, row + (x0 - x), static_cast<std::size_t>(x1 - x0) * 2);
            continue;
        }
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.pixels) +
                          static_cast<std::ptrdiff_t>(sy) * picture.width;
        int tx = x0;
        if (x1 - x0 >= 8) {
            // The source column of the first visible pixel. With width 32 and ten columns cut off
            // at the left it is 10, or 32 - 1 - 10 = 21 when mirrored.
            const int sx0 = mirrored ? picture.width - 1 - (x0 - x) : x0 - x;
            // The format is chosen once per row, outside the pixel loop, and must agree with the
            // colour tables used for the remaining pixels.
            const int done = ColorTablesFormat555()
                                 ? BlendAlphaRow<true>(out + x0, row, sx0, x1 - x0, mirrored)
                                 : BlendAlphaRow<false>(out + x0, row, sx0, x1 - x0, mirrored);
            tx += done;
        }
        // Draws what the vector code left over, or the whole row when fewer than eight pixels are
        // visible.
        for (; tx < x1; ++tx) {
            const int sx = mirrored ? picture.width - 1 - (tx - x) : tx - x;
            const std::uint32_t s = row[sx];
            const std::uint32_t a = s >> 24;
            const std::uint32_t t = Color16To32[out[tx]];
            // Still multiplied by 255; the division comes at the table lookup. Alpha 0 gives back
            // the target's channel and alpha 255 the source's.
            auto mix = [&](int shift) {
                return ((s >> shift) & 0xFF) * a + ((t >> shift) & 0xFF) * (255 - a);
            };
            // Packed through the display's tables: on 5-6-5 this is red and blue
            // (mix / 2040) and green ((mix / 255) >> 2); on 5-5-5 green keeps five bits.
            out[tx] = static_cast<std::uint16_t>(
                RgbTo16Red[mix(16) / 255] | RgbTo16Green[mix(8) / 255] | RgbTo16Blue[mix(0) / 255]);
        }
    }
}

void DrawElementByIndex(int element, int x, int y, std::uint16_t* buffer, int pitch,
                        const ElementInstance* instance) {
    // Index 0, the "none" of FindElement, draws nothing, and neither does a slot that is not
    // loaded.
    if (element <= 0 || element >= kMaxElements || !Elements[element].loaded)
        return;
    // The instance is optional: without one the element is drawn unmirrored.
    const int flags = instance && (instance->flags & kInstanceMirrored) ? kDrawMirrored : 0;
    DrawElement(Elements[element].picture, x, y, buffer, pitch, flags);
}
