/*
 * Writes bytes as lowercase hex and, through OpenSSL, gives a text's MD5 in that form.
 */
#include "game/HexEncode.h"

#include <openssl/evp.h>

// out needs 2 * length + 1 characters: 33 for 16 bytes.
void HexEncode(const std::uint8_t* bytes, std::size_t length, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; ++i) {
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 15];
    }
    *out = '\0';
}

std::string Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
        length != 16)
        return {};
    char hex[33];
    HexEncode(digest, 16, hex);
    return hex;
}
