// The HTTP GET against a server on 127.0.0.1 started by each test.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Http.h"
#include "support/LocalHttpServer.h"

namespace {

using testsupport::HttpReplyBytes;
using testsupport::LocalHttpServer;

// Both timeouts are finite so that a hanging request ends a test instead of blocking the whole
// run. Tests about timing rely on the 10 second total being longer than the bounds they check.
platform::HttpRequest RequestTo(const std::string& url) {
    platform::HttpRequest r;
    r.url = url;
    r.connectTimeoutMs = 5000;
    r.totalTimeoutMs = 10000;
    return r;
}

TEST(HttpTest, SendsWhatTheCallerGivesAndReadsTheReply) {
    // The body is 2 + 2 + 4 = 8 bytes, which is the Content-Length checked below. Its CR LF is
    // plain content and must come back unchanged.
    LocalHttpServer server(HttpReplyBytes(200, "OK\r\nmore"));
    platform::HttpRequest r = RequestTo(server.Url() + "/kr2best/score.php3?a=1&b=%20");
    r.agent = "Agent of the session";
    r.referrer = "The referrer";
    // The list covers three rules. A User-Agent given here replaces r.agent. A second header whose
    // name differs only in case is dropped, so the first Accept wins. An entry with a line break
    // inside is dropped whole, so not even its X-Bad part is sent.
    r.headers = {"Accept: text/*,*/*", "User-Agent: Client agent.",
                 "Content-type: application/x-httpd-cgi", "accept: dropped/duplicate",
                 "X-Bad: one\r\nX-Injected: two"};
    r.body = "a=1&b=%20";
    platform::HttpReply reply;
    int error = -1;
    // Starts with content to show that a successful call clears the text.
    std::string text = "stale";
    ASSERT_EQ(platform::HttpGet(r, &reply, &error, &text), 1) << text;
    EXPECT_EQ(error, platform::HttpErrorNone);
    EXPECT_EQ(text, "");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "OK\r\nmore");
    EXPECT_NE(reply.headers.find("Content-Length: 8"), std::string::npos);

    // Stops the test here if the count is wrong, since the next line indexes the first request.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string req = server.Requests()[0];
    EXPECT_EQ(req.rfind("GET /kr2best/score.php3?a=1&b=%20 HTTP/1.1\r\n", 0), 0u) << req;
    for (const char* line : {"\r\nAccept: text/*,*/*\r\n", "\r\nUser-Agent: Client agent.\r\n",
                             "\r\nContent-type: application/x-httpd-cgi\r\n",
                             "\r\nReferer: The referrer\r\n", "\r\nContent-Length: 9\r\n"})
        EXPECT_NE(req.find(line), std::string::npos) << line << "\n" << req;
    // A GET with a body must not gain headers that the caller did not ask for, such as Expect or a
    // form content type.
    for (const char* absent : {"dropped/duplicate", "Agent of the session", "X-Injected", "X-Bad",
                               "Expect:", "x-www-form-urlencoded"})
        EXPECT_EQ(req.find(absent), std::string::npos) << absent << "\n" << req;
    // The last 13 bytes are the 4 that close the headers plus the 9 of the body, so nothing
    // follows the body.
    EXPECT_EQ(req.substr(req.size() - 13), "\r\n\r\na=1&b=%20");
}

TEST(HttpTest, WithoutHeadersTheAgentIsSentAndNoBody) {
    LocalHttpServer server(HttpReplyBytes(200, ""));
    platform::HttpRequest r = RequestTo(server.Url() + "/x");
    r.agent = "Agent of the session";
    platform::HttpReply reply;
    // The error and text pointers may be null when the caller does not want them.
    ASSERT_EQ(platform::HttpGet(r, &reply, nullptr, nullptr), 1);
    const std::string req = server.Requests().at(0);
    EXPECT_NE(req.find("\r\nUser-Agent: Agent of the session\r\n"), std::string::npos) << req;
    EXPECT_EQ(req.find("Content-Length"), std::string::npos) << req;
    // The request stops at the blank line that closes the headers, so no body was sent.
    EXPECT_EQ(req.substr(req.size() - 4), "\r\n\r\n");
}

