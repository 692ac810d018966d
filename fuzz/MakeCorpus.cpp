// Writes the seed corpus of every fuzz target, made with the project's own writers:
// fuzz_corpus <folder> gives <folder>/<target>/seed-<n> files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/DataFile.h"
#include "platform/Png.h"
#include "render3d/PackedBlock.h"
#include "render3d/ResourceArchive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view s) {
    return {s.begin(), s.end()};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes U16(unsigned v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

class Writer {
public:
    explicit Writer(std::filesystem::path root) : root_(std::move(root)) {}

    void Seeds(const std::string& target, const std::vector<Bytes>& seeds) {
        const auto dir = root_ / target;
        std::filesystem::create_directories(dir);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const auto path = dir / ("seed-" + std::to_string(i));
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || (!seeds[i].empty() &&
                       std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size())) {
                std::perror(path.c_str());
                ok_ = false;
            }
            if (f)
                std::fclose(f);
        }
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path root_;
    bool ok_ = true;
};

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

platform::RgbaImage Picture(int w, int h) {
    platform::RgbaImage image{w, h, {}};
    for (int i = 0; i < w * h; ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>(i * 37));
        image.pixels.push_back(static_cast<std::uint8_t>(i * 11 + 5));
        image.pixels.push_back(static_cast<std::uint8_t>(255 - i));
        image.pixels.push_back(static_cast<std::uint8_t>(i % 2 ? 255 : 128));
    }
    return image;
}

Bytes Packed(const Bytes& input) {
    Bytes out;
    PackBlock(input, out, 4096, nullptr, false);
    return out;
}

Bytes Noise(std::size_t n) {
    Bytes out(n);
    std::uint32_t x = 12345;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

Bytes ResourceSeed(const std::vector<ArchiveMember>& members, std::uint8_t capacity) {
    Bytes index;
    Bytes data;
    BuildArchive(members, index, data);
    return Concat({Bytes{capacity}, U16(static_cast<unsigned>(index.size())), index, data});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_corpus <folder>\n");
        return 2;
    }
    Writer w(argv[1]);

    const std::vector<DataArchiveMember> kr2 = {
        {"DATA\\settings.ini", FromText(kIni)},
        {"DATA\\models\\box.txt", FromText(kBlockText)},
        {"DATA\\empty.bin", {}},
    };
    w.Seeds("data_archive",
            {BuildDataArchive(kr2),
             BuildDataArchive(std::vector<DataArchiveMember>(kr2.begin(), kr2.begin() + 1)),
             BuildDataArchive({}),
             BuildDataArchive(std::vector<DataArchiveMember>{{"DATA\\noise.bin", Noise(300)}})});

    w.Seeds("ini_file", {FromText(std::string("Sprite 1\nSpeed\n\x40") + kIni),
                         FromText(std::string("Editor settings\nLast workspace\n\x08") + kIni),
                         FromText(std::string("Sprite 1\nBig\n\x01") + kIni)});

    w.Seeds("block_text", {FromText(std::string("Vertex\n\x40") + kBlockText),
                           FromText(std::string("material\n\x05") + kBlockText)});

    w.Seeds("script", {FromText(kScript), FromText("step 1\n0 press Space\n"),
                       FromText("10 click 1 2 3 extra\n")});

    w.Seeds("png", {platform::EncodePng(Picture(1, 1)), platform::EncodePng(Picture(3, 2)),
                    platform::EncodePng(Picture(17, 5))});

    w.Seeds("resource_archive",
            {ResourceSeed({{"graphics\\loading.tga", Noise(40)},
                           {"levels\\one.lev", FromText("line one\r\nline two\nthree")},
                           {"empty", {}}},
                          16),
             ResourceSeed({{"a", FromText("x")}}, 1)});

    const Bytes text = FromText(std::string(kIni) + kBlockText + kScript);
    Bytes lev = Packed(text);
    ScrambleLevBytes(lev);
    w.Seeds("packed_block",
            {Packed(text), Packed(Bytes(3000, 0)), Packed(Noise(700)), Packed({}), lev});

    w.Seeds("pack_round_trip", {Concat({U16(0), text}), Concat({U16(200), Noise(600)}),
                                Concat({U16(1), Bytes(2000, 'a')})});

    auto rescale = [](unsigned sw, unsigned sh, unsigned dw, unsigned dh) {
        return Concat({U16(sw), U16(sh), U16(dw), U16(dh), Bytes{1, 2}, Noise(64)});
    };
    w.Seeds("rescale", {rescale(4, 4, 8, 8), rescale(16, 3, 2, 5), rescale(1, 1, 1024, 1),
                        rescale(0, 5, 3, 3), rescale(300, 200, 256, 256)});
    return w.ok() ? 0 : 1;
}
