/*
 * Keeps sound effects and songs in two caches searched by name, and passes play, pause and volume
 * requests on to the sound library. A request looks in its cache first; on a miss it adds an
 * entry, reads the whole archive member and gives the bytes to the library, which returns a
 * handle. SoundFlag gates loading and playing, so InitSound has to come first. Handles belong to
 * the running library, so both caches are drained before it closes.
 */
#include "arcade/Audio.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "render3d/WadFile.h"

namespace sound = platform::arcadesound;

std::uint32_t SoundFlag = 0;
std::int32_t ChannelCount = kSoundChannels;
CursorList<SampleEntry> SampleCache;
CursorList<SongEntry> SongCache;

namespace {

std::string AudioPath(const char* name) {
    return std::string("audio\\") + name;
}

template <typename Entry>
Entry* Find(CursorList<Entry>& cache, const char* name) {
    // An empty cache must return here, since the loop reads current before testing anything.
    if (!name || !cache.GoHead())
        return nullptr;
    do {
        if (cache.current->name == name)
            return cache.current;
    } while (cache.GoNext());
    return nullptr;
}

void FreeSample(SampleEntry& e) {
    if (e.sample)
        sound::SampleFree(e.sample);
    // A handle of 0 makes a second call harmless, as when a failed load is followed by another
    // free.
    e.sample = 0;
}

void FreeSong(SongEntry& e) {
    if (e.song) {
        // Stopped first, so the library is not still playing the song whose data it frees.
        sound::SongStop(e.song);
        sound::SongFree(e.song);
    }
    e.song = 0;
}

void DrainSongs() {
    SongCache.GoHead();
    while (SongEntry* e = SongCache.current) {
        // The entry goes either way, but the library is called only while the flag says it runs.
        // DeleteCurrent moves the cursor on, and it becomes null after the last entry.
        if (SoundFlag)
            FreeSong(*e);
        SongCache.DeleteCurrent();
    }
}

void DrainSamples() {
    SampleCache.GoHead();
    while (SampleEntry* e = SampleCache.current) {
        if (SoundFlag)
            FreeSample(*e);
        SampleCache.DeleteCurrent();
    }
}

// At process exit the caches give back whatever they still hold, songs first. Defined after
// the caches, so it runs before their own destructors.
struct ReleaseAtExit {
    ~ReleaseAtExit() {
        DrainSongs();
        DrainSamples();
    }
} releaseAtExit;

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* name) {
    const WadHandle h = wad_fopen(name, "rb");
    if (!h)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(wad_flength(h));
    // Two opens of one member share its position: read from the start whatever came before.
    wad_fseek(h, 0, kWadSeekStart);
    const int ok = wad_fread(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Closed before the result is tested, so a failed read gives the handle back too.
    wad_fclose(h);
    if (!ok)
        return std::nullopt;
    return bytes;
}

void InitSound() {
    SoundFlag = 1;
    sound::SetMaxHardwareChannels(0);
    if (sound::Init(44100, ChannelCount, 0))
        return;
    if (sound::Init(22050, ChannelCount, 0))
        return;
    // 32 becomes 16 and stays so, even if the last attempt fails as well.
    ChannelCount /= 2;
    if (sound::Init(22050, ChannelCount, 0))
        return;
    SoundFlag = 0;
}

// The order matters: the drains free handles only while SoundFlag is set and need the library
// open, so closing and clearing the flag come last.
void ShutdownSound() {
    DrainSongs();
    DrainSamples();
    if (SoundFlag)
        sound::Close();
    SoundFlag = 0;
}

int SampleEntry::Load(const char* sampleName, int loop) {
    if (!SoundFlag || !sampleName)
        return 0;
    // The old sample goes before the new one is read, so after a failed load the entry holds no
    // sample.
    FreeSample(*this);
    const auto bytes = ReadWholeFile(AudioPath(sampleName).c_str());
    if (!bytes)
        return 0;
    sample = sound::SampleLoad(*bytes);
    if (!sample)
        return 0;
    if (loop)
        sound::SampleSetLoop(sample, true);
    name = sampleName;
    return 1;
}

void SampleEntry::Play() {
    if (SoundFlag)
        channel = sound::PlaySample(sound::kFreeChannel, sample);
}

void SampleEntry::Free() {
    FreeSample(*this);
}

SampleEntry* FindSample(const char* name) {
    return Find(SampleCache, name);
}

SampleEntry* GetSample(const char* name, int loop) {
    if (SampleEntry* e = FindSample(name))
        return e;
    if (!SoundFlag || !name)
        return nullptr;
    SampleCache.AddTail();
    SampleEntry* e = SampleCache.current;
    if (e->Load(name, loop))
        return e;
    // An entry that failed to load is taken out again, so the cache keeps no nameless, silent
    // entries.
    e->Free();
    SampleCache.DeleteCurrent();
    return nullptr;
}

void FreeAllSamples() {
    if (SoundFlag)
        DrainSamples();
}

int SongEntry::Load(const char* songName) {
    if (!SoundFlag || !songName)
        return 0;
    // As with samples, a failed load leaves the entry without a song.
    FreeSong(*this);
    const auto bytes = ReadWholeFile(AudioPath(songName).c_str());
    if (!bytes)
        return 0;
    song = sound::SongLoad(*bytes);
    if (!song)
        return 0;
    name = songName;
    return 1;
}

void SongEntry::Play() {
    if (SoundFlag && song)
        sound::SongPlay(song);
}

void SongEntry::Pause() {
    if (SoundFlag && song)
        sound::SongSetPaused(song, true);
}

void SongEntry::Resume() {
    if (SoundFlag && song)
        sound::SongSetPaused(song, false);
}

SongEntry* FindSong(const char* name) {
    return Find(SongCache, name);
}

SongEntry* GetSong(const char* name) {
    if (SongEntry* e = FindSong(name))
        return e;
    if (!SoundFlag || !name)
        return nullptr;
    SongCache.AddTail();
    SongEntry* e = SongCache.current;
    if (e->Load(name))
        return e;
    FreeSong(*e);
    SongCache.DeleteCurrent();
    return nullptr;
}

void FreeAllSongs() {
    DrainSongs();
}

namespace {

// Truncates toward zero and holds the result to a master volume, 0 .. 255; the clamp comes
// before the conversion, so no value is out of the int range.
int MasterVolume(double v) {
    // Written as a negated test so that NaN gives 0 as well.
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(std::min(v, 255.0));
}

}  // namespace

void SetVolumes(float music, float effects, float /*unused*/) {
    if (!SoundFlag)
        return;
    // At music 100 this is 255; a song with volume 25 then gets 25 x 255 x 0.01 = 63.75, cut to
    // 63.
    const double m = music * 255 * 0.01;
    // Reaches the songs cached at this moment; one loaded later is not touched by this call.
    if (SongCache.GoHead()) {
        do {
            SongEntry* e = SongCache.current;
            if (e->song)
                sound::SongSetMasterVolume(e->song, MasterVolume(e->volume * m * 0.01));
        } while (SongCache.GoNext());
    }
    // Outside the loop, so effects are set even with no song cached; 50 percent gives 127.5, cut
    // to 127.
    sound::SetSfxMasterVolume(MasterVolume(effects * 255 * 0.01));
}