TEST(HttpTest, AnHttpErrorIsAReplyWithItsStatus) {
    LocalHttpServer server(HttpReplyBytes(404, "Not here"));
    platform::HttpReply reply;
    int error = -1;
    // The result 1 means that a reply arrived, whatever its status. Callers have to look at
    // reply.status to tell a 404 from a 200.
    ASSERT_EQ(platform::HttpGet(RequestTo(server.Url() + "/none"), &reply, &error, nullptr), 1);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "Not here");
    EXPECT_EQ(error, platform::HttpErrorNone);
}

// A body above the limit fails, whether announced by its length or only streamed.
TEST(HttpTest, AnOversizedReplyFails) {
    for (bool withLength : {true, false}) {
        LocalHttpServer server(HttpReplyBytes(200, std::string(100000, 'x'), withLength));
        platform::HttpRequest r = RequestTo(server.Url() + "/big");
        r.maxReplyBytes = 65536;
        platform::HttpReply reply;
        int error = 0;
        std::string text;
        EXPECT_EQ(platform::HttpGet(r, &reply, &error, &text), 0) << withLength;
        EXPECT_EQ(error, platform::HttpErrorReplyTooLarge) << withLength;
        EXPECT_EQ(text, "The server's reply is too large");
        // The part received before the limit was passed is not handed out.
        EXPECT_EQ(reply.body, "");
    }
    // Exactly at the limit is fine.
    LocalHttpServer server(HttpReplyBytes(200, std::string(1000, 'y'), false));
    platform::HttpRequest r = RequestTo(server.Url() + "/edge");
    // The limit is inclusive: 1000 bytes pass with a limit of 1000.
    r.maxReplyBytes = 1000;
    platform::HttpReply reply;
    EXPECT_EQ(platform::HttpGet(r, &reply, nullptr, nullptr), 1);
    EXPECT_EQ(reply.body.size(), 1000u);
}

// Replies that are not HTTP, or whose headers outgrow every limit, fail with their own text.
TEST(HttpTest, MalformedRepliesFailWithTheirOwnText) {
    struct Row {
        std::string reply;
        int error;
        const char* text;
    };
    std::string manyHeaders = "HTTP/1.1 200 OK\r\n";
    // Each line has at most 27 bytes, yet together they come to about 107,000. The row that uses
    // them therefore tests the headers as a whole, while the row with one header of 200,000 bytes
    // tests a single long line.
    for (int i = 0; i < 4000; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": abcdefghij\r\n";
    const Row rows[] = {
        {"SSH-2.0-OpenSSH_9.2\r\n\r\n", platform::HttpErrorInvalidServerResponse,
         "The server response could not be parsed"},
        {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(200000, 'a') + "\r\n\r\nOK",
         platform::HttpErrorReplyTooLarge, "The server's reply is too large"},
        {manyHeaders + "\r\nOK", platform::HttpErrorReplyTooLarge,
         "The server's reply is too large"},
    };
    for (const Row& row : rows) {
        LocalHttpServer server(row.reply);
        int error = 0;
        std::string text;
        platform::HttpReply reply;
        // The replies can be huge, so a failure message quotes just the first 20 bytes.
        EXPECT_EQ(platform::HttpGet(RequestTo(server.Url() + "/x"), &reply, &error, &text), 0)
            << row.reply.substr(0, 20);
        EXPECT_EQ(error, row.error) << row.reply.substr(0, 20);
        EXPECT_EQ(text, row.text) << row.reply.substr(0, 20);
    }
}

// A server that sends a byte a second ends the request after the low-speed time, long
// before the total timeout.
TEST(HttpTest, ATricklingServerFailsAfterTheLowSpeedTime) {
    // The bytes keep coming, so the connection is never idle; what ends the request is their rate.
    LocalHttpServer server(HttpReplyBytes(200, "OK"), /*stall=*/false, /*trickleMs=*/1000);
    platform::HttpRequest r = RequestTo(server.Url() + "/slow");
    r.lowSpeedSeconds = 2;
    int error = 0;
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::HttpGet(r, nullptr, &error, &text), 0);
    // The total timeout reports the same error, so the time is what tells the two apart: 6 seconds
    // lies well below the 10 seconds set by RequestTo.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    EXPECT_EQ(error, platform::HttpErrorTimeout);
    EXPECT_EQ(text, "The operation timed out");
}

