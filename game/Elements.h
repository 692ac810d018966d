#pragma once
// Element groups and elements: the named pictures levels are built from, read from the
// episode's "groups.ini" and the element files it names, and drawn into the 16-bit level
// picture. Tables are 1-based; index 0 means none. Names are compared without regard to
// case. Window thread only.
#include <array>
#include <cstdint>

#include "Engine/Bitmap.h"

inline constexpr int kMaxElementGroups = 64;
inline constexpr int kMaxElements = 512;

struct ElementGroup {
    char name[32] = {};
    char path[32] = {};  // sub-folder of "Elements" holding the pictures; empty: "Elements"
    std::uint16_t sortPriority = 0;
    std::uint16_t water = 0;
    std::int32_t obstacle = 0;
    std::int32_t ladder = 0;
    std::int32_t gemInside = 0;
};

struct Element {
    char name[32] = {};
    char groupName[32] = {};
    Bitmap picture;  // 32 bits with alpha when an alpha picture exists, else 16 bits
    std::int32_t loaded = 0;
    std::int32_t obstacle = 0;  // bit 0: solid
    std::int32_t ladder = 0;    // bit 0: ladder (from the group)
    std::int32_t water = 0;
    std::int32_t sortPriority = 0;  // from the group
    std::int32_t hostile = 0;       // hazard damage
    std::int32_t gemInside = 0;
    std::int32_t terrific = 0;
};

// An element's properties before its picture is stored (what the element file gives).
struct ElementRecord {
    char name[32] = {};
    char groupName[32] = {};
    std::int32_t obstacle = 0;
    std::int32_t ladder = 0;
    std::int32_t water = 0;
    std::int32_t sortPriority = 0;
    std::int32_t hostile = 0;
    std::int32_t gemInside = 0;
    std::int32_t terrific = 0;
};

// Slot 0 of each table is never used.
extern std::array<ElementGroup, kMaxElementGroups> ElementGroups;
extern std::array<Element, kMaxElements> Elements;

// The rectangle of the target buffer that drawing may touch (right and bottom exclusive).
struct ClipRect {
    int left = 0;
    int top = 0;
    int right = 800;
    int bottom = 544;
};
extern ClipRect DrawClipRect;
// Sets DrawClipRect to the rectangle cut to the 800 x 544 level picture, the buffer every
// level drawing writes into.
void SetDrawClipRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

// 1-based index, 0 when absent (an empty or missing name finds nothing).
int FindGroup(const char* name);
int FindElement(const char* name);

// Frees the element tables and reads "<episode Path>\groups.ini"; every GROUP record names
// an element file "Elements\<name>.ini". 0 when groups.ini is missing.
int LoadGroups();
// Reads one element file (block text); with first, the tables are freed first. 0 when the
// file is missing.
int LoadElementFile(const char* path, bool first);
// Stores the record and its picture "Elements[\<group path>]\<name>.jpg" (with the alpha
// picture "<name>a.jpg" when present) in the first unloaded slot. 0 when the table is full
// or the picture is missing.
int LoadElementImage(const ElementRecord& record);
// Frees every picture and zero-fills both tables.
void FreeElements();

inline constexpr int kDrawMirrored = 4;
// Draws a 16- or 32-bit picture at (x, y) into a 16-bit buffer of pitch pixels per row,
// inside DrawClipRect. 16-bit pictures are copied row by row; 32-bit ones are blended by
// their alpha, mirrored with kDrawMirrored.
void DrawElement(const Bitmap& picture, int x, int y, std::uint16_t* buffer, int pitch, int flags);

struct ElementInstance;
// Draws element `element` (an index) for an instance; the instance's mirrored flag mirrors
// it. A missing element or picture draws nothing.
void DrawElementByIndex(int element, int x, int y, std::uint16_t* buffer, int pitch,
                        const ElementInstance* instance);
