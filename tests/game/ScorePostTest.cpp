// The online score post: the parameter text and its check value, reading the server's
// reply, and the worker against a server on 127.0.0.1, started from the score screen.
#include <chrono>
#include <thread>

#include "ScreenTestFixture.h"
#include "game/GameState.h"
#include "game/ScorePost.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace screentest;
using testsupport::HttpReplyBytes;
using testsupport::LocalHttpServer;

// Fills the record as the form would. Each text is cut to 31 characters, and since the record
// starts zeroed, the last byte of a field remains its terminator.
ScorePostFormRecord Form(const char* name, const char* age, const char* email, const char* country,
                         const char* comment) {
    ScorePostFormRecord f{};
    std::strncpy(f.name, name, 31);
    std::strncpy(f.age, age, 31);
    std::strncpy(f.email, email, 31);
    std::strncpy(f.country, country, 31);
    std::strncpy(f.comment, comment, 31);
    return f;
}

// A copy of the state that the worker and the screen share: the message lines and three flags.
// Being a plain value, it can be compared before and after an event to show that nothing was
// written in between.
struct Shared {
    std::vector<std::string> lines;
    int changed = 0, done = 0, retry = 0;
    bool operator==(const Shared&) const = default;
    // GoogleTest finds this by its name and prints the fields when a comparison of two snapshots
    // fails.
    friend void PrintTo(const Shared& s, std::ostream* os) {
        *os << "changed " << s.changed << " done " << s.done << " retry " << s.retry;
        for (const std::string& line : s.lines) *os << " [" << line << "]";
    }
};

// Copies everything under one hold of the lock, so the lines and flags belong to the same moment
// and the checks can run without blocking a worker. Lines past ScorePostMessageCount are left out.
Shared Snapshot() {
    std::lock_guard<std::mutex> hold(ScorePostLock);
    Shared s;
    s.lines.assign(ScorePostMessages.begin(), ScorePostMessages.begin() + ScorePostMessageCount);
    s.changed = ScorePostMessagesChanged;
    s.done = ScorePostDone;
    s.retry = ScorePostRetry;
    return s;
}

// Puts the globals back to the state before any post. An abandoned worker that is still running
// could write after this, which is why the fixtures join the workers first.
void ResetShared() {
    std::lock_guard<std::mutex> hold(ScorePostLock);
    for (auto& line : ScorePostMessages) line.clear();
    ScorePostMessageCount = ScorePostMessagesChanged = ScorePostDone = ScorePostRetry = 0;
}

