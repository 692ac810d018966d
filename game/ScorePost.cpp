#include "game/ScorePost.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Engine/Log.h"
#include "game/Config.h"
#include "game/HexEncode.h"
#include "platform/Http.h"
#include "platform/Thread.h"

bool ScorePostFailThreadStart = false;

namespace {

constexpr const char* kAgent = "Kestrunde II online session";
constexpr const char* kReferrer = "KestrundeII game";
// The agent above is the User-Agent sent; no cached reply may stand in for the server's.
constexpr const char* kHeaders[] = {"Accept: text/*,*/*", "Content-type: application/x-httpd-cgi",
                                    "Cache-Control: no-cache", "Pragma: no-cache"};
constexpr long kConnectTimeoutMs = 15000;
constexpr long kTotalTimeoutMs = 30000;
constexpr std::size_t kReplyLineChars = 1023;
constexpr std::size_t kErrorTextChars = 1024;
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr auto kPauseAfterSuccess = std::chrono::milliseconds(1000);
constexpr auto kExitJoinTimeout = std::chrono::milliseconds(kScorePostExitJoinMs);

std::string_view Field(const char (&field)[kScoreFormFieldBytes]) {
    return std::string_view(field, strnlen(field, kScoreFormFieldBytes));
}

// One request and its worker, shared by the worker and the list of workers, so that a
// worker left running at exit keeps it alive. `abandoned` is read and written under
// `publishLock`; the worker checks it there before every write to the shared state, so
// once Abandon returns the worker touches nothing outside this record again.
struct PostRequest {
    std::string params;
    std::string url;
    platform::HttpCancel cancel;
    std::mutex publishLock;
    bool abandoned = false;
    std::mutex pauseLock;
    std::condition_variable pauseWake;
    bool finished = false;  // under pauseLock
    std::thread thread;
};

// Runs f on the shared state under ScorePostLock unless the request was abandoned.
template <typename F>
void Publish(PostRequest& r, F&& f) {
    std::lock_guard<std::mutex> own(r.publishLock);
    if (r.abandoned)
        return;
    std::lock_guard<std::mutex> hold(ScorePostLock);
    f();
}

void AddMessageLocked(std::string_view text) {
    if (ScorePostMessageCount < 0)
        ScorePostMessageCount = 0;
    if (ScorePostMessageCount >= kScorePostMessageLines)
        return;
    ScorePostMessages[static_cast<std::size_t>(ScorePostMessageCount++)] = ">" + std::string(text);
    ScorePostMessagesChanged = 1;
}

void Message(PostRequest& r, std::string_view text) {
    Publish(r, [&] { AddMessageLocked(text); });
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void PostScore(PostRequest& r) {
    Publish(r, [] { ScorePostRetry = 0; });
    Message(r, "Connecting to server. Please wait..");
    const platform::HttpRequest request = ScorePostRequest(r.url, r.params);
    Message(r, "Sending your result...");

    platform::HttpReply reply;
    int error = 0;
    std::string errorText;
    int ok = platform::HttpGet(request, &reply, &error, &errorText, &r.cancel);
    if (ok && (reply.status < 200 || reply.status > 299)) {
        // Any status but success (an error, a redirect that is not followed) ends the post
        // like a failed connection: it can be tried again.
        char text[64];
        std::snprintf(text, sizeof text, "The server answered with HTTP status %d", reply.status);
        errorText = text;
        ok = 0;
    }
    if (!ok) {
        std::string_view shown(errorText);
        shown = shown.substr(0, std::min(kErrorTextChars, shown.find_first_of("\r\n")));
        Message(r, shown);
        Message(r, "Switch to windows to \ncheck your internet connection.");
        Publish(r, [] { ScorePostRetry = 1; });
        return;
    }

    const std::string line = ScoreReplyFirstLine(reply.body);
    // An abandoned worker may outlive the log at exit, so it logs only while it counts.
    Publish(r, [&] { LogPrint("Server returned: %s\n", line.c_str()); });
    Message(r, "Server returned: " + line);
    bool success = false;
    if (const char* after = ScoreReplyMessage(line, &success))
        Message(r, after);
    if (success) {
        std::unique_lock<std::mutex> hold(r.pauseLock);
        r.pauseWake.wait_for(hold, kPauseAfterSuccess, [&] { return r.cancel.Cancelled(); });
    }
}

void ScorePostThread(PostRequest& r) {
    platform::SetThisThreadLowestPriority();
    Publish(r, [] { ScorePostDone = 0; });
    PostScore(r);
    Publish(r, [] { ScorePostDone = 1; });
    std::lock_guard<std::mutex> hold(r.pauseLock);
    r.finished = true;
    r.pauseWake.notify_all();
}

// Every worker started and not yet joined; the one the screen waits for is `current`.
// Made on first use, after every other static of the program, so it is destroyed before
// them: its destructor cancels and joins the workers while the state they use still lives.
struct PostWorkers {
    std::vector<std::shared_ptr<PostRequest>> all;
    PostRequest* current = nullptr;

    static void Abandon(PostRequest& r) {
        {
            std::lock_guard<std::mutex> hold(r.publishLock);
            r.abandoned = true;
        }
        r.cancel.Cancel();
        std::lock_guard<std::mutex> hold(r.pauseLock);
        r.pauseWake.notify_all();
    }
    static bool Finished(PostRequest& r) {
        std::lock_guard<std::mutex> hold(r.pauseLock);
        return r.finished;
    }
    // Joins the workers that have ended; none of them is waited for.
    void ReapFinished() {
        std::erase_if(all, [](const std::shared_ptr<PostRequest>& r) {
            if (!Finished(*r))
                return false;
            r->thread.join();
            return true;
        });
    }
    // Cancels every worker and joins each once it ends; with a deadline, one still running
    // when it passes is let go, keeping its record alive itself.
    void EndAll(std::optional<std::chrono::steady_clock::time_point> deadline) {
        for (auto& r : all) Abandon(*r);
        for (auto& r : all) {
            std::unique_lock<std::mutex> hold(r->pauseLock);
            const auto ended = [&] { return r->finished; };
            if (deadline)
                r->pauseWake.wait_until(hold, *deadline, ended);
            else
                r->pauseWake.wait(hold, ended);
            const bool done = r->finished;
            hold.unlock();
            if (done)
                r->thread.join();
            else
                r->thread.detach();
        }
        all.clear();
        current = nullptr;
    }
    ~PostWorkers() { EndAll(std::chrono::steady_clock::now() + kExitJoinTimeout); }
};

PostWorkers& Workers() {
    static PostWorkers workers;
    return workers;
}

}  // namespace

std::string UrlEncodeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string ScorePostCheckValue(const ScorePostFormRecord& form, int score) {
    const std::string text = std::string(Field(form.name)) + std::to_string(score) +
                             std::string(Field(form.age)) + std::string(Field(form.email)) +
                             std::string(Field(form.country)) + std::string(Field(form.comment));
    return Md5Hex(text);
}

std::string BuildScorePostParams(const ScorePostFormRecord& form, int score) {
    std::string params = "name=" + UrlEncodeQueryValue(Field(form.name)) +
                         "&score=" + std::to_string(score) +
                         "&age=" + UrlEncodeQueryValue(Field(form.age)) +
                         "&e=" + UrlEncodeQueryValue(Field(form.email)) +
                         "&c=" + UrlEncodeQueryValue(Field(form.country)) +
                         "&comm=" + UrlEncodeQueryValue(Field(form.comment)) +
                         "&crc=" + ScorePostCheckValue(form, score);
    // The log is shared in bug reports: it shows the score, never what the player typed.
    LogPrint("Params:score=%d\n", score);
    return params;
}

std::string ScoreReplyFirstLine(std::string_view body) {
    const std::size_t end = body.find_first_of(std::string_view("\n\r\t\0", 4));
    return std::string(body.substr(0, std::min(end, kReplyLineChars)));
}

const char* ScoreReplyMessage(std::string_view line, bool* ok) {
    static constexpr const char* kRefusals[] = {"File score.txt does not exist!",
                                                "Could not write to file!", "CRC is wrong!",
                                                "This score is already exists."};
    if (ok)
        *ok = false;
    for (const char* refusal : kRefusals)
        if (EqualNoCase(line, refusal))
            return nullptr;
    if (EqualNoCase(line, "OK")) {
        if (ok)
            *ok = true;
        return "Your result has been sent.";
    }
    return "Undefined error. Trying again.";
}

void AddScoreMessage(std::string_view text) {
    std::lock_guard<std::mutex> hold(ScorePostLock);
    AddMessageLocked(text);
}

platform::HttpRequest ScorePostRequest(const std::string& url, const std::string& params) {
    platform::HttpRequest request;
    request.url = url;
    request.agent = kAgent;
    request.referrer = kReferrer;
    request.headers.assign(std::begin(kHeaders), std::end(kHeaders));
    request.body = params;
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = kTotalTimeoutMs;
    request.maxReplyBytes = kMaxReplyBytes;
    return request;
}

int StartScorePost(const ScorePostFormRecord& form, int score) {
    PostWorkers& workers = Workers();
    // One post at a time: one still running is abandoned first.
    if (workers.current)
        PostWorkers::Abandon(*workers.current);
    workers.current = nullptr;
    workers.ReapFinished();

    auto request = std::make_shared<PostRequest>();
    request->params = BuildScorePostParams(form, score);
    std::string server = Settings.ScoreServerUrl;
    while (!server.empty() && server.back() == '/') server.pop_back();
    request->url = server + kScorePostPath + "?" + request->params;
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        for (std::string& line : ScorePostMessages) line.clear();
        ScorePostMessageCount = 0;
        ScorePostMessagesChanged = 1;
        ScorePostDone = 0;
    }
    try {
        if (ScorePostFailThreadStart)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        request->thread = std::thread([request] { ScorePostThread(*request); });
    } catch (const std::system_error&) {
        LogPrint("Can't start the score post\n");
        // Nothing runs: the screen shows why and offers to try again.
        std::lock_guard<std::mutex> hold(ScorePostLock);
        AddMessageLocked("Could not start the upload.");
        ScorePostDone = 1;
        ScorePostRetry = 1;
        return 0;
    }
    workers.current = request.get();
    workers.all.push_back(std::move(request));
    return 1;
}

void StopScorePost() {
    PostWorkers& workers = Workers();
    if (workers.current)
        PostWorkers::Abandon(*workers.current);
    workers.current = nullptr;
}

void JoinScorePostWorkers() {
    Workers().EndAll(std::nullopt);
}

void EndScorePostWorkers() {
    Workers().EndAll(std::chrono::steady_clock::now() + kExitJoinTimeout);
}
