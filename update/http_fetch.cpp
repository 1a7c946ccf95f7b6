// libcurl requests for the version check and the update download.
#include "update/http_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

struct Sink {
    std::string* memory = nullptr;
    int fd = -1;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
};

bool WriteAll(int fd, const char* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, data, bytes);
        if (n <= 0) return false;
        data += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// The pace rule measured on the transfer's own clock, from the start of the request.
struct Pace {
    PaceRule rule;
    PaceWindow window;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

int CheckPace(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    Pace& pace = *static_cast<Pace*>(user);
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pace.start).count();
    // Non-zero ends the transfer as failed.
    return KeepsPace(pace.window, pace.rule, nowMs, static_cast<uint64_t>(received)) ? 0 : 1;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes curl stop with a write error: an endless or
    // oversized body never fills memory or the disk.
    if (sink.received + bytes > sink.maxBytes) return 0;
    sink.received += bytes;
    if (sink.memory != nullptr) sink.memory->append(data, bytes);
    if (sink.fd >= 0 && !WriteAll(sink.fd, data, bytes)) return 0;
    return bytes;
}

void EnsureCurlStarted() {
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)started;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

FetchResult Fetch(const std::string& url, const FetchLimits& limits, Sink& sink) {
    FetchResult result;
    EnsureCurlStarted();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return result;
    // Ask caches and proxies for a fresh copy: an old version file or archive is no use.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "PlektoraVX");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    Pace pace;
    pace.rule = limits.pace;
    if (limits.checkPace) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckPace);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &pace);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    result.transferred = code == CURLE_OK;
    return result;
}

}  // namespace

FetchResult FetchToMemory(const std::string& url, const FetchLimits& limits) {
    std::string body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.maxBytes;
    FetchResult result = Fetch(url, limits, sink);
    result.body = std::move(body);
    return result;
}

FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits) {
    FetchResult result;
    // Never through a link planted under the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return result;
    Sink sink;
    sink.fd = fd;
    sink.maxBytes = limits.maxBytes;
    result = Fetch(url, limits, sink);
    // The archive is flushed before anything is unpacked from it.
    if (result.transferred && ::fsync(fd) != 0) result.transferred = false;
    if (::close(fd) != 0) result.transferred = false;
    if (!result.transferred || result.httpStatus != 200) {
        std::remove(path.c_str());
        return result;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return result;
}
