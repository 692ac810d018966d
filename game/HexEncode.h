#pragma once
#include <cstddef>
#include <cstdint>

// Writes two lower-case hex digits per byte, high nibble first, then a terminating zero;
// out must hold 2 * length + 1 characters.
void HexEncode(const std::uint8_t* bytes, std::size_t length, char* out);

#include <string>
#include <string_view>

// The MD5 digest of the text as 32 lower-case hex digits; empty if the digest fails.
std::string Md5Hex(std::string_view text);
