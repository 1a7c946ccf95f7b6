// A small HTTP server on 127.0.0.1 for the update tests. It answers each request with raw bytes
// chosen by the test, so it can also send bare LF headers, endless bodies or nothing at all.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace update_test {

struct Reply {
    enum class Kind { kSend, kEndless, kSilent, kTrickle };
    Kind kind = Kind::kSend;
    std::string bytes;                   // kSend: the whole answer, header included; else what goes first
    // kTrickle: after bytes, chunkBytes body bytes every intervalMs until totalMs have passed, then
    // the connection closes (which ends an HTTP/1.0 body normally).
    size_t chunkBytes = 0;
    int intervalMs = 0;
    int totalMs = 0;
};

Reply Ok(const std::string& body);           // HTTP/1.0 200 with CR LF header
Reply Status(int code);                      // an error status with a short body
Reply Raw(const std::string& bytes);
Reply Endless();                             // 200 header, then body bytes until the client gives up
Reply Silent();                              // accepts, reads the request, never answers
Reply Trickle(size_t chunkBytes, int intervalMs, int totalMs);   // 200 header, then a slow body
// The same with a Content-Length header announcing contentLength bytes.
Reply TrickleWithLength(size_t contentLength, size_t chunkBytes, int intervalMs, int totalMs);

class LoopbackServer {
public:
    using Handler = std::function<Reply(const std::string& path)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_; }
    std::vector<std::string> paths() const;

private:
    void Serve();
    void Answer(int client);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::thread thread_;
};

}  // namespace update_test