// Polls every 5 ms and takes the lock just briefly, so the worker can go on writing. Returns false
// when the time is up; the steady clock keeps a change of the system time from shortening or
// stretching the wait.
bool WaitForDone(int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (Snapshot().done)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(ScorePostParams, TextValuesAreEncodedAndTheCheckValueCoversThemAsTyped) {
    struct Row {
        ScorePostFormRecord form;
        int score;
        const char* params;
    };
    // The expected texts fix the order of the parameters, with crc last, and show that empty
    // fields are still sent. A blank becomes %20 rather than a plus sign, and the Latin-1 byte
    // 0xD6 becomes the single escape %D6.
    const Row rows[] = {
        {Form("Ann", "33", "ann@example.org", "NZ", "Hi & bye"), 19000,
         "name=Ann&score=19000&age=33&e=ann%40example.org&c=NZ&comm=Hi%20%26%20bye"
         "&crc=221990298de89c4d38c531f2e28192c3"},
        {Form("", "", "", "", ""), 0,
         "name=&score=0&age=&e=&c=&comm=&crc=cfcd208495d565ef66e7dff9f98764da"},
        // Typed text that looks like more parameters stays one value; Latin-1 bytes and
        // the other reserved characters are escaped.
        {Form("A=B&score=99999", " 7", "", "\xD6sterreich", "100% sure?#"), -5,
         "name=A%3DB%26score%3D99999&score=-5&age=%207&e=&c=%D6sterreich"
         "&comm=100%25%20sure%3F%23&crc=53410834653c6e0bd5812124b1afd531"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BuildScorePostParams(row.form, row.score), row.params);
    }
    // Letters, digits and the four marks "-._~" stay as they are; the plus sign, slash, carriage
    // return and newline are escaped.
    EXPECT_EQ(UrlEncodeQueryValue("az-._~AZ09+/\r\n"), "az-._~AZ09%2B%2F%0D%0A");

    // A full field (31 characters) is taken whole and nothing past it.
    ScorePostFormRecord full = Form("", "", "", "", "");
    // Fills all 32 bytes, leaving no zero to stop at. Exactly 32 letters are expected, so the
    // reader has to stop at the field's size and not run on into whatever follows.
    std::memset(full.comment, 'c', sizeof full.comment);  // no terminator at all
    const std::string params = BuildScorePostParams(full, 1);
    EXPECT_NE(params.find("&comm=" + std::string(32, 'c') + "&crc="), std::string::npos);
}

TEST(ScorePostReply, FirstLineAndWhatItMeans) {
    // A line ends at a carriage return, newline, tab or zero byte, and after 1023 characters at
    // the latest. A body that begins with a newline gives an empty line. The explicit length 5
    // keeps the zero byte inside the string.
    const std::pair<std::string, std::string> lines[] = {
        {"OK", "OK"},
        {"OK\r\nsecond line", "OK"},
        {"CRC is wrong!\tmore", "CRC is wrong!"},
        {"\nOK", ""},
        {std::string("ab\0cd", 5), "ab"},
        {std::string(2000, 'a'), std::string(1023, 'a')},
        {"", ""},
    };
    for (const auto& [body, line] : lines) EXPECT_EQ(ScoreReplyFirstLine(body), line) << body;

    struct Row {
        const char* line;
        const char* message;  // null: none
        bool ok;
    };
    // Case doesn't matter, but the whole line has to match: "OK " with a blank at the end counts
    // as unknown. The four refusals the game knows add no message of their own, while an unknown
    // or empty line does.
    const Row rows[] = {
        {"OK", "Your result has been sent.", true},
        {"ok", "Your result has been sent.", true},
        {"File score.txt does not exist!", nullptr, false},
        {"could not write to file!", nullptr, false},
        {"CRC IS WRONG!", nullptr, false},
        {"This score is already exists.", nullptr, false},
        {"OK ", "Undefined error. Trying again.", false},
        {"", "Undefined error. Trying again.", false},
        {"<html>", "Undefined error. Trying again.", false},
    };
    for (const Row& row : rows) {
        // Preset to the opposite of the expected value, so the check fails if the function doesn't
        // write it.
        bool ok = !row.ok;
        const char* message = ScoreReplyMessage(row.line, &ok);
        EXPECT_EQ(ok, row.ok) << row.line;
        if (row.message)
            EXPECT_STREQ(message, row.message) << row.line;
        else
            EXPECT_EQ(message, nullptr) << row.line;
    }
}

// Of 70 lines the first 64 are kept and the later ones are lost; the oldest don't make room. Each
// line gets a ">" in front.
TEST(ScorePostMessages, TheSixtyFifthLineIsDropped) {
    ResetShared();
    for (int i = 0; i < 70; ++i) AddScoreMessage(std::to_string(i));
    const Shared s = Snapshot();
    ASSERT_EQ(s.lines.size(), 64u);
    EXPECT_EQ(s.lines[0], ">0");
    EXPECT_EQ(s.lines[63], ">63");
    // A flag, not a count: it is 1 after many lines.
    EXPECT_EQ(s.changed, 1);
    // The lines are global and would otherwise still be there for the next test.
    ResetShared();
}

TEST(ScorePostRequest, TimeoutsAndHeaders) {
    const platform::HttpRequest r = ScorePostRequest("http://127.0.0.1:1/x?a=1", "a=1");
    EXPECT_EQ(r.connectTimeoutMs, 15000);
    EXPECT_EQ(r.totalTimeoutMs, 30000);
    EXPECT_EQ(r.agent, "Kestrunde II online session");
    EXPECT_EQ(r.body, "a=1");
    // The agent goes in its own field. A User-Agent among the headers as well would risk sending
    // it twice.
    for (const std::string& h : r.headers) EXPECT_NE(h.rfind("User-Agent", 0), 0u) << h;
}

// Runs the real worker against a local server, without any screen. The tests point
// Settings.ScoreServerUrl at that server, start a post and judge it by the shared lines and flags.
class ScorePostWorker : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir in{dir.path()};
    // The members are constructed before SetUp runs, so the working directory is already the
    // temporary folder when LogStart is called.
    void SetUp() override {
        LogStart();
        ResetShared();
    }
    void TearDown() override {
        // First of all the workers have to end, so that none of them writes into the state that is
        // reset below.
        JoinScorePostWorkers();
        ScorePostFailThreadStart = false;
        // Settings is global, so the address of this test's server would otherwise reach the next
        // test.
        Settings.ScoreServerUrl = kDefaultScoreServerUrl;
        ResetShared();
    }
};

