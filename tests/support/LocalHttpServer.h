#pragma once
// A tiny HTTP server for the tests, on 127.0.0.1 at a port the system picks: a thread
// accepts one connection at a time, reads the request (headers and a body of the length
// it announces), keeps the raw bytes, answers with the reply given and closes. With
// `stall` set it holds the answer back until Release(); with `trickleMs` it sends the
// answer one byte every trickleMs milliseconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A whole reply: status line, Content-Length (unless left out), the body.
inline std::string HttpReplyBytes(int status, const std::string& body, bool withLength = true) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
    if (withLength)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::string reply, bool stall = false, int trickleMs = 0)
        : reply_(std::move(reply)), stall_(stall), trickleMs_(trickleMs) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (listener_ < 0 ||
            bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener_, 8) != 0)
            std::abort();
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer() {
        stop_ = true;
        Release();
        thread_.join();
        close(listener_);
    }

    int port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The raw requests received so far.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    // Waits until n requests arrived; false after the timeout.
    bool WaitForRequests(std::size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                 [&] { return requests_.size() >= n; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string request = ReadRequest(fd);
            {
                std::unique_lock<std::mutex> hold(lock_);
                requests_.push_back(request);
                changed_.notify_all();
                if (stall_)
                    changed_.wait(hold, [&] { return released_ || stop_.load(); });
            }
            if (!stop_ && trickleMs_ > 0)
                Trickle(fd);
            else if (!stop_)
                SendAll(fd, reply_);
            close(fd);
        }
    }
    // Headers up to the blank line, then as many body bytes as Content-Length says.
    std::string ReadRequest(int fd) {
        std::string in;
        char buf[4096];
        std::size_t want = std::string::npos;
        while (!stop_ && in.size() < (1u << 20)) {
            const auto end = in.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                want = end + 4;
                const auto at = LowerCase(in.substr(0, end)).find("content-length:");
                if (at != std::string::npos)
                    want += std::strtoul(in.c_str() + at + 15, nullptr, 10);
            }
            if (want != std::string::npos && in.size() >= want)
                break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, static_cast<std::size_t>(n));
        }
        return in;
    }
    static std::string LowerCase(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    void Trickle(int fd) {
        for (char c : reply_) {
            for (int waited = 0; waited < trickleMs_ && !stop_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (stop_ || send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                return;
        }
    }
    static void SendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string reply_;
    bool stall_;
    int trickleMs_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
    bool released_ = false;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: bound, then closed again.
inline int RefusingPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace testsupport
