// The files an episode start reads, from the scratch folder: the input's first byte chooses
// the reader, the rest is its file. The episode settings ("episode.ini"), the lifts and the
// teleports (both read from the episode file), the creature lists ("Monsters.ini", then
// after a zero byte "Creatures\CreaturesHP.ini"), one element file, the group list that names
// element files, and the global sounds. Every table read stays within its slots and every text
// within its field.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "FuzzSupport.h"
#include "QuietLog.h"
#include "game/CreatureTypes.h"
#include "game/Elements.h"
#include "game/EpisodeData.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Teleports.h"
#include "tools/picture/PictureWriter.h"

namespace {

std::span<const std::uint8_t> Bytes(const char* text) {
    // The view leaves out the closing zero and does not own the text, so the text must outlive it;
    // the caller here passes a literal.
    return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

// Prepares what stays the same for every input: the working folder, the pictures the definitions
// can name, and the video device. The entry point runs it once.
bool Start() {
    fuzzsupport::QuietLog();
    if (chdir(fuzzsupport::ScratchDir().c_str()) != 0)
        std::abort();
    // WriteScratchFile does not create folders and aborts if a file cannot be opened, so every
    // folder written to later must exist first.
    for (const char* dir : {"Ep", "Elements", "Lifts", "Creatures"})
        std::filesystem::create_directories(dir);
    picture::RgbPicture p = picture::MakeRgb(8, 8, 0x808080);
    // Matches the lift name that is put into the settings before each input.
    fuzzsupport::WriteScratchFile("Lifts/Lift1.bmp", picture::WriteBmp24(p));
    fuzzsupport::WriteScratchFile("Elements/Wall.jpg", picture::WriteJpeg(p, 90));
    // The group list's seeds name this file.
    fuzzsupport::WriteScratchFile("Elements/Stone.ini",
                                  Bytes("*GROUP Stone\n{\n\t*OBTACLE 1\n}\n*ELEMENT Wall\n{\n"
                                        "\t*BELONGS_TO_GROUP Stone\n}\n"));
    DataSources.Clear();
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    if (!Graphics::Init(800, 600, 0, 0))
        std::abort();
    return true;
}

// Goes over the whole table and not just the entries a file filled, so unused entries must hold
// terminated texts too. It has to run before FreeElements.
void CheckElements() {
    for (const Element& e : Elements) {
        fuzzsupport::CheckTerminated(e.name);
        fuzzsupport::CheckTerminated(e.groupName);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    (void)started;
    fuzzsupport::Input in(data, size);
    // Gives 0 to 6, with 6 handled by the default case: a byte of 9 gives 2, the teleports. Empty
    // input gives 0 with an empty file.
    const int reader = in.Byte() % 7;
    const auto rest = in.Rest();
    // The settings are global and case 0 overwrites them, so each input starts from a blank
    // record. The folder and lift name must be set after this reset, or it would wipe them.
    EpisodeSettings = EpisodeSettingsRecord{};
    std::strcpy(EpisodeSettings.path, "Ep");
    std::strcpy(EpisodeSettings.liftName, "Lift1");
    switch (reader) {
        case 0: {
            fuzzsupport::WriteScratchFile("Ep/episode.ini", rest);
            // The file is written with a forward slash but named here with a backslash, so finding
            // it depends on the path being converted when it is opened.
            ReadEpisodeIni("Ep\\episode.ini");
            const EpisodeSettingsRecord& s = EpisodeSettings;
            // The upper borders may equal the map size, so a full map runs from 0 to kMapColumns
            // and from 0 to kMapRows.
            if (s.borderX0 < 0 || s.borderX1 > kMapColumns || s.borderY0 < 0 ||
                s.borderY1 > kMapRows)
                __builtin_trap();
            fuzzsupport::CheckTerminated(s.path);
            fuzzsupport::CheckTerminated(s.liftName);
            fuzzsupport::CheckTerminated(s.gateOpened);
            fuzzsupport::CheckTerminated(s.gateClosed);
            fuzzsupport::CheckTerminated(s.addonText);
            fuzzsupport::CheckTerminated(s.name);
            fuzzsupport::CheckTerminated(s.doorName);
            fuzzsupport::CheckTerminated(s.defaultBackground);
            // This text is a global of its own, outside the settings record.
            fuzzsupport::CheckTerminated(LastEpisodeIniPath);
            break;
        }
        case 1:
            fuzzsupport::WriteScratchFile("Ep/episode.ini", rest);
            LoadLifts("Ep\\episode.ini");
            // Every slot is checked, including those the file did not fill. A route may be exactly
            // kLiftRouteMax long, which is a full one.
            for (const Lift& l : Lifts) {
                fuzzsupport::CheckTerminated(l.name);
                if (l.routeLength < 0 || l.routeLength > kLiftRouteMax)
                    __builtin_trap();
            }
            UnloadLifts();
            break;
        case 2:
            fuzzsupport::WriteScratchFile("Ep/episode.ini", rest);
            LoadTeleports("Ep\\episode.ini");
            // Blanks the global table so that no teleport carries over to the next input.
            Teleports.fill(Teleport{});
            break;
        case 3: {
            // Only the first zero byte divides the input; later ones stay in the second file. For
            // the five bytes A, B, 0, C, D the split is 2, so Monsters.ini gets "AB" and
            // CreaturesHP.ini gets "CD".
            const auto* zero =
                static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
            const std::size_t split = zero ? std::size_t(zero - rest.data()) : rest.size();
            fuzzsupport::WriteScratchFile("Ep/Monsters.ini", rest.first(split));
            // Skips the zero byte itself. Without one, split equals the size, and adding 1 would
            // start the subspan past the end, so the second file is written empty instead. Writing
            // it every time also replaces the one from the previous input.
            fuzzsupport::WriteScratchFile("Creatures/CreaturesHP.ini",
                                          rest.subspan(split < rest.size() ? split + 1 : split));
            // Only the first file is named in the call, so both must be on disk before it.
            LoadCreatures("Ep\\Monsters.ini");
            ReleaseCreatureAnimations();
            break;
        }
        case 4:
            fuzzsupport::WriteScratchFile("Elements/fuzz.ini", rest);
            LoadElementFile("Elements\\fuzz.ini", true);
            CheckElements();
            FreeElements();
            break;
        case 5:
            fuzzsupport::WriteScratchFile("Ep/groups.ini", rest);
            // Takes no path. The list was just written to the "Ep" folder, the one
            // EpisodeSettings.path names.
            LoadGroups();
            CheckElements();
            FreeElements();
            break;
        default:
            fuzzsupport::WriteScratchFile("Ep/global_sounds.ini", rest);
            LoadGlobalSounds();
            // Blanks the global table for the next input, as the teleport case does.
            GlobalSounds.fill(GlobalSound{});
            break;
    }
    return 0;
}
