#pragma once
// Game paths use backslashes and mixed case ("fonts\zepplin.ttf", "Texts\eng\str_eng.txt").
// The resolver maps them onto the file system: '\' becomes '/', and each component is
// looked up exactly first, otherwise as the first case-insensitive match in sorted order.
// Directory listings are cached; the cache is dropped whenever this layer writes a file.
#include <string>
#include <string_view>

namespace platform {

// The path of an existing file or folder for a game path, or an empty string when none
// matches.
std::string ResolveExisting(std::string_view gamePath);

// A path to write a game path to: existing components are matched as above, and a
// missing last component is used as spelt (so a file found as "kestrunde2.ini" is
// written back under that name). Empty when a parent folder is missing.
std::string ResolveForWrite(std::string_view gamePath);

// Forgets the cached folder listings (files were created or removed behind our back).
void ForgetPathCache();

// ASCII-only case-insensitive comparison, whatever the locale.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