// What the worker leaves for a reply, or for no reply at all.
TEST_F(ScorePostWorker, LinesAndFlagsForEachOutcome) {
    // These two lines come before every outcome in the table, even when nothing listens on the
    // port.
    const std::vector<std::string> head = {">Connecting to server. Please wait..",
                                           ">Sending your result..."};
    const std::string hint = ">Switch to windows to \ncheck your internet connection.";
    struct Row {
        std::string reply;  // empty: nothing listens
        std::vector<std::string> after;
        int retry;
    };
    // In these rows retry is 0 whenever a complete reply with status 200 arrived, even if the
    // server refused the score or its answer is unknown. It is 1 when the connection, the status
    // or the size of the reply was at fault, and the hint about the connection then follows.
    const Row rows[] = {
        {HttpReplyBytes(200, "ok\r\n<p>stored</p>"),
         {">Server returned: ok", ">Your result has been sent."},
         0},
        {HttpReplyBytes(200, "CRC is wrong!"), {">Server returned: CRC is wrong!"}, 0},
        {HttpReplyBytes(200, "Maintenance"),
         {">Server returned: Maintenance", ">Undefined error. Trying again."},
         0},
        {HttpReplyBytes(500, "OK"), {">The server answered with HTTP status 500", hint}, 1},
        {HttpReplyBytes(302, "OK"), {">The server answered with HTTP status 302", hint}, 1},
        {HttpReplyBytes(307, "OK"), {">The server answered with HTTP status 307", hint}, 1},
        // Truncated: a length of 100 announced, 2 bytes sent.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nOK",
         {">The connection with the server was terminated abnormally", hint},
         1},
        {HttpReplyBytes(200, std::string(70000, 'x')),
         {">The server's reply is too large", hint},
         1},
        {"", {">A connection with the server could not be established", hint}, 1},
    };
    for (const Row& row : rows) {
        // Lives for one row; the row without a reply leaves it null.
        std::unique_ptr<LocalHttpServer> server;
        if (row.reply.empty()) {
            // With no server behind the port, the connection itself fails.
            Settings.ScoreServerUrl =
                "http://127.0.0.1:" + std::to_string(testsupport::RefusingPort());
        } else {
            server = std::make_unique<LocalHttpServer>(row.reply);
            Settings.ScoreServerUrl = server->Url() + "/";  // a trailing slash is allowed
        }
        {
            std::lock_guard<std::mutex> hold(ScorePostLock);
            ScorePostRetry = 1 - row.retry;  // the worker sets it either way
        }
        ASSERT_EQ(StartScorePost(Form("Bo", "9", "", "", ""), 100), 1);
        ASSERT_TRUE(WaitForDone()) << row.reply.substr(0, 40);
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), row.after.begin(), row.after.end());
        // One snapshot for all the checks below, so they speak about the same moment.
        const Shared s = Snapshot();
        EXPECT_EQ(s.lines, lines) << row.reply.substr(0, 40);
        EXPECT_EQ(s.retry, row.retry) << row.reply.substr(0, 40);
        EXPECT_EQ(s.changed, 1);
        if (server) {
            // One request even for the statuses 302 and 307: a redirect isn't followed, and the
            // worker doesn't repeat a failed post by itself.
            ASSERT_EQ(server->Requests().size(), 1u);
            // The address was set with a trailing slash, yet the path starts with a single one.
            EXPECT_EQ(server->Requests()[0].rfind(
                          "GET /kr2best/score.php3?name=Bo&score=100&age=9&e=&c=&comm=&crc=", 0),
                      0u);
        }
    }
}