TEST(HttpTest, CancelFromAnotherThreadEndsARequestMidway) {
    // The stalled server takes the request but does not answer, so within the 5 seconds checked
    // below only the cancel can end the call.
    LocalHttpServer server(HttpReplyBytes(200, "late"), /*stall=*/true);
    platform::HttpCancel cancel;
    int result = -1, error = 0;
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    // The thread writes result, error and text by reference. The test reads them only after
    // join(), which orders those writes before the reads.
    std::thread worker([&] {
        platform::HttpReply reply;
        result =
            platform::HttpGet(RequestTo(server.Url() + "/slow"), &reply, &error, &text, &cancel);
    });
    // Waits until the request has reached the server, so the cancel hits a transfer under way and
    // not a call that has yet to start.
    ASSERT_TRUE(server.WaitForRequests(1));
    cancel.Cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, platform::HttpErrorCancelled);
    EXPECT_EQ(text, "The operation was canceled");

    // A token cancelled before the call sends nothing.
    platform::HttpReply reply;
    // The token stays cancelled after its first use, so a new request needs a fresh HttpCancel.
    // The request count of 1 below shows that the server saw nothing of this call.
    EXPECT_EQ(
        platform::HttpGet(RequestTo(server.Url() + "/again"), &reply, &error, nullptr, &cancel), 0);
    EXPECT_EQ(error, platform::HttpErrorCancelled);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpTest, AServerThatNeverAnswersTimesOut) {
    LocalHttpServer server(HttpReplyBytes(200, "late"), /*stall=*/true);
    platform::HttpRequest r = RequestTo(server.Url() + "/slow");
    // Replaces the 10 seconds from RequestTo. The server does accept the connection, so this is
    // the total time running out and not the connect time.
    r.totalTimeoutMs = 300;
    int error = 0;
    EXPECT_EQ(platform::HttpGet(r, nullptr, &error, nullptr), 0);
    EXPECT_EQ(error, platform::HttpErrorTimeout);
}

TEST(HttpTest, FailuresBeforeAnyReply) {
    struct Row {
        std::string url;
        int error;
        const char* text;
    };
    // The first row gets as far as connecting to a port that refuses. The others fail on the URL
    // itself: a scheme other than HTTP, a blank, a line break, or an IPv6 bracket left open. A
    // line break let through would end the request line early and turn the rest into a header.
    const Row rows[] = {
        {"http://127.0.0.1:" + std::to_string(testsupport::RefusingPort()) + "/x",
         platform::HttpErrorCannotConnect, "A connection with the server could not be established"},
        {"ftp://127.0.0.1/x", platform::HttpErrorUnrecognizedScheme,
         "The URL does not use a recognized protocol"},
        {"file:///etc/passwd", platform::HttpErrorUnrecognizedScheme,
         "The URL does not use a recognized protocol"},
        {"http://127.0.0.1/a b", platform::HttpErrorInvalidUrl, "The URL is invalid"},
        {"http://127.0.0.1/a\r\nX: y", platform::HttpErrorInvalidUrl, "The URL is invalid"},
        {"http://[::1/x", platform::HttpErrorInvalidUrl, "The URL is invalid"},
    };
    for (const Row& row : rows) {
        int error = 0;
        std::string text;
        platform::HttpReply reply;
        EXPECT_EQ(platform::HttpGet(RequestTo(row.url), &reply, &error, &text), 0) << row.url;
        EXPECT_EQ(error, row.error) << row.url;
        EXPECT_EQ(text, row.text) << row.url;
    }
}

}  // namespace
