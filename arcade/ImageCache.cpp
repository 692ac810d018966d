#include "arcade/ImageCache.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"
#include "render3d/WadFile.h"

CursorList<ImageEntry> ImageCache;

namespace {

constexpr const char* kGraphicsFolder = "graphics\\";

bool listRead = false;

// The names of the list, in order.
std::vector<std::string> ReadList() {
    std::vector<std::string> names;
    char path[64];
    std::snprintf(path, sizeof path, "%s%s.list", kGraphicsFolder, "graphics");
    const WadHandle h = wad_fopen(path, "r");
    if (!h)
        return names;
    // Room for the whole member: no line can be longer, so none is cut.
    std::vector<char> line(std::size_t(wad_flength(h)) + 1);
    while (
        wad_fgets(line.data(), static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX)), h)) {
        if (std::strncmp(line.data(), "END", 3) == 0)
            break;
        std::string_view name(line.data());
        // The line feed is gone; a carriage return before it goes too, so lists with
        // CR LF ends, bare line feeds or a last line without an end give the same names.
        if (!name.empty() && name.back() == '\r')
            name.remove_suffix(1);
        if (!name.empty())
            names.emplace_back(name);
    }
    wad_fclose(h);
    return names;
}

}  // namespace

int ImageEntry::Load(const char* path) {
    if (surface >= 0)
        r3d_SurfaceDestroy(surface);
    surface = -1;
    name.clear();
    if (!path)
        return 0;
    std::string text(path);  // lower-cased in place by the loader
    int made = -1;
    if (!r3d_SurfaceLoad(&made, text.data()))
        return 0;
    surface = made;
    const std::size_t slash = text.rfind('\\');
    name = text.substr(slash == std::string::npos ? 0 : slash + 1);
    return 1;
}

void LoadImageCache() {
    if (listRead)
        return;
    listRead = true;
    for (const std::string& line : ReadList()) {
        ImageCache.AddTail();
        ImageCache.current->Load((kGraphicsFolder + line).c_str());
    }
}

int FindCachedImage(const char* name) {
    if (!name || !ImageCache.GoHead())
        return -1;
    do {
        if (ImageCache.current->name == name)
            return ImageCache.current->surface;
    } while (ImageCache.GoNext());
    return -1;
}

void ReleaseImageCache() {
    ImageCache.GoHead();
    while (ImageEntry* e = ImageCache.current) {
        if (e->surface >= 0)
            r3d_SurfaceDestroy(e->surface);
        ImageCache.DeleteCurrent();
    }
}

void _ImageCacheReset() {
    ReleaseImageCache();
    listRead = false;
}