TEST_F(ScorePostWorker, AnAbandonedWorkerNeitherEndsNorWritesIntoTheNextAttempt) {
    // A stalled server takes the request but holds its reply until Release, which keeps the worker
    // in the middle of its request for as long as the test needs.
    LocalHttpServer first(HttpReplyBytes(200, "OK"), /*stall=*/true);
    Settings.ScoreServerUrl = first.Url();
    ASSERT_EQ(StartScorePost(Form("A", "", "", "", ""), 1), 1);
    // Makes sure the first worker is really waiting for a reply before it is abandoned; stopping
    // it earlier would test another case.
    ASSERT_TRUE(first.WaitForRequests(1));
    StopScorePost();

    LocalHttpServer second(HttpReplyBytes(200, "CRC is wrong!"), /*stall=*/true);
    Settings.ScoreServerUrl = second.Url();
    ASSERT_EQ(StartScorePost(Form("B", "", "", "", ""), 2), 1);
    ASSERT_TRUE(second.WaitForRequests(1));
    // Taken once the second worker waits as well, so any difference later can come only from the
    // first one.
    const Shared started = Snapshot();
    first.Release();  // the first worker may finish now
    // Gives the abandoned worker time to receive its "OK" and act on it. Nothing signals that it
    // has finished, so the check below covers just this span.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Snapshot(), started);

    second.Release();
    ASSERT_TRUE(WaitForDone());
    // The two opening lines and one reply, that of the second server: no line from the first
    // attempt is mixed in.
    EXPECT_EQ(Snapshot().lines, (std::vector<std::string>{">Connecting to server. Please wait..",
                                                          ">Sending your result...",
                                                          ">Server returned: CRC is wrong!"}));
}

TEST_F(ScorePostWorker, QuittingWhileAWorkerWaitsEndsWithinTheJoinTimeout) {
    LocalHttpServer server(HttpReplyBytes(200, "OK"), /*stall=*/true);
    Settings.ScoreServerUrl = server.Url();
    ASSERT_EQ(StartScorePost(Form("A", "", "", "", ""), 1), 1);
    ASSERT_TRUE(server.WaitForRequests(1));
    const Shared before = Snapshot();
    const auto start = std::chrono::steady_clock::now();
    // The server hasn't released its reply, so the worker can't finish in time and the call has to
    // give up waiting.
    EndScorePostWorkers();
    // The extra 500 ms allow for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kScorePostExitJoinMs + 500));
    // Giving up on the worker adds no line and sets no flag.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScorePostWorker, AThreadThatCannotStartOffersToTryAgain) {
    ScorePostFailThreadStart = true;
    // The result 0 reports the failure, but the shared state is filled in too. done is 1, so
    // whoever waits for the end of the post doesn't wait for a thread that never ran, and retry is
    // 1.
    EXPECT_EQ(StartScorePost(Form("A", "", "", "", ""), 1), 0);
    ScorePostFailThreadStart = false;
    const Shared s = Snapshot();
    EXPECT_EQ(s.lines, (std::vector<std::string>{">Could not start the upload."}));
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(s.retry, 1);
}

// The score screen starting the post through its default steps.
class ScorePostFromTheScreen : public ScreenFixture {
protected:
    // Takes the place of the running game, so that the score screen is entered from another screen
    // as after a real game. Its steps do nothing and report success.
    class FakeGame : public Screen {
    public:
        void OnChar(int) override {}
        const char* GetName() override { return "GameScreen"; }
        int InitSurface() override { return 1; }
        int ReleaseSurface() override { return 1; }
        int OnDisplay(Screen*, int) override { return 1; }
        int Run() override { return 1; }
    };
    FakeGame game;

