/*
 * Checks that HexEncode writes lowercase, zero-padded, terminated hex, first over small byte lists
 * and then over a digest from OpenSSL.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "game/HexEncode.h"

TEST(HexEncode, Table) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        const char* hex;
    } rows[] = {{{}, ""}, {{0x00}, "00"}, {{0xAB, 0x01, 0xFF}, "ab01ff"}};
    for (const Row& r : rows) {
        // Two digits a byte plus the terminator; the question marks would expose a missing
        // terminator.
        std::string out(2 * r.bytes.size() + 1, '?');
        HexEncode(r.bytes.data(), r.bytes.size(), out.data());
        EXPECT_STREQ(out.c_str(), r.hex);
    }
}

TEST(HexEncode, Md5OfEmptyText) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest("", 0, digest, &len, EVP_md5(), nullptr), 1);
    char out[33];
    HexEncode(digest, len, out);
    EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
}
