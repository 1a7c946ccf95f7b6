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
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

bool CancelRequested(const FetchControl& control) { return control.cancel != nullptr && control.cancel->load(); }

// The transfer is driven step by step (curl's multi interface) rather than in one blocking call,
// so that between steps it can look at the cancel request and the pace rule; a step waits at most
// kFetchCancelPollMs for the network.
FetchResult Fetch(const std::string& url, const FetchLimits& limits, const FetchControl& control, Sink& sink) {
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
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return result;

    // The pace rule is measured on the transfer's own clock, from the start of the request.
    const auto start = std::chrono::steady_clock::now();
    PaceWindow pace;
    uint64_t reportedBytes = 0;
    curl_off_t reportedTotal = -1;
    bool givenUp = false;
    int running = 1;
    while (running > 0) {
        if (CancelRequested(control)) {
            result.cancelled = true;
            break;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            givenUp = true;
            break;
        }
        curl_off_t total = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (control.progress && (sink.received != reportedBytes || total != reportedTotal)) {
            reportedBytes = sink.received;
            reportedTotal = total;
            control.progress(sink.received, total > 0 ? static_cast<uint64_t>(total) : 0);
        }
        if (limits.checkPace && !KeepsPace(pace, limits.pace, ElapsedMs(start), sink.received)) {
            givenUp = true;
            break;
        }
        if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, kFetchCancelPollMs, nullptr);
    }
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    if (!givenUp && !result.cancelled) {
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == c) code = message->data.result;
        }
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    curl_multi_remove_handle(multi.get(), c);
    result.transferred = code == CURLE_OK;
    return result;
}

}  // namespace

FetchResult FetchToMemory(const std::string& url, const FetchLimits& limits, const FetchControl& control) {
    std::string body;
    Sink sink;
    sink.memory = &body;
    sink.maxBytes = limits.maxBytes;
    FetchResult result = Fetch(url, limits, control, sink);
    result.body = std::move(body);
    return result;
}

FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchLimits& limits,
                        const FetchControl& control) {
    FetchResult result;
    // Whatever stands at the name goes first (a file, a link, an empty folder, a FIFO whose open
    // would wait for a reader for ever); the file is then made anew, so the open never follows a
    // link or opens anything but a new plain file. O_NONBLOCK keeps even a FIFO slipped in between
    // from blocking; it changes nothing for a plain file.
    std::remove(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return result;
    Sink sink;
    sink.fd = fd;
    sink.maxBytes = limits.maxBytes;
    result = Fetch(url, limits, control, sink);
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