    void SetUp() override {
        ScreenFixture::SetUp();
        // The standard texts are parsed again with three more entries, for the choices the score
        // screen offers after a post.
        GameTexts.Parse(Utf16(std::string(kTexts) +
                              ":>Score_Again = Again:>Visit_site = Visit:>Visit_cancel = No:>"));
        GameState = {};
        // Connects the screen to the real worker, so these tests cover the way from the typed form
        // to the server.
        ScoreScreenPost = DefaultScorePostSteps();
        ResetShared();
    }
    void TearDown() override {
        // The workers have to end before the shared state is reset and before the base fixture
        // goes.
        JoinScorePostWorkers();
        ScorePostFailThreadStart = false;
        Settings.ScoreServerUrl = kDefaultScoreServerUrl;
        ResetShared();
        ScreenFixture::TearDown();
    }
    static void Type(const std::string& text) {
        // The cast keeps characters above 0x7F from turning into negative codes.
        for (char c : text) DispatchChar(static_cast<unsigned char>(c), 0);
    }
    // Lets ten frames without keys pass, then runs one with the given keys. Keys pressed in that
    // frame and keys held down are passed separately.
    static void MenuFrame(std::initializer_list<int> pressed,
                          std::initializer_list<int> held = {}) {
        Frames(10);
        Frame(pressed, held);
    }
    // From a game's end to "Post_Send" with a comment typed, and Enter.
    void SendFromTheForm(const std::string& comment) {
        // Enters the score screen from the fake game with 19000 points, types a name, accepts the
        // question and fills in the form. The state is checked after each stage, but a failed
        // ASSERT ends just this helper, not the calling test.
        StartAtMenu();
        SwitchToScreen(&game, 0);
        SwitchToScreen(&TheScoreScreen, 19000);
        Frames(31);
        Type("Ann\r");
        Frame();
        ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostQuestion);
        MenuFrame({kKeyEnter});
        ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostForm);
        // Moves up to row 4, the comment. Enter there leads to row 5, and Enter on row 5 sends the
        // form.
        for (int i = 0; i < 3; ++i) MenuFrame({}, {kKeyUp});
        ASSERT_EQ(TheScoreScreen.FormRow(), 4);
        Type(comment);
        Frame();
        Frames(10);
        Type("\r");
        Frame();
        ASSERT_EQ(TheScoreScreen.FormRow(), 5);
        Frames(10);
        Type("\r");
        Frame();
        ASSERT_EQ(TheScoreScreen.State(), ScoreStateSending);
    }
};

