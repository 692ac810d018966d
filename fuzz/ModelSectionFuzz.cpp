// The MODELS section reader of the screen configuration files: the input is the text after
// the opening tag. Model files "m\a.mdl" and "m\b.mdl" and a lettered set "m\v?.mdl" are in
// the archive, so names register, fill the registry and collide. The text sits in a buffer
// of exactly its size, so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    std::vector<ArchiveMember> members = {{"m\\a.mdl", bytes}, {"m\\b.mdl", bytes}};
    for (char l = 'a'; l <= 'z'; ++l) {
        members.push_back({std::string("m\\v") + l + ".mdl", bytes});
    }
    std::vector<std::uint8_t> index, data;
    BuildArchive(members, index, data);
    _wad_Archive() = ParseArchive(index, data);
    _wad_Archive().loaded = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::vector<char> text(data, data + size);
    const std::string_view all(text.data(), text.size());
    MarkupTag tag;
    const std::string_view rest = ReadModelList(all, tag);
    if (rest.size() > all.size() || rest.data() + rest.size() != all.data() + all.size())
        __builtin_trap();  // not the rest of the same text
    if (ModelRegistryCount < 0 || ModelRegistryCount > kModelRegistrySize ||
        ModelRegistryCount != _r3d_ModelListSize())
        __builtin_trap();  // every entry has its registration and no more
    for (int i = 0; i < ModelRegistryCount; ++i) {
        if (FindModel(ModelRegistry[i].name.c_str()) != i)
            __builtin_trap();  // a name is registered once
    }
    if (ModelColourList.GoHead()) {
        do {
            const float slot = ModelColourList.current->slot;
            if (slot != 0 && slot != 1 && slot != 2)
                __builtin_trap();
        } while (ModelColourList.GoNext());
    }
    ModelColourList.Clear();
    ModelScaleList.Clear();
    UnloadModels();
    return 0;
}
