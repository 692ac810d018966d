// The object definition reader of the screen configuration files: every tag of the input
// is read into a scene object (OBJECT) as the loader does. The names "a" and "b" are
// registered, so MODEL and COLLISION_MODEL find models (not loaded: no device here). The
// text sits in a buffer of exactly its size, so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/GameObject.h"
#include "arcade/ModelRegistry.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelFile.h"
#include "render3d/ModelList.h"
#include "render3d/ResourceArchive.h"

namespace {

int NoBox(const char*, const char*, unsigned) {
    return 1;
}

void Setup() {
    _r3d_SetMessageBoxHook(NoBox);
    ModelFileData model;
    ModelFileComponent c;
    c.vertices = {0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1};
    c.indices = {0, 1, 2};
    model.components.push_back(c);
    std::vector<std::uint8_t> bytes;
    BuildModelFile(model, 2, bytes);
    std::vector<std::uint8_t> index, data;
    const std::vector<ArchiveMember> members = {{"m\\a.mdl", bytes}, {"m\\b.mdl", bytes}};
    BuildArchive(members, index, data);
    _wad_Archive() = ParseArchive(index, data);
    _wad_Archive().loaded = true;
}

bool KnownLink(int link) {
    static const int values[] = {0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14};
    for (int v : values)
        if (link == v)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (FindModel("a", "a.mdl") != 0 || FindModel("b", "b.mdl") != 1)
        __builtin_trap();
    const std::vector<char> text(data, data + size);
    std::string_view position(text.data(), text.size());
    MarkupTag tag;
    int tags = 0;
    while (!position.empty() && tags < 64) {
        position = ReadMarkupTag(position, tag);
        if (tag.atEnd)
            break;
        AddSceneObject(tag);
        ++tags;
    }
    if (SceneObjectList.GoHead()) {
        do {
            const GameObject& o = *SceneObjectList.current;
            if (o.model < -1 || o.model >= ModelRegistryCount || o.collisionModel < -1 ||
                o.collisionModel >= ModelRegistryCount || o.bulletModel < -1 ||
                o.bulletModel >= ModelRegistryCount)
                __builtin_trap();  // a model is registered or none
            if (o.explosionColour < 0 || o.explosionColour > 10 || !KnownLink(o.link))
                __builtin_trap();  // only keywords of the tables are taken
            if (!o.parts.Empty() || o.posX != &o.matrix.px)
                __builtin_trap();  // nothing is loaded, so there is no geometry
        } while (SceneObjectList.GoNext());
    }
    SceneObjectList.Clear();
    UnloadModels();
    return 0;
}