TEST_F(ScorePostFromTheScreen, APostThatSucceedsOffersTheWebPage) {
    LocalHttpServer server(HttpReplyBytes(200, "OK"));
    Settings.ScoreServerUrl = server.Url();
    // These settings supply the form's other fields; the test types just the name for the score
    // table and the comment.
    std::strcpy(Settings.UserName, "Ann");
    std::strcpy(Settings.UserAge, "33");
    std::strcpy(Settings.UserEmail, "ann@example.org");
    std::strcpy(Settings.UserCountry, "NZ");
    SendFromTheForm("Hi & bye=1");
    // The screen notices the end of the post only while frames run, so the loop drives it. The
    // time limit keeps a hanging post from blocking the tests, and the ASSERT after the loop tells
    // which of the two ended it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TheScoreScreen.State() == ScoreStateSending &&
           std::chrono::steady_clock::now() < until) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostResult);

    const std::string params =
        "name=Ann&score=19000&age=33&e=ann%40example.org&c=NZ&comm=Hi%20%26%20bye%3D1"
        "&crc=317ac093444f6926952a870fec4aca0b";
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    // rfind with position 0 compares the start of the request, and the trailing " HTTP/1.1" shows
    // that nothing follows the parameters.
    EXPECT_EQ(request.rfind("GET /kr2best/score.php3?" + params + " HTTP/1.1\r\n", 0), 0u)
        << request;
    // The line breaks on both sides make each text match a whole header line, not part of one.
    for (const char* line :
         {"\r\nAccept: text/*,*/*\r\n", "\r\nUser-Agent: Kestrunde II online session\r\n",
          "\r\nContent-type: application/x-httpd-cgi\r\n", "\r\nReferer: KestrundeII game\r\n",
          "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line;
    // Searches again from just past the first hit: the header may appear once only.
    EXPECT_EQ(request.find("User-Agent", request.find("User-Agent") + 1), std::string::npos);
    // The parameters are sent a second time as the body, after the empty line that ends the
    // headers. The 4 is the length of that "\r\n\r\n".
    EXPECT_EQ(request.substr(request.size() - params.size() - 4), "\r\n\r\n" + params);

    const Shared s = Snapshot();
    EXPECT_EQ(s.lines, (std::vector<std::string>{">Connecting to server. Please wait..",
                                                 ">Sending your result...", ">Server returned: OK",
                                                 ">Your result has been sent."}));
    EXPECT_EQ(s.retry, 0);
    // The log holds the score, and nothing the player typed into the form.
    EXPECT_NE(folder.log().find("Params:score=19000\n"), std::string::npos);
    // Both the plain and the escaped form of the address are looked for, and the names age= and
    // crc= show that the full parameter text isn't logged either.
    for (const char* typed :
         {"ann@example.org", "ann%40example.org", "age=", "Ann", "NZ", "bye", "crc="})
        EXPECT_EQ(folder.log().find(typed), std::string::npos) << typed;
    EXPECT_NE(folder.log().find("Server returned: OK\n"), std::string::npos);
    EXPECT_EQ(folder.log().find("Need send again"), std::string::npos);
}

TEST_F(ScorePostFromTheScreen, EscAbandonsTheRequestAndItsWorkerTouchesNothingAfter) {
    LocalHttpServer server(HttpReplyBytes(200, "OK"), /*stall=*/true);
    Settings.ScoreServerUrl = server.Url();
    SendFromTheForm("x");
    ASSERT_TRUE(server.WaitForRequests(1));
    Frame();
    const auto before = std::chrono::steady_clock::now();
    Frame({kKeyEscape});
    // The server still holds its reply here, so a frame that waited for the worker would take far
    // longer.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostResult);
    const Shared atEsc = Snapshot();
    EXPECT_EQ(atEsc.lines, (std::vector<std::string>{">Connecting to server. Please wait..",
                                                     ">Sending your result..."}));
    // The screen has moved on although the post never reported its end.
    EXPECT_EQ(atEsc.done, 0);

    // The server answers now; the worker ends, and the screen's state stays as it was.
    server.Release();
    // Waits until the worker has really ended, so unlike a fixed pause this leaves no time in
    // which it could still write.
    JoinScorePostWorkers();
    EXPECT_EQ(Snapshot(), atEsc);
    Frames(3);
    EXPECT_EQ(TheScoreScreen.State(), ScoreStatePostResult);

    // Without a retry the first choice opens the page; here the table is chosen instead.
    MenuFrame({}, {kKeyDown});
    MenuFrame({kKeyEnter});
    EXPECT_EQ(TheScoreScreen.State(), ScoreStateTable);
}

TEST_F(ScorePostFromTheScreen, AWorkerThatCannotStartLeadsToTheRetryChoice) {
    ScorePostFailThreadStart = true;
    // The helper still finds the screen in the sending state at its end: the failure shows in the
    // next frame, when the screen sees done.
    SendFromTheForm("");
    // Cleared before the second attempt, which has to get its thread.
    ScorePostFailThreadStart = false;
    Frame();
    ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostResult);
    EXPECT_EQ(Snapshot().lines, (std::vector<std::string>{">Could not start the upload."}));
    EXPECT_NE(folder.log().find("Need send again\n"), std::string::npos);

    LocalHttpServer server(HttpReplyBytes(200, "OK"));
    Settings.ScoreServerUrl = server.Url();
    MenuFrame({kKeyEnter});  // "Score_Again"
    ASSERT_EQ(TheScoreScreen.State(), ScoreStateSending);
    ASSERT_TRUE(WaitForDone());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ScorePostFromTheScreen, AFailedPostCanBeSentAgain) {
    // Nothing listens on this port, so the first attempt fails at connecting.
    Settings.ScoreServerUrl = "http://127.0.0.1:" + std::to_string(testsupport::RefusingPort());
    SendFromTheForm("");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TheScoreScreen.State() == ScoreStateSending &&
           std::chrono::steady_clock::now() < until) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(TheScoreScreen.State(), ScoreStatePostResult);
    EXPECT_EQ(Snapshot().retry, 1);
    EXPECT_NE(folder.log().find("Need send again\n"), std::string::npos);

    // "Score_Again" starts a new request, with fresh lines.
    LocalHttpServer server(HttpReplyBytes(200, "OK"));
    // The address is changed between the two attempts, and the repeated post has to use the new
    // one.
    Settings.ScoreServerUrl = server.Url();
    MenuFrame({kKeyEnter});
    ASSERT_EQ(TheScoreScreen.State(), ScoreStateSending);
    ASSERT_TRUE(WaitForDone());
    // Connecting, sending, the server's reply and the success message. Lines left from the failed
    // attempt would make it more than four.
    EXPECT_EQ(Snapshot().lines.size(), 4u);
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
