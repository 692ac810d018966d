/*
 * Keeps a fixed table of sound samples, decoded once at load time and played through short-lived
 * duplicates. FXInit opens the audio device, starts the music player and then loads the groups.
 * Each record of a group's ini file goes through FXLoadSound to FXCreateSample, where FXDecodeOgg
 * turns the file into a WAV image in memory and its samples become a mixer buffer. FXPlaySample
 * duplicates that buffer for every voice, so plays of one sample can overlap. The slots, the ready
 * flag and the overall volume are shared in one static block, and samples are accepted only once
 * ready is set.
 */
#include "Engine/SoundBank.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kGroups[] = {"Weapon",    "Forest", "Mines", "Cave", "Castle",
                                   "Creatures", "Level",  "Items", "Shop"};

// group and folder hold what is being loaded, because FXLoadSound builds its paths and sample
// names from them.
struct SoundModule {
    SoundSlot slots[kSoundSlots];
    int ready = 0;
    int sampleVolume = 100;
    char group[64] = {};
    char folder[64] = "Sound";
};

SoundModule& Fx() {
    static SoundModule fx;
    return fx;
}

int defaultSound = 1, defaultMusic = 1, defaultChild = 0;
// These point at the defaults until FXBindSettings replaces them and are never null, so the
// getters read them without a test. A bound variable must outlive its use here.
int* soundEnabledRef = &defaultSound;
int* musicEnabledRef = &defaultMusic;
int* childModeRef = &defaultChild;

// Low byte first whatever the machine's own order, as WAV requires: 0x1234 is stored as 34 12.
void PutLe16(ByteBuffer& out, int v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF),
                               static_cast<std::uint8_t>((v >> 8) & 0xFF)};
    out.Append(b, 2);
}

void PutLe32(ByteBuffer& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    out.Append(b, 4);
}

std::uint32_t GetLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int GetLe16(const std::uint8_t* p) {
    // The result is 0..65535; a caller that wants a signed sample has to cast it.
    return p[0] | (p[1] << 8);
}

