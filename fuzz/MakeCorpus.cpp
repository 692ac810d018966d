// Writes the seed corpus of every fuzz target, made with the project's own writers:
// fuzz_corpus <folder> gives <folder>/<target>/seed-<n> files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/DataFile.h"
#include "game/LevelFile.h"
#include "render3d/ModelFile.h"
#include "render3d/PackedBlock.h"
#include "render3d/ResourceArchive.h"
#include "tools/media/ModWriter.h"
#include "tools/media/OggWriter.h"
#include "tools/media/WavWriter.h"
#include "tools/picture/PictureWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a string_view, so a bare literal stops at its first zero byte. A seed that holds a zero
// must arrive as a std::string with its own length.
Bytes FromText(std::string_view s) {
    return {s.begin(), s.end()};
}

// Joins the parts in list order with nothing between them. Most targets want control bytes before
// their text, and this puts them there.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A file of the source tree or the system, whole; empty (and said) when it cannot be read.
Bytes FromFile(const std::filesystem::path& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A missing file is reported but is not a failure: the caller gets empty bytes, still
        // writes its seed, and the exit code stays 0.
        std::fprintf(stderr, "fuzz_corpus: no seed %s\n", path.c_str());
        return out;
    }
    std::uint8_t chunk[65536];
    // The last chunk is usually short, so only the n bytes just read are appended, never the whole
    // buffer.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

