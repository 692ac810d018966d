#include <gtest/gtest.h>

#include "platform/WebBrowser.h"

namespace {

// Only web addresses reach the desktop's opener; nothing here starts a browser.
TEST(WebBrowserTest, RefusesEverythingButWebAddresses) {
    for (const char* address : {"", "file:///etc/passwd", "--help", "/usr/bin/xterm",
                                "javascript:alert(1)", "HTTP//host", "ftp://host/", " http://x"})
        EXPECT_EQ(platform::OpenWebAddress(address), 0) << address;
}

}  // namespace
