#include "arcade/ImageCache.h"

#include <algorithm>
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
constexpr int kListLineCapacity = 32;

bool listRead = false;

// The names of the list, in order.
std::vector<std::string> ReadList() {
    std::vector<std::string> names;
    char path[64];
    std::snprintf(path, sizeof path, "%s%s.list", kGraphicsFolder, "graphics");
    const WadHandle h = wad_fopen(path, "r");
    if (!h)
        return names;
    char line[kListLineCapacity];
    while (wad_fgets(line, kListLineCapacity, h)) {
        if (std::strncmp(line, "END", 3) == 0)
            break;
        std::string_view name(line);
        // Lists end their lines with a carriage return before the line feed; only that is
        // dropped, so lists with bare line feeds (or a last line without one) keep every
        // letter.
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
    name[0] = '\0';
    if (!path)
        return 0;
    std::string text(path);  // lower-cased in place by the loader
    int made = -1;
    if (!r3d_SurfaceLoad(&made, text.data()))
        return 0;
    surface = made;
    const std::size_t slash = text.rfind('\\');
    const std::string_view file =
        std::string_view(text).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t n = std::min(file.size(), kImageNameSize - 1);
    std::memcpy(name, file.data(), n);
    name[n] = '\0';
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
        if (std::strcmp(ImageCache.current->name, name) == 0)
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