// Low byte first, and bits above the sixteenth are dropped: 300 is 0x012C and gives 2C 01.
Bytes U16(unsigned v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// Writes one folder of numbered files per target. ok_ starts true and is only ever cleared, so one
// failed write anywhere is still known when main ends.
class Writer {
public:
    explicit Writer(std::filesystem::path root) : root_(std::move(root)) {}

    // The position in the list becomes the file number, so inserting a seed renumbers those after
    // it. Files of the same name are overwritten, but nothing is deleted: a shorter list leaves
    // the higher numbers of an earlier run in place.
    void Seeds(const std::string& target, const std::vector<Bytes>& seeds) {
        const auto dir = root_ / target;
        // Also makes missing parents, root_ included, and accepts a folder that is already there.
        std::filesystem::create_directories(dir);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const auto path = dir / ("seed-" + std::to_string(i));
            std::FILE* f = std::fopen(path.c_str(), "wb");
            // An empty seed is valid and gives an empty file, so fwrite is skipped for it. A
            // failed open or a short write clears ok_, and the loop goes on with the next seed.
            if (!f || (!seeds[i].empty() &&
                       std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size())) {
                std::perror(path.c_str());
                ok_ = false;
            }
            // fclose must not be given a null pointer, and this point is also reached after a
            // failed open.
            if (f)
                std::fclose(f);
        }
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path root_;
    bool ok_ = true;
};

// [Sprite 10] stands before [Sprite 1] so that a lookup matching only the start of a section name
// would give Speed 3 instead of 12. Line ends are mixed, one value is empty, and Big does not fit
// in 32 bits.
const char* const kIni =
    "; settings\r\n"
    "[Sprite 10]\n"
    "Speed = 3\n"
    "[Sprite 1]\n"
    "  Speed   =  12  \r\n"
    "Name = Bob\n"
    "Empty =\n"
    "Big = 99999999999\n"
    "[Editor settings]\n"
    "Last workspace = Levels\\Castle\\episode.ini\n";

// Vertices comes before Vertex, so a search by prefix would find the wrong entry. The text also
// has a space after a star, a block on one line, and a last block that is never closed.
const char* const kBlockText =
    "*Model box\n"
    "{\n"
    "  *Vertices 8\n"
    "  *Vertex\t1.0 2.0 3.0\n"
    "  * Face 0 1 2\r\n"
    "  *Material { *Name steel *Colour 255 128 0 }\n"
    "}\n"
    "*Sound hit.ogg\n"
    "*Open {\n";

// Key names come in two spellings of case, mouse buttons both by name and by number, and the typed
// text has a two-byte UTF-8 letter.
const char* const kScript =
    "# a session\n"
    "step 16\n"
    "start 200000\n"
    "60 press Return\n"
    "70 text B\xc3\xa4rbel\n"
    "71 keydown Left Ctrl\n"
    "72 keyup left ctrl\n"
    "80 mousemove 400 300\n"
    "81 click 10 20 right\n"
    "82 mousedown middle\n"
    "83 mouseup 2\n"
    "90 focus lost\n"
    "100 focus gained\n"
    "119 capture menu.png\n"
    "120 close\n"
    "121 quit\n";

// Every packed seed uses the same PackBlock arguments, so the seeds differ only in their input.
Bytes Packed(const Bytes& input) {
    Bytes out;
    PackBlock(input, out, 4096, nullptr, false);
    return out;
}

// A linear congruential generator with a fixed start, so each run writes the same corpus; the
// first byte is always 0xDC. A shorter request is a prefix of a longer one.
Bytes Noise(std::size_t n) {
    Bytes out(n);
    std::uint32_t x = 12345;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23, because the lowest bits of such a generator repeat
        // after very few steps.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

// Layout: one capacity byte, the index length in two bytes, the index, then the data. The data
// needs no length since it runs to the end. An index over 65535 bytes would lose the top of its
// length in U16.
Bytes ResourceSeed(const std::vector<ArchiveMember>& members, std::uint8_t capacity) {
    Bytes index;
    Bytes data;
    BuildArchive(members, index, data);
    return Concat({Bytes{capacity}, U16(static_cast<unsigned>(index.size())), index, data});
}

// UTF-8 text as UTF-16LE with a byte-order mark and CRLF line ends, as the media tool
// writes the game's text tables.
Bytes Utf16(std::string_view text) {
    Bytes out = {0xFF, 0xFE};
    // Writes one 16-bit unit, low byte first to match the FF FE mark. Larger code points must be
    // split before they get here.
    auto put = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        // The lead byte tells how many continuation bytes follow: three from F0, two from E0, one
        // from C0, otherwise none.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length marks from the lead byte, leaving 5, 4 or 3 value bits. For E2 82 AC
        // the mask is 0x0F, which leaves 2; the two later bytes bring it to 0x82 and then 0x20AC.
        if (extra)
            cp = c & (0x3F >> extra);
        ++i;
        // The size test ends a sequence that the text cuts short, so nothing is read past the end.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (cp == '\n') {
            put('\r');
            put('\n');
        } else if (cp >= 0x10000) {
            // Code points above 0xFFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600,
            // whose upper ten bits give D83D and lower ten DE00.
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Keys vary in case and in the spaces around them, and one has 45 letters. The values hold
// backslash escapes, a lone backslash, and characters of two, three and four UTF-8 bytes. The text
// stops right after a key mark.
const char* const kTexts =
    ":>MENU_START = Spiel starten\n"
    ":>menu_quit=Beenden \\ und \\n weiter\n"
    ":>  Credits =Zeile eins\\nZeile zwei\\r\n"
    ":>Empty =\n"
    ":>AVeryLongKeyThatIsFarLongerThanThirtyOneUnits = cut\n"
    ":>B\xc3\xa4r = \xe2\x82\xac \xf0\x9f\x98\x80\n"
    ":>END = \\\n"
    ":>";

// The FILES lines of Walk sheet name 3 + 2 + 2 + 1 = 8 entries, as many as its 4 by 2 size. Jump
// and Stay lead to each other, and Jump names Stay before it is defined. Ghost uses a surface that
// does not exist and the frame numbers 16 and -1.
const char* const kAnimationSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n *WALK_SPEED 3\n *WIDTH 12\n *HEIGHT 7\n}\n"
    "*SURFACE Walk sheet\n{\n *SIZE 4, 2\n *DIRECTION_OFFSET 4\n *COLORKEY 16711935\n"
    " *FILES a, b t\n *FLIP_X\n *FILES a p\n *FLIP_Y\n *FILES t, a\n *FLIP_NONE\n *FILES b\n}\n"
    "*SURFACE Tiny\n{\n *SIZE 1 1\n *FILES p, a\n}\n"
    "*SURFACE Nothing\n"
    "*ANIMATION Walk cycle\n{\n *EVENT Early 9\n *DELAY 100\n *FRAME Walk sheet, 0\n"
    " *FRAME Walk sheet, 1\n *FRAME Walk sheet, 2, 200\n *EVENT Step 1 2 3\n *LOOP\n}\n"
    "*ANIMATION Jump\n{\n *FRAME Tiny, 0, 50\n *FRAME Walk sheet, 7, 50\n *GOTO Stay\n}\n"
    "*ANIMATION Stay\n{\n *FRAME Walk sheet, 3, 100\n *GOTO Jump\n}\n"
    "*ANIMATION Ghost\n{\n *FRAME Nosuch, 0, 10\n *FRAME Walk sheet, 16, 10\n"
    " *FRAME Walk sheet, -1\n}\n";

// Sprite 3 gives two numbers where Sprite 1 gives four. Number 4 is left out, so Sprite 5 lies
// behind a gap in the numbering.
const char* const kFrames =
    "[Sprite 1]\r\nname = Bubble\r\nrectsx = 10, 20, 30, 40\r\n"
    "[Sprite 2]\nname=Coin\nrect = 0 0 64 48\n"
    "[Sprite 3]\nname=Short\nrectsx = 5 6\n"
    "[Sprite 5]\nname=Lost\nrect = 1 2 3 4\n";

// The order of drawing matters: the rectangle comes last so that the gradient does not paint over
// it.
picture::RgbPicture RgbSeed(int w, int h) {
    picture::RgbPicture p = picture::MakeRgb(w, h, 0x80FF0000);
    picture::VerticalGradient(p, 0xFF102030, 0x40F0E0D0);
    picture::FillRect(p, 1, 1, w / 2, h / 2, 0x00FFFFFF);
    return p;
}

picture::IndexedPicture IndexedSeed(int w, int h) {
    picture::IndexedPicture p = picture::MakeIndexed(w, h);
    // The cast keeps the low byte, so entry 37 (259) becomes 3. As 7 is odd, 256 entries in a row
    // are all different.
    for (std::size_t i = 0; i < p.indices.size(); ++i)
        p.indices[i] = static_cast<std::uint8_t>(i * 7);
    // Each entry has its own colour, so a mix-up of entries shows: entry 2 is 0x020406 and entry
    // 16 is 0x102030.
    for (std::size_t i = 0; i < p.palette.size(); ++i)
        p.palette[i] = static_cast<std::uint32_t>(i * 0x010203);
    return p;
}

// Component c gets 3 + c vertices and 1 + c triangles, so the components of one model differ in
// size and a wrong offset between them cannot go unnoticed.
Bytes Model(int version, int components, bool names) {
    ModelFileData model;
    // The first three values are the low corner, the last three the high one.
    for (int i = 0; i < 6; ++i) model.box[i] = i < 3 ? -1.0f : 1.0f;
    model.radius = 1.7f;
    for (int c = 0; c < components; ++c) {
        ModelFileComponent comp;
        // Eight floats per vertex, in steps of a quarter from -1.0 (4.75 is the last of the first
        // component). Quarters are exact in binary, so writing and reading cannot round them.
        for (int v = 0; v < 3 + c; ++v)
            for (int k = 0; k < 8; ++k)
                comp.vertices.push_back(static_cast<float>(v * 8 + k) / 4.0f - 1.0f);
        // Triangles overlap along the vertices: with 4 vertices they are 0 1 2 and 1 2 3. The
        // highest t + k is c + 2, the last vertex, so the remainder only matters if the counts
        // above are changed.
        for (int t = 0; t < 1 + c; ++t)
            for (int k = 0; k < 3; ++k)
                comp.indices.push_back(static_cast<std::uint16_t>((t + k) % (3 + c)));
        for (std::size_t k = 0; k < kModelMaterialValues; ++k)
            comp.material.values[k] = 0.1f * static_cast<float>(k);
        // Without names the texture fields keep their defaults; an alpha map is set for version 2
        // alone.
        if (names) {
            comp.material.texture = "textures\\hull" + std::to_string(c) + ".tga";
            if (version == 2)
                comp.material.alphaMap = "textures\\hull_alpha.tga";
        }
        model.components.push_back(std::move(comp));
    }
    Bytes out;
    std::string reason;
    // A refusal is only printed. Whatever is in out is still returned and written as a seed, and
    // the exit code does not change.
    if (!BuildModelFile(model, version, out, &reason))
        std::fprintf(stderr, "fuzz_corpus: model: %s\n", reason.c_str());
    return out;
}

}  // namespace

// Builds and writes the targets one after another; a failed write does not stop the later ones.
// Returns 2 for wrong arguments, 1 when a seed could not be written, otherwise 0.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fuzz_corpus <folder> [folder of archive pictures]\n");
        return 2;
    }
    Writer w(argv[1]);
    // Root of all the demo files read below; the font alone comes from a system path.
    const std::filesystem::path source = KR_SOURCE_DIR;

    // Text, a member in a deeper folder, and one with no bytes at all.
    const std::vector<DataArchiveMember> kr2 = {
        {"DATA\\settings.ini", FromText(kIni)},
        {"DATA\\models\\box.txt", FromText(kBlockText)},
        {"DATA\\empty.bin", {}},
    };
    // The full archive, one with just its first member, one with no members, and one of 300
    // patternless bytes.
    w.Seeds("data_archive",
            {BuildDataArchive(kr2),
             BuildDataArchive(std::vector<DataArchiveMember>(kr2.begin(), kr2.begin() + 1)),
             BuildDataArchive({}),
             BuildDataArchive(std::vector<DataArchiveMember>{{"DATA\\noise.bin", Noise(300)}})});

    // Section line, key line, then the buffer size as one byte. Size 64 holds the whole value,
    // size 8 cuts the 25 characters of the workspace path to at most 7 and a zero, and size 1
    // leaves room for the zero only.
    w.Seeds("ini_file", {FromText(std::string("Sprite 1\nSpeed\n\x40") + kIni),
                         FromText(std::string("Editor settings\nLast workspace\n\x08") + kIni),
                         FromText(std::string("Sprite 1\nBig\n\x01") + kIni)});

    // The second seed asks for the name in lower case, while the text spells it with a capital.
    w.Seeds("block_text", {FromText(std::string("Vertex\n\x40") + kBlockText),
                           FromText(std::string("material\n\x05") + kBlockText)});

    w.Seeds("script", {FromText(kScript), FromText("step 1\n0 press Space\n"),
                       FromText("10 click 1 2 3 extra\n")});

    // Archive pictures: TGA files of each kind the writer makes, a BMP, the pictures of the demo
    // archive when their folder is given, and an "icns" header whose element never ends.
    std::vector<Bytes> pictures = {
        Concat({Bytes{0}, picture::WriteTga(RgbSeed(5, 3), 2, 24)}),
        Concat({Bytes{1}, picture::WriteTga(RgbSeed(4, 4), 10, 32)}),
        Concat({Bytes{0}, picture::WriteTga(RgbSeed(9, 2), 2, 16)}),
        Concat({Bytes{1}, picture::WriteBmp24(RgbSeed(6, 3))}),
        Bytes{0, 'i', 'c', 'n', 's', 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    if (argc == 3) {
        // With the error code, a folder that cannot be opened gives an empty walk instead of an
        // exception, and only the built-in pictures remain.
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(argv[2], ec)) {
            // The comparison is exact, so names ending in .TGA are passed over. The walk has no
            // fixed order, so these seeds, numbered from 5 on, may change places between machines.
            if (e.path().extension() == ".tga")
                pictures.push_back(Concat({Bytes{0}, FromFile(e.path())}));
        }
    }
    w.Seeds("surface_load", pictures);

    const std::filesystem::path castle = source / "demo/kestrunde2/Levels/Castle";
    const Bytes episode = FromFile(castle / "episode.ini");
    // The first byte runs from 0 to 6, with the same episode file under 0, 1 and 2. Seed 3 carries
    // two texts, kept apart by a zero byte.
    w.Seeds("episode_start",
            {Concat({Bytes{0}, episode}), Concat({Bytes{1}, episode}), Concat({Bytes{2}, episode}),
             Concat({Bytes{3}, FromFile(castle / "Monsters.ini"), Bytes{0},
                     FromText("[Hit points]\nKnight = 30\nBat = 5\n")}),
             Concat({Bytes{4}, FromFile(source / "demo/kestrunde2/Elements/Castle.ini")}),
             Concat({Bytes{5}, FromText("*GROUP Stone\n"), FromFile(castle / "groups.ini")}),
             Concat({Bytes{6}, FromFile(castle / "global_sounds.ini")})});

    w.Seeds("music", {Concat({Bytes{0}, FromFile(source / "demo/kestrunde2/Music/Music.ini")}),
                      Concat({Bytes{1}, FromFile(source / "demo/kestrunde2/music_list.ini")}),
                      Concat({Bytes{1}, FromFile(castle / "music_list.ini")})});

    const Bytes font = FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // The second seed is the font cut off after 4096 bytes. The min keeps the range valid for a
    // shorter font, and for the empty one left by a missing file.
    w.Seeds("text_font",
            {font, Bytes(font.begin(), font.begin() + std::min<std::size_t>(font.size(), 4096))});

    w.Seeds("screen_config",
            {FromFile(source / "demo/pelliwhirl/config.xml"),
             FromText("<WAVE STARS=\"1\" SCORE=\"1\">\n"
                      "<MODELS><MODEL FILE_NAME=\"s.mdl\" NAME=\"star\"></MODELS>\n"
                      "<FONTS><FONT FACE=\"f\" SCALE=\"1.0\" NAME=\"t\"></FONTS>\n"
                      "<OBJECT MODEL=\"star\" X=\"1.0\" Y=\"2.0\">\n"
                      "<LEVEL SCORE_FONT=\"t\" LIVES_FONT=\"t\" PERSPECTIVE=\"1\">\n"
                      "<TEXT LETTERS=\"AB\" FONT=\"t\" IN_TIME=\"100\" OUT_TIME=\"100\">\n"
                      "<MUSIC NAME=\"title\"><NEXT_CONFIG NAME=\"game.xml\">\n"
                      "<PROCESS_HIGH_SCORES><PROCESS_HIGH_SCORES_LIST><PROCESS_INFO_MESSAGE>\n"
                      "</WAVE>")});

    // The first archive mixes line ends, leaves its last line open and has an empty member. The
    // second has a capacity of 1 for its single member.
    w.Seeds("resource_archive",
            {ResourceSeed({{"graphics\\loading.tga", Noise(40)},
                           {"levels\\one.lev", FromText("line one\r\nline two\nthree")},
                           {"empty", {}}},
                          16),
             ResourceSeed({{"a", FromText("x")}}, 1)});

    const Bytes text = FromText(std::string(kIni) + kBlockText + kScript);
    Bytes lev = Packed(text);
    // Scrambling works in place and must follow packing. lev is a separate block, so the first
    // seed below stays unscrambled.
    ScrambleLevBytes(lev);
    // Ordinary text, one long run of zeros, noise with next to nothing to compress, and no input
    // at all.
    w.Seeds("packed_block",
            {Packed(text), Packed(Bytes(3000, 0)), Packed(Noise(700)), Packed({}), lev});

    w.Seeds("pack_round_trip", {Concat({U16(0), text}), Concat({U16(200), Noise(600)}),
                                Concat({U16(1), Bytes(2000, 'a')})});

    // Four 16-bit sizes, two single bytes and 64 bytes of noise: 74 bytes whatever the sizes say,
    // so large pictures claim more than the seed holds.
    auto rescale = [](unsigned sw, unsigned sh, unsigned dw, unsigned dh) {
        return Concat({U16(sw), U16(sh), U16(dw), U16(dh), Bytes{1, 2}, Noise(64)});
    };
    w.Seeds("rescale", {rescale(4, 4, 8, 8), rescale(16, 3, 2, 5), rescale(1, 1, 1024, 1),
                        rescale(0, 5, 3, 3), rescale(300, 200, 256, 256)});

    // Odd widths make the BMP rows need padding to a multiple of four: 7 pixels of 3 bytes are 21,
    // padded to 24, and 9 single bytes become 12.
    const picture::RgbPicture rgb = RgbSeed(7, 5);
    const picture::IndexedPicture indexed = IndexedSeed(9, 4);
    // No control byte here, as the target hands its whole input to the decoders. The 17 by 9 JPEG
    // is one pixel over a multiple of 8 each way, which leaves partly filled blocks at the edges.
    w.Seeds("image",
            {picture::WritePcx8(indexed), picture::WritePcx24(rgb), picture::WriteBmp8(indexed),
             picture::WriteBmp8(indexed, 16), picture::WriteBmp24(rgb),
             picture::WriteTga(rgb, 2, 16), picture::WriteTga(rgb, 2, 24),
             picture::WriteTga(rgb, 10, 24), picture::WriteTga(rgb, 10, 32),
             picture::WriteJpeg(rgb, 75), picture::WriteJpeg(RgbSeed(17, 9), 30, true)});

    // The short tables end without a line break after the value, and with a key that has no equals
    // sign.
    w.Seeds("text_table", {Utf16(kTexts), Utf16(":>ONE = 1\n:>TWO = 2"), Utf16(":>K\n")});

    // The first line is the name to look up: one differs from Coin only in case, the other is in
    // no section.
    w.Seeds("frames_holder",
            {FromText(std::string("coin\n") + kFrames), FromText(std::string("Nope\n") + kFrames)});

    w.Seeds("animation_set", {FromText(kAnimationSet),
                              FromText("*PARAMS { *BITMAP_SIZE 4 4 }\n*SURFACE S { *SIZE 2 2 "
                                       "*FILES a a a a a }\n*ANIMATION A { *FRAME S, 4 }\n")});

    constexpr int kRate = 22050;
    std::vector<float> stereo;
    // Samples are interleaved, left then right. The right channel is the left one inverted, so
    // swapped or merged channels would show.
    for (const float s : oggwriter::Tone(440, 0.05, kRate)) {
        stereo.push_back(s);
        stereo.push_back(-s);
    }
    w.Seeds("ogg",
            {oggwriter::EncodeOgg(oggwriter::Tone(880, 0.1, kRate), 1, kRate),
             oggwriter::EncodeOgg(stereo, 2, kRate, 0.1f), oggwriter::EncodeOgg({}, 1, 11025)});

    Bytes song = {1};  // an odd first byte: a module follows
    const auto mod = modwriter::MakeDemoSong(0);
    song.insert(song.end(), mod.begin(), mod.end());
    w.Seeds("arcade_sound",
            {wavwriter::Wave(1, 22050, 16, 64), wavwriter::Wave(2, 11025, 8, 32),
             oggwriter::EncodeOgg(oggwriter::Tone(880, 0.05, kRate), 1, kRate), song});

    // The umlaut is the single byte E4, not UTF-8. One colour mark has no hex digits and another
    // is never closed. The second text has a 300-letter line and then 41 line breaks.
    w.Seeds("credits_text",
            {FromText("<0xFFD700>Kestrunde 2\r\n\r\n<0xFFFFFF>Programmierung\n  B\xe4rbel\n"
                      "<0x80C0FF>Grafik <0x00FF00>und <0xZZ>Musik<0x12\n\tEnde"),
             FromText(std::string(300, 'W') + "\n" + std::string(40, '\n') + "unten")});

    // One path appears twice in different case, one block has no path, and the last block is not
    // closed.
    w.Seeds(
        "episode_list",
        {FromText("Levels\\Castle\n*EPISODE\n{\n\t*PATH Castle\n}\n*EPISODE {\n*PATH CASTLE\n}\n"
                  "*EPISODE\n{\n*NAME x\n}\n*EPISODE\n{\n*PATH Forest"),
         FromText("..\\..\\x\n57.\n*EPISODE\n*EPISODE {*PATH a\tb}")});
    // Item definitions (first byte even) and a weapon description (odd).
    w.Seeds("definitions",
            {FromText(std::string(1, '\0') +
                      "*ITEM Gold\n{\n *ANIMATION_FILE Set\n *SCORE 10\n *SOUND Items.Pickup\n"
                      " *PICKUP_EFFECT HEALTH, 25 1\t2\n}\n*ITEM Bad\n{\n *SCORE 1\n}\n"),
             FromText("\x01*WEAPON\n{\n *NAME bt_fireball\n *STRENGTH 10\n *SPEED 0.5\n"
                      " *DYNAMIC_COLOR 255,128 0\n *MOVE_START multi 5 20\n *UNLIMITED\n}\n")});

    // Covers a slot with nothing after it, a 60-letter name, and a block whose opening brace is
    // absent.
    w.Seeds("default_weapons",
            {FromText("*DEFAULT_WEAPON\n{\n\t*SLOT1 bt_club, 3\n\t*SLOT2\tbt_bow\t2\n"
                      "\t*slot6 \n\t*OFFSETX 12\n\t*OFFSETY -30\n}\n"),
             FromText("*DEFAULT_WEAPON {*SLOT1 " + std::string(60, 'n') + " 9}"),
             FromText("*DEFAULT_WEAPON\n*SLOT1 a")});

    // Both versions, a model with no components, and one with three components and no texture
    // names.
    w.Seeds("model_file",
            {Model(1, 1, true), Model(2, 2, true), Model(2, 0, false), Model(1, 3, false)});
    w.Seeds(
        "markup_tag",
        {FromText("<WAVE STARS=\"1\" SCORE=\"1\">\r\n<LEVEL PERSPECTIVE=\"1\">\r\n"
                  "  <ALIEN MODEL=\"a0\" X=\"-2.5\">\r\n    <STAGE SPEED=\"12abc\"/>\r\n"
                  "    <POINT X=\"1\" Y=\"2\" />\r\n  </ALIEN>\r\n"
                  "<TEXT COLOUR=\"FF8000\">\r\n<NEXT_CONFIG NAME=\"level1.xml\">\r\n</WAVE>\r\n"),
         FromText("<FONTS>\n<FONT NAME=\"a\"/>\n</FONTS"),
         FromText("<T A=1 B=\"2\"><U>\n<X\tY=\"\" / Z=\"3\">")});
    // One level with an entry in every list filled below, so each kind of record is written and
    // parsed at least once.
    LevelFileData level;
    level.ambient = 0x9090A0;
    std::snprintf(level.background, sizeof level.background, "Back01");
    level.lights.push_back({0xFFA040, 136, 72, 96, 2, 0});
    for (int i = 0; i < 3; ++i) {
        LevelFileElement e;
        std::snprintf(e.name, sizeof e.name, "Wall01");
        e.x = 32 * i;
        e.y = 512;
        // The third element has the extra bit, giving 0x23 where the others have 0x03.
        e.flags = 0x03 | (i == 2 ? 0x20 : 0);
        level.elements.push_back(e);
    }
    level.creatures.push_back({3, 0, 400, 500, 40, 1});
    LevelFileItem gold;
    std::snprintf(gold.name, sizeof gold.name, "Gold");
    gold.x = 200;
    gold.y = 500;
    gold.value = 10;
    level.items.push_back(gold);
    LevelFileSound drip;
    std::snprintf(drip.name, sizeof drip.name, "Level.WaterSplash");
    drip.volume = 60;
    drip.periodMax = 5000;
    level.sounds.push_back(drip);
    level.silencedKeys.push_back(0x00640064);
    // The third seed is message text, not a level: the target also stores its input as the level's
    // .txt file, and this one gives that reader something to parse.
    w.Seeds("level_file",
            {WriteLevelFile(level), WriteLevelFile(LevelFileData{}),
             FromText("*MESSAGE\n{\n\t*POSX 10\n\t*POSY 20\n\t*TEXT one\\ntwo\n}\n")});
    // A score (four bytes), then a table file: whole, short, and one with full names.
    auto table = [](int records, char fill) {
        // Each record is 72 bytes: 64 for the name, four for the score, and four left zero. Fill 0
        // gives the name "..." with zeros after it; any other fill takes all 64 bytes and leaves
        // no terminator.
        Bytes out;
        for (int r = 0; r < records; ++r) {
            Bytes record(72, 0);
            for (int i = 0; i < (fill ? 64 : 3); ++i) record[i] = fill ? fill : '.';
            // Falls by 2000 a rank, from 20000 to 2000 in the tenth record; an eleventh would be
            // 0.
            const std::uint32_t score = 20000 - 2000 * r;
            for (int i = 0; i < 4; ++i)
                record[64 + i] = static_cast<std::uint8_t>(score >> (8 * i));
            out.insert(out.end(), record.begin(), record.end());
        }
        return out;
    };
    // The scores are stored low byte first. 10 27 00 00 is 10000, a tie with the sixth record; the
    // next is the largest 32-bit value, over a table of three records; the last is 0, below every
    // entry.
    w.Seeds("high_score_file", {Concat({Bytes{0x10, 0x27, 0, 0}, table(10, 0)}),
                                Concat({Bytes{0xFF, 0xFF, 0xFF, 0x7F}, table(3, 0)}),
                                Concat({Bytes{0, 0, 0, 0}, table(10, 'N')})});
    w.Seeds("save_file",
            {FromText("\x01[save game]\nepisode = 0\nhero    = 2\nlevel_x = 3\nlevel_y = 1\n"
                      "\n\n[belt_slot_0]\nname  = Axe\nitem  = 0\nmana  = 5\nlevel = 1\n"
                      "\n[visited screens]\n3_1=1\n\n[keys]\nkey 0 = 3,1,40,50,0\n"
                      "\n[taken items]\n3_1_10_20=1\n\n\n"),
             FromText(std::string("\0", 1) +
                      "d41d8cd98f00b204e9800998ecf8427e\n[save game]\nepisode = 1\n")});
    w.Seeds("model_section",
            {FromText("<MODEL FILE_NAME=\"a.mdl\" NAME=\"ship\" COLOR1=\"00FF00\" SCALE=\"2\">\n"
                      "<MODEL FILE_NAME=\"v*.mdl\" NAME=\"a\" TIMES=\"3\" RED2=\"10\">\n"
                      "<MODEL FILE_NAME=\"b.mdl\" NAME=\"ship\">\n</MODELS>\n<FONTS>"),
             FromText("<MODEL FILE_NAME=\"a.mdl\" NAME=\"n\" TIMES=\"300\"><MODEL NAME=\"x\">")});
    // One list goes on after its END line; the other has a line of over 40 characters and no final
    // line break.
    w.Seeds("glyph_list", {FromText("fA\nfB\r\nf{\nEND\nfC\n"),
                           FromText("f\nfZ0123456789012345678901234567890123456789\nf9")});
    // 1e39 is too large for a float and -1e30 for an int, and one number is the word nan.
    w.Seeds("object_definition",
            {FromText("<OBJECT MODEL=\"a\" X=\"-2.5\" Y=\"1e39\" POINTS=\"2.9\" SINUS=\"2\"\n"
                      " LINK=\"LINK_EXIT\" EXPLOSION_COLOR=\"COLOR_RED\" RADIUS=\"0\">\n"
                      "<OBJECT COLLISION_MODEL=\"b\" MODEL=\"missing\" POINTER=\"1\"/>"),
             FromText("<OBJECT LINK=\"LINK_TO_MENU_AND_MORE\" POINTS=\"-1e30\" DECAY=\"nan\">")});
    // The second alien copies the one before it and names it as parent. The last text copies an
    // alien never defined and leaves its tags open.
    w.Seeds(
        "alien_definition",
        {FromText("<ALIEN NAME=\"a\" MODEL=\"a\" X=\"1\" FIRE_FREQUENCY=\"10\" ROTATED=\"30\">\n"
                  "<POINT TYPE=\"ATTACK\" X=\"1\" SPEED=\"3\" XDIR=\"1\"/>\n"
                  "<STAGE NUMBER=\"0\" BANK=\"0\" TYPE=\"ALIEN_ATTACKING\" CLUSTER=\"2\"/>\n"
                  "</ALIEN>\n<ALIEN COPY_PREVIOUS_ALIEN=\"1\" OFFSET_ALL_X=\"FLIP\" "
                  "PARENT=\"a\">\n<POINT TYPE=\"CLEAR_ATTACK\"/></ALIEN>"),
         FromText("<ALIEN COPY_ALIEN=\"a\" MODEL=\"nothing\"><STAGE NUMBER=\"24\" "
                  "BANK=\"1\" CLUSTER=\"32\"><POINT TYPE=\"DIVE\"")});
    // Only failed writes count here; absent source files and refused models were merely printed.
    return w.ok() ? 0 : 1;
}
