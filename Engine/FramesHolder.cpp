/*
 * Loads named sprite rectangles from an INI file and answers lookups by name or index. Init counts
 * the consecutive "Sprite %d" sections, sizes the entry list once and then fills it in a second
 * pass. Section numbers start at 1 and indexes at 0, so "Sprite 1" is index 0. Lookups by name go
 * through FindIndex to the range check in GetRectByIndex.
 */
#include "Engine/FramesHolder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "platform/Paths.h"

FramesHolder DigitsFrames;
FramesHolder SpritesFrames;
FramesHolder PanelFrames;
FramesHolder MapCellFrames;
FramesHolder CoronaFrames;

namespace {

// The first four numbers of a list separated by blanks and/or commas; missing ones are 0.
void ParseFour(const char* text, int out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        // Runs of separators count as one, so "1,,2" yields 1, 2, 0, 0 and not an empty second
        // item.
        while (*p == ' ' || *p == ',' || *p == '\t') {
            ++p;
        }
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) {
            return;
        }
        // A long can be wider than an int; clamping keeps a huge number at the limit where a plain
        // cast would wrap it.
        out[i] = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
        p = end;
    }
}

// x + extent, held at the int range so hostile numbers cannot overflow.
int Far(int x, int extent) {
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(x) + extent, INT_MIN, INT_MAX));
}

}  // namespace

int FramesHolder::Init(const char* path) {
    entries_.clear();
    count = 0;
    IniFile ini;
    if (!ini.Open(path)) {
        LogPrint("Can't load FramesHolder::Init('%s')\n", path);
        return 0;
    }
    char section[32];
    int n = 0;
    for (;;) {
        std::snprintf(section, sizeof section, "Sprite %d", n + 1);
        if (!ini.SelectSection(section)) {
            break;
        }
        ++n;
    }
    entries_.assign(static_cast<std::size_t>(n), Entry{});
    for (int i = 1; i <= n; ++i) {
        Entry& e = entries_[static_cast<std::size_t>(i - 1)];
        std::snprintf(section, sizeof section, "Sprite %d", i);
        ini.GetString(section, "name", "", e.name, sizeof e.name);
        char value[256];
        int v[4];
        if (ini.GetString(section, "rectsx", "", value, sizeof value) > 0) {
            ParseFour(value, v);
            e.left = v[0];
            e.top = v[1];
            e.right = Far(v[0], v[2]);
            e.bottom = Far(v[1], v[3]);
        } else {
            ini.GetString(section, "rect", "", value, sizeof value);
            ParseFour(value, v);
            e.left = v[0];
            e.top = v[1];
            e.right = v[2];
            e.bottom = v[3];
        }
    }
    // Every lookup is bounded by count, so it must not exceed the number of entries.
    count = n;
    return 1;
}

// Linear search; when names repeat, the lowest index wins.
int FramesHolder::FindIndex(const char* name) const {
    if (!name) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (platform::EqualsNoCase(entries_[static_cast<std::size_t>(i)].name, name)) {
            return i;
        }
    }
    return -1;
}

int FramesHolder::GetRect(const char* name, platform::Rect* out) const {
    // An unknown name arrives as -1, which the range check turns into 0.
    return GetRectByIndex(FindIndex(name), out);
}

// The pointer leads into the entry list and is invalid after the next Init.
const char* FramesHolder::NameAt(int index) const {
    return index >= 0 && index < count ? entries_[static_cast<std::size_t>(index)].name : nullptr;
}

int FramesHolder::GetRectByIndex(int index, platform::Rect* out) const {
    if (index < 0 || index >= count) {
        return 0;
    }
    const Entry& e = entries_[static_cast<std::size_t>(index)];
    // A null out is allowed and makes the call a plain existence test.
    if (out) {
        *out = platform::Rect{e.left, e.top, e.right, e.bottom};
    }
    return 1;
}
