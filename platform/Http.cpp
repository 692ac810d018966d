/*
 * Runs one blocking GET on a libcurl handle made and freed within the call. HttpGet checks the
 * address, builds the header list, sets the options and starts the transfer; while it runs,
 * libcurl calls OnHeader, OnBody and OnProgress on the same thread, and they share one Transfer
 * that lives on HttpGet's stack. When a callback stops the transfer, the flags it left there,
 * along with libcurl's result, let FailFromCurl choose the error number and text.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the callbacks of one transfer share.
struct Transfer {
    HttpReply* reply = nullptr;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    // Separates the two meanings of CURLE_OUT_OF_MEMORY in FailFromCurl.
    bool bodyStarted = false;
    const HttpCancel* cancel = nullptr;
};

// Bounds the headers of one response, not of the whole transfer, because OnHeader starts over at
// each status line.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Compares the chunk with the room left; the min keeps the unsigned subtraction from wrapping.
    // With a limit of 65536 and 60000 bytes held, 5536 more are accepted and 5537 are refused.
    if (n > t->maxBody - std::min(t->maxBody, t->reply->body.size())) {
        t->tooLarge = true;
        return 0;  // a short count ends the transfer
    }
    t->bodyStarted = true;
    t->reply->body.append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // A new status line (after a 100 Continue) starts the headers of the next response.
    if (n >= 5 && std::string_view(data, 5) == "HTTP/")
        t->reply->headers.clear();
    // A total of exactly 65536 bytes still passes. Refusing sets the flag first, because libcurl
    // reports a short count only as a general write error.
    if (t->reply->headers.size() + n > kMaxHeaderBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->reply->headers.append(data, n);
    return n;
}

// A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK. A null cancel lets
// the transfer run on.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->Cancelled() ? 1 : 0;
}

void InitCurlOnce() {
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the setup has finished, so none
    // creates a handle too early.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gives the key for comparing header names: the text before the colon, in lower case, without
// trailing spaces. "Accept : x" gives "accept"; a line without a colon is taken whole, since
// substr accepts npos as a length.
std::string HeaderName(std::string_view line) {
    std::string name(line.substr(0, line.find(':')));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

bool HasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

// Returns 0, HttpGet's failure value, so that callers can report and leave in one statement.
// Either pointer may be null.
int Fail(int code, std::string_view text, int* error, std::string* errorText) {
    if (error)
        *error = code;
    if (errorText)
        *errorText = text;
    return 0;
}

int FailFromCurl(CURLcode rc, const Transfer& t, int* error, std::string* errorText) {
    // Must come before the switch: a refusal by OnBody or OnHeader arrives as a write error, which
    // would end in the default case. CURLE_FILESIZE_EXCEEDED means the announced length alone was
    // over the limit.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return Fail(HttpErrorReplyTooLarge, "The server's reply is too large", error, errorText);
    switch (rc) {
        case CURLE_ABORTED_BY_CALLBACK:
            return Fail(HttpErrorCancelled, "The operation was canceled", error, errorText);
        case CURLE_OPERATION_TIMEDOUT:
            return Fail(HttpErrorTimeout, "The operation timed out", error, errorText);
        case CURLE_UNSUPPORTED_PROTOCOL:  // the address was checked: the reply is not HTTP
        case CURLE_WEIRD_SERVER_REPLY:
            return Fail(HttpErrorInvalidServerResponse, "The server response could not be parsed",
                        error, errorText);
        case CURLE_OUT_OF_MEMORY:
            // libcurl's own limit on one header line.
            if (!t.bodyStarted)
                return Fail(HttpErrorReplyTooLarge, "The server's reply is too large", error,
                            errorText);
            return Fail(HttpErrorInternal, "An internal error occurred: Out of memory", error,
                        errorText);
        case CURLE_URL_MALFORMAT:
            return Fail(HttpErrorInvalidUrl, "The URL is invalid", error, errorText);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Fail(HttpErrorNameNotResolved,
                        "The server name or address could not be resolved", error, errorText);
        case CURLE_COULDNT_CONNECT:
            return Fail(HttpErrorCannotConnect,
                        "A connection with the server could not be established", error, errorText);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return Fail(HttpErrorSecureFailure, "A security error occurred", error, errorText);
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return Fail(HttpErrorConnectionAborted,
                        "The connection with the server was terminated abnormally", error,
                        errorText);
        default:
            return Fail(HttpErrorInternal,
                        std::string("An internal error occurred: ") + curl_easy_strerror(rc), error,
                        errorText);
    }
}

}  // namespace

void HttpStartup() {
    InitCurlOnce();
}

int HttpGet(const HttpRequest& request, HttpReply* reply, int* error, std::string* errorText,
            const HttpCancel* cancel) {
    // Stands in for a null reply, so the callbacks can write through the pointer without testing
    // it.
    HttpReply scratch;
    if (!reply)
        reply = &scratch;
    *reply = HttpReply{};
    if (error)
        *error = HttpErrorNone;
    if (errorText)
        errorText->clear();
    if (!HasScheme(request.url, "http://") && !HasScheme(request.url, "https://"))
        return Fail(HttpErrorUnrecognizedScheme, "The URL does not use a recognized protocol",
                    error, errorText);
    // The explicit length 4 is needed because the set begins with a zero byte, at which a plain
    // literal would end. A zero byte in the address would also cut it short at c_str() below.
    if (request.url.find_first_of(std::string_view("\0\r\n ", 4)) != std::string::npos)
        return Fail(HttpErrorInvalidUrl, "The URL is invalid", error, errorText);

    InitCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return Fail(HttpErrorInternal, "An internal error occurred", error, errorText);
    CURL* c = curl.get();

    // Each header name once, the first line naming it winning. An empty "Expect:" keeps
    // libcurl from holding a larger body back for a 100 Continue.
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::vector<std::string> seen;
    // Returns false only when memory for the list runs out; a skipped line counts as success.
    auto add = [&](const std::string& line) {
        const std::string name = HeaderName(line);
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end())
            return true;
        if (line.find_first_of("\r\n") != std::string::npos)
            return true;  // one header line is one line
        // Recorded only after the line-break test, so a rejected line does not block a later one
        // of the same name.
        seen.push_back(name);
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            return false;
        // Append normally returns the same head pointer it was given. Without the release, reset
        // would free the list it had just taken over. On failure the old list is still owned and
        // gets freed.
        headers.release();
        headers.reset(grown);
        return true;
    };
    for (const std::string& line : request.headers)
        if (!add(line))
            return Fail(HttpErrorInternal, "An internal error occurred", error, errorText);
    // Added last, so an Expect line from the caller wins.
    if (!add("Expect:"))
        return Fail(HttpErrorInternal, "An internal error occurred", error, errorText);

    Transfer t;
    t.reply = reply;
    t.maxBody = request.maxReplyBytes;
    t.cancel = cancel;

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which is unsafe when several threads make
    // requests.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    // Stops a reply whose announced length is too large before its body is read; OnBody catches
    // those that announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    if (!request.agent.empty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
    if (!request.referrer.empty())
        curl_easy_setopt(c, CURLOPT_REFERER, request.referrer.c_str());
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (!request.body.empty()) {
        // A GET that carries a body: the body as for a POST, the method named GET.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        // The explicit size lets the body contain zero bytes. libcurl keeps only the pointer, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        // Changes only the method name; libcurl still sends the body, with its default form
        // Content-Type unless the header list names another.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // Without this libcurl never calls OnProgress, and a cancel would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    // A cancel made before the transfer starts returns without opening a connection.
    if (cancel && cancel->Cancelled())
        return Fail(HttpErrorCancelled, "The operation was canceled", error, errorText);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // Drops a partial body; headers already received stay in the reply.
        reply->body.clear();
        return FailFromCurl(rc, t, error, errorText);
    }
    long status = 0;
    // libcurl writes a long here, hence the separate variable. Redirects are not followed, so a
    // 302 comes back as the status, and a 404 also counts as success.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    reply->status = static_cast<int>(status);
    return 1;
}

}  // namespace platform
