// Loopback HTTP server: one thread, one connection at a time.
#include "tests/update/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace update_test {

// Each reply is a whole HTTP/1.0 response, headers and body, and the server closes after sending
// it, which marks where the body ends.
Reply Ok(const std::string& body) {
    return {Reply::Kind::kSend, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + body};
}
// The given code comes with a fixed reason word and the same short plain-text body.
Reply Status(int code) {
    return {Reply::Kind::kSend, "HTTP/1.0 " + std::to_string(code) + " Error\r\nContent-Type: text/plain\r\n\r\n1.3.1"};
}
Reply Raw(const std::string& bytes) { return {Reply::Kind::kSend, bytes}; }
Reply Endless() { return {Reply::Kind::kEndless, "HTTP/1.0 200 OK\r\n\r\n"}; }
Reply Silent() { return {Reply::Kind::kSilent, ""}; }
Reply Trickle(size_t chunkBytes, int intervalMs, int totalMs) {
    return {Reply::Kind::kTrickle, "HTTP/1.0 200 OK\r\n\r\n", chunkBytes, intervalMs, totalMs};
}
Reply TrickleWithLength(size_t contentLength, size_t chunkBytes, int intervalMs, int totalMs) {
    return {Reply::Kind::kTrickle, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n",
            chunkBytes, intervalMs, totalMs};
}

// Port 0 lets the kernel pick a free loopback port, read back with getsockname; the thread starts
// last because Serve reads listener_.
LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

// stop_ must be set before join: Serve and Answer see it only through their 50 ms poll loops.
LoopbackServer::~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

// Returns a copy under the lock, since the server thread appends while tests read.
std::vector<std::string> LoopbackServer::paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
}

// Connections are served one at a time, so a slow reply holds up the next accept.
void LoopbackServer::Serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++connections_;
        Answer(client);
        ::close(client);
    }
}

void LoopbackServer::Answer(int client) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line ending the headers, giving up at 64 KiB, on stop, or when the
    // client closes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop_) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // The path lies between the first two spaces: "GET /a HTTP/1.0" gives "/a".
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
    }
    const Reply reply = handler_(path);
    if (reply.kind == Reply::Kind::kSilent) {
        // Hold the connection open until the client gives up.
        while (!stop_) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) return;
        }
        return;
    }
    // send may write only part, so this loops; MSG_NOSIGNAL keeps a closed client from raising
    // SIGPIPE.
    size_t sent = 0;
    while (sent < reply.bytes.size()) {
        const ssize_t n = ::send(client, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
    if (reply.kind == Reply::Kind::kTrickle) {
        const std::string chunk(reply.chunkBytes, '1');
        // Time is counted in whole intervals, not measured: intervalMs 100 and totalMs 250 send
        // three chunks.
        for (int elapsedMs = 0; elapsedMs < reply.totalMs && !stop_; elapsedMs += reply.intervalMs) {
            if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
            // Waits the interval, but notices at once when the client hangs up.
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, reply.intervalMs) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) return;
        }
        return;
    }
    // Stops once send fails, as it does after the client closes.
    if (reply.kind == Reply::Kind::kEndless) {
        const std::string chunk(4096, '1');
        while (!stop_ && ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    }
}

}  // namespace update_test