// Feeds the Ogg sync layer in 4,096-byte pieces of an in-memory file.
class OggFeeder {
public:
    OggFeeder(ogg_sync_state& sync, const std::uint8_t* bytes, std::size_t size)
        : sync_(sync), bytes_(bytes), size_(size) {}
    // False when the input is used up or no buffer can be had; callers take both as the end of the
    // data.
    bool Feed() {
        if (pos_ >= size_)
            return false;
        const std::size_t n = std::min<std::size_t>(4096, size_ - pos_);
        char* buf = ogg_sync_buffer(&sync_, static_cast<long>(n));
        if (!buf)
            return false;
        std::memcpy(buf, bytes_ + pos_, n);
        // Until this call the sync layer does not count the copied bytes.
        ogg_sync_wrote(&sync_, static_cast<long>(n));
        pos_ += n;
        return true;
    }

private:
    ogg_sync_state& sync_;
    // Borrowed, so the caller's bytes must outlive the feeder.
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Owns the libvorbis decoding states; cleared in reverse order of their set-up.
struct VorbisDecoder {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    // Each is set once its state has been set up, so an early return clears just what exists.
    bool streamInit = false, dspInit = false, blockInit = false;
    VorbisDecoder() {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisDecoder() {
        if (blockInit)
            vorbis_block_clear(&block);
        if (dspInit)
            vorbis_dsp_clear(&dsp);
        if (streamInit)
            ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
};

// snprintf that may cut: names and paths are bounded on purpose.
void BoundedFormat(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void BoundedFormat(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

}  // namespace

// The vector's size serves as the capacity; size_ counts the bytes in use.
ByteBuffer::ByteBuffer() : data_(65536) {}

void ByteBuffer::Append(const void* data, std::size_t size) {
    if (size_ + size > data_.size()) {
        // Doubled until the new data fits: 65,530 used bytes and 4,096 more need 69,626, so 65,536
        // becomes 131,072. Growing can move the storage, so pointers into it do not survive an
        // append.
        std::size_t cap = data_.empty() ? 65536 : data_.size();
        while (cap < size_ + size) cap *= 2;
        data_.resize(cap);
    }
    if (size)
        std::memcpy(data_.data() + size_, data, size);
    size_ += size;
}

void FXBindSettings(int* soundEnabled, int* musicEnabled, int* childMode) {
    soundEnabledRef = soundEnabled ? soundEnabled : &defaultSound;
    musicEnabledRef = musicEnabled ? musicEnabled : &defaultMusic;
    childModeRef = childMode ? childMode : &defaultChild;
}
int FXSoundEnabled() {
    return *soundEnabledRef;
}
int FXMusicEnabled() {
    return *musicEnabledRef;
}
int FXChildMode() {
    return *childModeRef;
}

// Returns 1 with the image in out, or 0. A late failure can leave a header without samples behind,
// so out counts only when the result is 1. The three Vorbis headers must be read in order before
// any audio packet can be decoded.
int FXDecodeOgg(const void* bytes, int size, ByteBuffer& out) {
    out.Clear();
    if (!bytes || size <= 0) {
        std::fprintf(stderr, "Input does not appear to be an Ogg bitstream.\n");
        return 0;
    }
    VorbisDecoder d;
    OggFeeder feeder(d.sync, static_cast<const std::uint8_t*>(bytes),
                     static_cast<std::size_t>(size));
    ogg_page page;
    ogg_packet packet;

    // First page and the identification header.
    int got = 0;
    // 1 means a whole page. 0 asks for more data and a negative result reports skipped bytes; both
    // are met here by feeding the next piece.
    while ((got = ogg_sync_pageout(&d.sync, &page)) != 1) {
        if (!feeder.Feed()) {
            std::fprintf(stderr, "Input does not appear to be an Ogg bitstream.\n");
            return 0;
        }
    }
    // The first page's serial number picks the logical stream, and pages with another number are
    // refused later on.
    ogg_stream_init(&d.stream, ogg_page_serialno(&page));
    d.streamInit = true;
    if (ogg_stream_pagein(&d.stream, &page) < 0) {
        std::fprintf(stderr, "Error reading first page of Ogg bitstream data.\n");
        return 0;
    }
    if (ogg_stream_packetout(&d.stream, &packet) != 1) {
        std::fprintf(stderr, "Error reading initial header packet.\n");
        return 0;
    }
    // The first packet has to be the Vorbis identification header, which is how a stream of
    // another codec is turned away.
    if (vorbis_synthesis_headerin(&d.info, &d.comment, &packet) < 0) {
        std::fprintf(stderr, "This Ogg bitstream does not contain Vorbis audio data.\n");
        return 0;
    }
    // Comment and codebook headers.
    int headers = 0;
    // Buffered pages and packets are used up before another piece is fed. Stopping at 2 leaves any
    // later packets queued for the audio loop.
    while (headers < 2) {
        while (headers < 2) {
            const int r = ogg_sync_pageout(&d.sync, &page);
            if (r == 0)
                break;
            if (r < 0)
                continue;
            ogg_stream_pagein(&d.stream, &page);
            while (headers < 2) {
                const int p = ogg_stream_packetout(&d.stream, &packet);
                if (p == 0)
                    break;
                // Damaged audio can be skipped further down, but a lost header cannot: nothing
                // decodes without it.
                if (p < 0 || vorbis_synthesis_headerin(&d.info, &d.comment, &packet) < 0) {
                    std::fprintf(stderr, "Corrupt secondary header.  Exiting.\n");
                    return 0;
                }
                ++headers;
            }
        }
        if (headers < 2 && !feeder.Feed()) {
            std::fprintf(stderr, "End of file before finding all Vorbis headers!\n");
            return 0;
        }
    }
    const int channels = d.info.channels;
    const long rate = d.info.rate;
    // The header fields and the chunk sizes below rest on a positive channel count and rate.
    if (channels < 1 || channels > 255 || rate <= 0) {
        std::fprintf(stderr, "Unsupported Vorbis stream format.\n");
        return 0;
    }

    // The header takes 40 bytes: 12 up to WAVE, 24 for the format chunk and 4 for the data tag,
    // which therefore stands at offset 36, where FXCreateSample expects it. The RIFF size stays 0,
    // and FXCreateSample does not read it.
    out.Append("RIFF", 4);
    PutLe32(out, 0);
    out.Append("WAVE", 4);
    out.Append("fmt ", 4);
    PutLe32(out, 16);
    PutLe16(out, 1);
    PutLe16(out, channels);
    PutLe32(out, static_cast<std::uint32_t>(rate));
    // Bytes per second: 44,100 Hz in stereo gives 44,100 x 2 x 2 = 176,400, with 4 bytes per frame
    // in the next field.
    PutLe32(out, static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(channels) * 2u);
    PutLe16(out, channels * 2);
    PutLe16(out, 16);
    out.Append("data", 4);

    if (vorbis_synthesis_init(&d.dsp, &d.info) != 0) {
        std::fprintf(stderr, "Error: Corrupt header during playback initialization.\n");
        return 0;
    }
    d.dspInit = true;
    vorbis_block_init(&d.dsp, &d.block);
    d.blockInit = true;

    std::vector<std::uint8_t> chunk;
    bool eos = false;
    // Ends at the page marked as the last or when the input runs out. A file cut short therefore
    // keeps the sound decoded so far and still returns 1.
    while (!eos) {
        while (!eos) {
            const int r = ogg_sync_pageout(&d.sync, &page);
            if (r == 0)
                break;
            if (r < 0) {
                std::fprintf(stderr, "Corrupt or missing data in bitstream; continuing...\n");
                continue;
            }
            ogg_stream_pagein(&d.stream, &page);
            for (;;) {
                const int p = ogg_stream_packetout(&d.stream, &packet);
                if (p == 0)
                    break;
                // A gap in the packets: the next one is tried, so damage costs some sound and not
                // the whole sample.
                if (p < 0)
                    continue;
                // A packet that does not decode is left out, and the sound goes on with the next.
                if (vorbis_synthesis(&d.block, &packet) == 0)
                    vorbis_synthesis_blockin(&d.dsp, &d.block);
                float** pcm = nullptr;
                int samples = 0;
                // The decoder gives one float array per channel, while the image needs the
                // channels interleaved. samples counts per channel, so 1,024 in stereo make 4,096
                // bytes.
                while ((samples = vorbis_synthesis_pcmout(&d.dsp, &pcm)) > 0) {
                    chunk.resize(static_cast<std::size_t>(samples) *
                                 static_cast<std::size_t>(channels) * 2);
                    std::size_t k = 0;
                    for (int i = 0; i < samples; ++i) {
                        for (int c = 0; c < channels; ++c) {
                            // Truncation toward zero, then clipping, as the game's decoder did.
                            // Clipped as a float: a damaged stream can decode to values past
                            // any int (or to NaN, taken as silence).
                            const float f = pcm[c][i] * 32767.0f;
                            // f == f fails only for NaN. A decoded 0.5 gives 16383.5 and is stored
                            // as 16383; 1.2 is clipped to 32767.
                            const int v = f >= 32767.0f    ? 32767
                                          : f <= -32768.0f ? -32768
                                          : f == f         ? static_cast<int>(f)
                                                           : 0;
                            chunk[k++] = static_cast<std::uint8_t>(v & 0xFF);
                            chunk[k++] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
                        }
                    }
                    out.Append(chunk.data(), chunk.size());
                    // Marks the samples as used; without it the loop would get the same ones again
                    // and never end.
                    vorbis_synthesis_read(&d.dsp, samples);
                }
            }
            // Tested after the page's packets are decoded, so the last page is still heard.
            if (ogg_page_eos(&page))
                eos = true;
        }
        if (!eos && !feeder.Feed())
            eos = true;
    }
    return 1;
}

int FXVolumeToHundredths(int volume, int sampleVolume) {
    // Above 0 dB (a volume over 100) the mixer clamps to full level.
    const int v = volume * sampleVolume / 100;
    // In hundredths of a decibel: 100 gives 0, 50 gives -2000 and 0 gives -4000. A volume of 80 at
    // a sample volume of 50 makes 40, so -2400.
    return 40 * v - 4000;
}

int FXPanToHundredths(int pan) {
    // 50 is the middle and gives 0; 0 and 100 give the ends, -10000 and 10000.
    return 200 * pan - 10000;
}

int FXInitDirectSound(void*) {
    // 0 when the device opened, 2 when it did not; the window argument is not used.
    return platform::AudioOpen() == 0 ? 0 : 2;
}

int FXSoundReady() {
    return Fx().ready;
}

// When the device cannot be opened, ready stays as it was and nothing is loaded. Failures of the
// music player are just logged, so the sounds still load without it.
int FXInit(void* window) {
    if (FXInitDirectSound(window) != 0)
        return 2;
    SoundModule& fx = Fx();
    // Set before the loading, because FXCreateSample refuses samples while it is 0.
    fx.ready = 1;
    MusicBackend& music = GetMusicBackend();
    if (!music.Init())
        LogPrint("Failed BASS_Init()\n");
    if (!music.Start())
        LogPrint("Failed BASS_Start()\n");
    FXLoadAllSounds("Sound");
    FXLoadMusicList();
    return 0;
}

void FXLoadAllSounds(const char* folder) {
    SoundModule& fx = Fx();
    LogPrint("\nLoading sound samples...\n\n");
    BoundedFormat(fx.folder, sizeof fx.folder, "%s", folder ? folder : "");
    // Freed first, so a second call reloads the samples and does not add them twice.
    for (int i = 0; i < kSoundSlots; ++i) FXFreeSample(i);
    for (const char* group : kGroups) FXLoadSoundGroup(group);
}

// Returns 0 only when the group's ini file cannot be loaded; a sound in it that fails does not
// stop the rest.
int FXLoadSoundGroup(const char* group) {
    SoundModule& fx = Fx();
    BoundedFormat(fx.group, sizeof fx.group, "%s", group ? group : "");
    LogPrint("\n");
    char path[160];
    BoundedFormat(path, sizeof path, "%s\\%s.ini", fx.folder, fx.group);
    DataFilePtr file(LoadDataFile(path));
    if (!file)
        return 0;
    const char* text = file.get();
    for (const char* pos = blocktext::FindKey("SOUND", text, nullptr); pos;) {
        char name[64];
        blocktext::ReadLineValue(pos, name, 1);
        const char* open = std::strchr(pos, '{');
        const char* next = std::strchr(pos, '*');
        const char* end = nullptr;
        // A brace after the next '*' belongs to a later record, so this one has no block.
        if (open && (!next || open < next))
            end = blocktext::FindBlock(pos);
        if (end) {
            FXLoadSound(open, end, name);
            pos = blocktext::FindKey("SOUND", end, nullptr);
        } else {
            // An empty range, so that no keys of a later record are taken for this one.
            FXLoadSound(pos, pos, name);
            pos = blocktext::FindKey("SOUND", pos, nullptr);
        }
    }
    return 1;
}

// Returns 0 only when the sound file cannot be loaded. A sound skipped in child mode or refused by
// FXCreateSample still returns 1.
int FXLoadSound(const char* block, const char* blockEnd, const char* name) {
    SoundModule& fx = Fx();
    char path[192] = {};
    int voices = 0;
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = blocktext::NextKey(block, blockEnd, key); p;
         p = blocktext::NextKey(p, blockEnd, key)) {
        char value[128];
        blocktext::ReadLineValue(p, value, 1);
        if (platform::EqualsNoCase(key, "FILE")) {
            BoundedFormat(path, sizeof path, "%s\\%s", fx.folder, value);
        } else if (platform::EqualsNoCase(key, "MAX_SOURCES")) {
            // Text that is not a number gives 0, which FXCreateSample turns into the maximum.
            voices = std::atoi(value);
        } else if (platform::EqualsNoCase(key, "TERRIFIC") && FXChildMode()) {
            LogPrint("Sound '%s' terrific. Skipped\n", name);
            return 1;
        }
    }
    DataFilePtr file(LoadDataFile(path));
    if (!file) {
        LogPrint("Can't load '%s' file\n\n", path);
        return 0;
    }
    char full[64];
    BoundedFormat(full, sizeof full, "%s.%s", fx.group, name);
    if (FXCreateSample(full, file.get(), LastDataFileSize(), voices) != -1)
        LogPrint("Sound has been loaded '%s'\n", full);
    return 1;
}

// Returns the slot or -1. A full table is noticed before the costly decoding, and the slot is
// filled after the last step that can fail, so a failure leaves it free.
int FXCreateSample(const char* name, const void* bytes, int size, int maxVoices) {
    SoundModule& fx = Fx();
    if (!fx.ready)
        return -1;
    const int slot = FXFindFreeSample();
    if (slot < 0)
        return -1;
    ByteBuffer image;
    if (!FXDecodeOgg(bytes, size, image))
        return -1;
    const std::uint8_t* d = image.Data();
    constexpr std::size_t kDataTag = 36;
    // The data tag is found through the format chunk's length: 20 + 16 = 36, the same offset that
    // the samples are read from below.
    if (image.Size() < kDataTag + 4 || std::memcmp(d, "RIFF", 4) != 0 ||
        std::memcmp(d + 8, "WAVE", 4) != 0 || std::memcmp(d + 12, "fmt ", 4) != 0 ||
        std::memcmp(d + 20 + GetLe32(d + 16), "data", 4) != 0)
        return -1;
    const int channels = GetLe16(d + 22);
    const int rate = static_cast<int>(GetLe32(d + 24));
    // The "data" tag has no size field: the samples run to the end of the image.
    const std::size_t bytesOfSamples = image.Size() - (kDataTag + 4);
    std::vector<std::int16_t> pcm(bytesOfSamples / 2);
    // The cast restores the sign: bytes FF FF read as 65535 and become -1.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(GetLe16(d + kDataTag + 4 + 2 * i));
    const platform::AudioBufferId buffer = platform::Mixer().CreateBuffer(pcm, channels, rate);
    if (!buffer)
        return -1;
    SoundSlot& s = fx.slots[slot];
    s = SoundSlot{};
    BoundedFormat(s.name, sizeof s.name, "%s", name ? name : "");
    s.staticBuffer = buffer;
    // Zero, negative and too large values all give the maximum, which keeps voice indexes inside
    // the slot's array.
    s.maxVoices = (maxVoices <= 0 || maxVoices > kMaxVoices) ? kMaxVoices : maxVoices;
    s.inUse = 1;
    return slot;
}

int FXFindSample(const char* name) {
    if (!name)
        return -1;
    SoundModule& fx = Fx();
    for (int i = 0; i < kSoundSlots; ++i) {
        // With duplicate names the lowest slot wins, so a later sample of the same name cannot be
        // reached by name.
        if (fx.slots[i].inUse && platform::EqualsNoCase(fx.slots[i].name, name))
            return i;
    }
    return -1;
}

int FXFindFreeSample() {
    SoundModule& fx = Fx();
    for (int i = 0; i < kSoundSlots; ++i) {
        if (!fx.slots[i].inUse)
            return i;
    }
    return -1;
}

// The voices are stopped and released before the sample they were duplicated from. The final reset
// is what marks the slot free again.
void FXFreeSample(int slot) {
    if (slot < 0 || slot >= kSoundSlots)
        return;
    SoundSlot& s = Fx().slots[slot];
    for (platform::AudioBufferId& v : s.voices) {
        if (v) {
            platform::Mixer().Stop(v);
            platform::Mixer().ReleaseBuffer(v);
        }
        v = 0;
    }
    if (s.staticBuffer)
        platform::Mixer().ReleaseBuffer(s.staticBuffer);
    s = SoundSlot{};
}

const SoundSlot* FXGetSlot(int slot) {
    if (slot < 0 || slot >= kSoundSlots)
        return nullptr;
    // Points into the table, so what it shows changes when the slot is freed or filled again.
    return &Fx().slots[slot];
}

// Returns 0 even for an unknown name, and does not pass on the result of FXPlaySample.
int FXPlaySound(const char* name, int volume, int pan) {
    const int slot = FXFindSample(name);
    if (slot >= 0)
        FXPlaySample(slot, volume, pan);
    return 0;
}

// Returns 5 for a slot that is out of range or empty. 0 covers everything else: started, not
// ready, or no voice to be had.
int FXPlaySample(int slot, int volume, int pan) {
    SoundModule& fx = Fx();
    if (!fx.ready)
        return 0;
    if (slot < 0 || slot >= kSoundSlots || !fx.slots[slot].inUse)
        return 5;
    SoundSlot& s = fx.slots[slot];
    platform::AudioMixer& mixer = platform::Mixer();
    int playing = 0;
    int freeVoice = -1;
    for (int i = 0; i < s.maxVoices && i < kMaxVoices; ++i) {
        platform::AudioBufferId& v = s.voices[i];
        if (v && mixer.IsPlaying(v)) {
            ++playing;
            continue;
        }
        // A voice that has finished is released here, at the slot's next play, and not when its
        // sound ends.
        if (v) {
            mixer.ReleaseBuffer(v);
            v = 0;
        }
        // The first gap is kept, but the scan goes on so that the rest are counted and finished
        // voices released.
        if (freeVoice < 0)
            freeVoice = i;
    }
    s.voicesPlaying = playing;
    // With all voices busy the new sound is dropped; none of the older ones is cut off.
    if (playing >= s.maxVoices || freeVoice < 0)
        return 0;
    const platform::AudioBufferId voice = mixer.DuplicateBuffer(s.staticBuffer);
    if (!voice)
        return 0;
    s.voices[freeVoice] = voice;
    // Volume and pan are set before the start, so the sound does not begin at another level.
    mixer.SetVolume(voice, FXVolumeToHundredths(volume, fx.sampleVolume));
    mixer.SetPan(voice, FXPanToHundredths(pan));
    mixer.Play(voice, false);
    return 0;
}

void FXSetSoundVolume(int volume) {
    // Read when a voice starts, so sounds already playing keep their level.
    Fx().sampleVolume = volume;
}
int FXGetSoundVolume() {
    return Fx().sampleVolume;
}

int FXShutdown() {
    if (!FXSoundEnabled())
        return 0;
    // The module and the buffers are given up while the player and the mixer are still open.
    FXStopMusic(0);
    for (int i = 0; i < kSoundSlots; ++i) FXFreeSample(i);
    platform::AudioClose();
    MusicBackend& music = GetMusicBackend();
    music.Stop();
    music.Free();
    // From here on samples are refused and plays have no effect until FXInit runs again.
    Fx().ready = 0;
    return 0;
}
