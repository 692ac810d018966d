/*
 * Checks two parts of the error text code: the lookup that turns a 32-bit result code into a fixed
 * text, and the buffer that r3d_SetError fills and r3d_GetErrorText reads back. A code outside the
 * table gives "Unrecognized error value.", while code 0 gives an empty text. The tests use that
 * fallback text to tell a listed code from an unlisted one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render3d/ErrorText.h"

TEST(ErrorText, TableGivesTheTextsOfTheCodes) {
    struct Row {
        std::uint32_t code;
        // A std::string makes the comparison below go by content; two char pointers would be
        // compared by address.
        std::string expected;
    } rows[] = {
        {0, ""},
        {1, "Unrecognized error value."},
        {0x7FFFFFFFu, "Unrecognized error value."},
        {0x81000004u, "Unrecognized error value."},
        {0x80004001u, "Action not supported."},
        {0x80004005u, "Generic failure."},
        {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation."},
        {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
        {0x88760313u, "The file was not found."},
        {0x887602D0u, "D3DERR_TEXTURE_NO_SUPPORT"},
        {0x887602EEu, "D3DERR_LIGHT_SET_FAILED"},
        {0x8876030Du, "D3DRMERR_BADOBJECT"},
        {0x88760319u, "D3DRMERR_UNABLETOEXECUTE"},
        {0x887602CEu, "Unrecognized error value."},  // 718 is not in the table
        {0x88760000u + 222, "Unrecognized error value."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(r3d_ErrorText(row.code), row.expected) << std::hex << row.code;
    }
    // rfind limited to position 0 is a prefix test: it gives 0 only when the text starts with
    // these words.
    EXPECT_EQ(std::string(r3d_ErrorText(0x887601C2u))
                  .rfind("Access to this surface is being refused because the surface memory is "
                         "gone.",
                         0),
              0u);
    EXPECT_STREQ(r3d_ErrorText(0x8876017Cu), r3d_ErrorText(0x8007000Eu));
}

TEST(ErrorText, EveryListedDirectDrawCodeHasItsOwnText) {
    const int listed[] = {5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160,
                          170, 180, 205, 210, 212, 215, 220, 225, 230, 240, 250, 255, 260, 280,
                          290, 310, 316, 317, 320, 330, 335, 340, 350, 360, 380, 382, 384, 387,
                          400, 410, 420, 430, 440, 450, 460, 470, 480, 490, 510, 520, 537, 540};
    auto known = [](int n) {
        return std::strcmp(r3d_ErrorText(0x88760000u + n), "Unrecognized error value.") != 0;
    };
    for (int n : listed) EXPECT_TRUE(known(n)) << n;
    for (int n = 560; n <= 589; ++n) EXPECT_TRUE(known(n)) << n;
    for (int n : {700, 701, 727, 728, 734, 740, 741, 742}) EXPECT_TRUE(known(n)) << n;
    for (int n = 710; n <= 717; ++n) EXPECT_TRUE(known(n)) << n;
    for (int n = 781; n <= 793; ++n) EXPECT_TRUE(known(n)) << n;
    // Several of these sit right beside a listed run: 590 follows 560 to 589, and 780 and 794
    // enclose 781 to 793.
    for (int n : {0, 1, 590, 702, 726, 733, 743, 751, 780, 794}) EXPECT_FALSE(known(n)) << n;
}

TEST(ErrorText, SetErrorBuildsThreeLinesAndCutsLongTexts) {
    r3d_SetError("f", "m", 0);
    // Code 0 has an empty text, but its line still ends with a newline, hence two at the end.
    EXPECT_STREQ(r3d_GetErrorText(), "f\nm\n\n");
    r3d_SetError("r3d_PageFlip", "_r3d_FrontBuffer4->Blt()", 0x80004005u);
    EXPECT_STREQ(r3d_GetErrorText(), "r3d_PageFlip\n_r3d_FrontBuffer4->Blt()\nGeneric failure.\n");
    const std::string longText(6000, 'x');
    r3d_SetError("f", longText.c_str(), 0);
    const std::string cut = r3d_GetErrorText();
    // Uncut, the result would have 6,004 characters: "f", the 6,000 and three newlines. One byte
    // of the buffer goes to the terminating zero.
    EXPECT_EQ(cut.size(), kR3dErrorBufferSize - 1);
    EXPECT_EQ(cut.substr(0, 3), "f\nx");
}
