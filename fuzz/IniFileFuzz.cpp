// The INI reader: the first input line names a section, the second a key, a byte sets the
// size of the caller's buffer, and the rest is the file text, read from a loose file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/IniFile.h"
#include "FuzzSupport.h"
#include "QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLogOnce();
    fuzzsupport::Input in(data, size);
    const std::string section(in.Line());
    const std::string key(in.Line());
    const int outSize = in.Byte();
    const std::string path = fuzzsupport::WriteScratchFile("fuzz.ini", in.Rest());

    IniFile ini(path.c_str());
    for (int n = 0; n < 4096 && ini.ReadLine(); ++n) {
    }
    ini.FindSection(section.c_str());
    ini.SelectSection(section.c_str());

    std::vector<char> out(static_cast<std::size_t>(outSize) + 1, '\x7f');
    const int len = ini.GetString(section.c_str(), key.c_str(), "default", out.data(), outSize);
    if (outSize > 0 && (len < 0 || len >= outSize || out[static_cast<std::size_t>(len)] != '\0'))
        __builtin_trap();
    if (out[static_cast<std::size_t>(outSize)] != '\x7f')
        __builtin_trap();  // written past the size given
    ini.GetString(nullptr, key.c_str(), nullptr, out.data(), outSize);
    ini.GetInt(section.c_str(), key.c_str(), -1);
    if (const char* value = ini.FindKey(section.c_str(), key.c_str()))
        (void)std::strlen(value);
    return 0;
}
