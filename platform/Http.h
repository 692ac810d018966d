#pragma once
// An HTTP GET over libcurl, standing in for the internet session, connection and request
// objects of WinInet: the caller gives the address, the agent, the referrer, extra headers
// and a body sent with the GET; the reply's status, raw headers and body come back. TLS
// certificates and host names are always verified. One call blocks its thread until the
// reply is complete, it fails, a timeout runs out or another thread cancels it.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Error numbers as WinInet gives them, for callers that print or test them.
enum HttpError : int {
    HttpErrorNone = 0,
    HttpErrorTimeout = 12002,             // a timeout ran out
    HttpErrorInvalidUrl = 12005,          // the address cannot be parsed
    HttpErrorUnrecognizedScheme = 12006,  // neither http:// nor https://
    HttpErrorNameNotResolved = 12007,
    HttpErrorCancelled = 12017,
    HttpErrorCannotConnect = 12029,
    HttpErrorConnectionAborted = 12030,      // the connection broke off mid-reply
    HttpErrorInvalidServerResponse = 12152,  // the reply is not HTTP
    HttpErrorSecureFailure = 12175,          // TLS handshake or certificate check failed
    HttpErrorReplyTooLarge = 12900,          // the reply is larger than the caller allows
    HttpErrorInternal = 12004
};

// Set from any thread to end a request early; the request then fails with
// HttpErrorCancelled as soon as libcurl next reports progress (a few times a second).
class HttpCancel {
public:
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

struct HttpRequest {
    std::string url;       // "http://host[:port]/path?query" or "https://..."
    std::string agent;     // the User-Agent unless a header below names one
    std::string referrer;  // sent as Referer when not empty
    // Extra header lines ("Name: value"), each added only where no earlier line of the
    // list has the same name; they replace the agent and libcurl's own defaults.
    std::vector<std::string> headers;
    std::string body;  // sent with the GET when not empty
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    // A transfer slower than this many bytes a second for that many seconds fails with
    // HttpErrorTimeout: a server trickling a byte a second does not hold the caller for the
    // whole total timeout.
    long lowSpeedBytesPerSecond = 2;
    long lowSpeedSeconds = 15;
    std::size_t maxReplyBytes = 64 * 1024;  // a larger body fails the request
};

struct HttpReply {
    int status = 0;       // the HTTP status code of the last response
    std::string headers;  // the raw response headers, as received
    std::string body;
};

// Sets up the HTTP library for the whole process; call once on the main thread before any
// other thread makes a request (HttpGet does it itself when it was not done).
void HttpStartup();

// 1 when a complete reply arrived (whatever its status), 0 on failure with *error set to
// an HttpError and *errorText to a one-line description. cancel may be null.
int HttpGet(const HttpRequest& request, HttpReply* reply, int* error, std::string* errorText,
            const HttpCancel* cancel = nullptr);

}  // namespace platform
