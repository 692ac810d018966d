// The level file reader: the input is a whole level file. A file the parser accepts must
// write back to bytes that parse to the same records; then the file and its message file
// (the same bytes) are read into a level as the game does.
#include <cstdint>
#include <span>
#include <string>

#include "Engine/DataFile.h"
#include "FuzzSupport.h"
#include "QuietLog.h"
#include "game/Level.h"
#include "game/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLogOnce();
    const std::span<const std::uint8_t> bytes(data, size);

    LevelFileData parsed;
    if (ParseLevelFile(bytes, parsed) == LevelFileStatus::Ok) {
        const std::vector<std::uint8_t> written = WriteLevelFile(parsed);
        LevelFileData again;
        if (ParseLevelFile(written, again) != LevelFileStatus::Ok ||
            WriteLevelFile(again) != written)
            __builtin_trap();  // the writer and the reader disagree
        if (written.size() > size)
            __builtin_trap();  // the records kept cannot need more than the file held
    }

    const std::string path = fuzzsupport::WriteScratchFile("Level_000_000", bytes);
    fuzzsupport::WriteScratchFile("Level_000_000.txt", bytes);
    Level level(0);
    level.LoadFile(path.c_str());
    level.BuildCollisionGrid();
    for (int r = -1; r <= 35; ++r) (void)level.GetCell(r, r + 14);
    return 0;
}
