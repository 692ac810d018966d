// Save files: the input's first byte chooses whether the rest is read as it stands or is
// first given a matching digest line and banner, so that the INI reading behind the digest
// check is reached; whatever passes must hold only values the game can restore.
#include <cstdint>
#include <string>
#include <vector>

#include "game/HexEncode.h"
#include "game/SaveGames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool sign = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file = text;
    if (sign) {
        const std::size_t open = text.find('[');
        file = Md5Hex(open == std::string::npos ? std::string_view{}
                                                : std::string_view(text).substr(open)) +
               "\n" + std::string(kSaveBanner) + text;
    }
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());  // exactly the file
    const auto values = ParseSaveFile(bytes, 16);
    if (!values)
        return 0;
    if (values->episode < 0 || values->episode >= 16 || (values->hero != 1 && values->hero != 2) ||
        values->levelX < 0 || values->levelX >= 80 || values->levelY < 0 || values->levelY >= 40)
        __builtin_trap();
    for (const SavedBeltSlot& slot : values->belt)
        if (slot.level < 0 || slot.level > 3 || slot.name.size() > 31)
            __builtin_trap();
    for (const auto& key : values->keyTable)
        if (key && (key->column < 0 || key->column >= 80 || key->row < 0 || key->row >= 40))
            __builtin_trap();
    return 0;
}
