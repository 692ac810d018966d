// The alien definition reader of the screen configuration files: every ALIEN tag of the
// input is read into a new alien at the end of one list, with its children, as the loader
// does; other tags are passed over. The names "a" and "nothing" are registered (not loaded:
// no device here). The stage counts are checked against the aliens afterwards: every
// cluster member is counted once, and every parent is an earlier alien of the list. The text
// sits in a buffer of exactly its size, so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/Alien.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelFile.h"
#include "render3d/ModelList.h"
#include "render3d/ResourceArchive.h"

namespace {

std::int32_t AlienCount = 0;
std::int32_t Clusters[32] = {};

int NoBox(const char*, const char*, unsigned) {
    return 1;
}

void Setup() {
    _r3d_SetMessageBoxHook(NoBox);
    BuildSinCosTables();
    ModelFileData model;
    ModelFileComponent c;
    c.vertices = {0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1};
    c.indices = {0, 1, 2};
    model.components.push_back(c);
    std::vector<std::uint8_t> bytes;
    BuildModelFile(model, 2, bytes);
    std::vector<std::uint8_t> index, data;
    const std::vector<ArchiveMember> members = {{"m\\a.mdl", bytes}, {"m\\nothing.mdl", bytes}};
    BuildArchive(members, index, data);
    _wad_Archive() = ParseArchive(index, data);
    _wad_Archive().loaded = true;
    SetAlienStageHooks({[] { return &AlienCount; }, [] { return Clusters; }, [] { return 4.0f; }});
}

bool PathIsSound(const AlienPath& path) {
    if (path.points.Empty()) {
        return path.points.count == 0;
    }
    int n = 0;
    bool cursorFound = false;
    for (const PathPoint* p = path.points.first; p != nullptr; p = p->next, ++n) {
        cursorFound |= p == path.points.current;
        if (p->rotateType < 0 || p->rotateType > 7 || p->rotateType == 6) {
            return false;
        }
    }
    return cursorFound && n == path.points.count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (FindModel("a", "a.mdl") != 0 || FindModel("nothing", "nothing.mdl") != 1)
        __builtin_trap();
    AlienCount = 0;
    std::memset(Clusters, 0, sizeof Clusters);
    const std::vector<char> text(data, data + size);
    std::string_view position(text.data(), text.size());
    CursorList<Alien> aliens;
    MarkupTag tag;
    int tags = 0;
    while (!position.empty() && tags < 256) {
        position = ReadMarkupTag(position, tag);
        if (tag.atEnd)
            break;
        ++tags;
        if (tag.name == "ALIEN") {
            aliens.AddTail();
            aliens.current->ReadDefinition(position, tag);
        }
    }
    std::int32_t counted[32] = {};
    for (const Alien* a = aliens.first; a != nullptr; a = a->next) {
        if (std::memchr(a->name, '\0', sizeof a->name) == nullptr)
            __builtin_trap();  // the name is terminated
        if (a->parent != nullptr) {
            bool earlier = false;
            for (const Alien* e = a->prev; e != nullptr && !earlier; e = e->prev)
                earlier = e == a->parent;
            if (!earlier || !a->parent->hasChildren)
                __builtin_trap();  // a parent is an earlier alien that knows it has children
        }
        for (const auto& track : a->steps)
            for (const AlienStep& s : track) {
                if (s.cluster < 0 || s.cluster > 31 || (s.flagsHigh >> 8) != 0)
                    __builtin_trap();  // clusters 0 .. 31, flags 0 .. 39
                ++counted[s.cluster];
            }
        if (!PathIsSound(a->attackPath) || !PathIsSound(a->settlePath) || !PathIsSound(a->divePath))
            __builtin_trap();
    }
    for (int c = 1; c < 32; ++c)
        if (counted[c] != Clusters[c])
            __builtin_trap();  // every cluster member counted exactly once
    if (AlienCount < 0 || AlienCount > aliens.count)
        __builtin_trap();
    aliens.Clear();
    UnloadModels();
    return 0;
}
