// libcurl requests for the version check and the update download.
#include "update/http_fetch.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

struct Sink {
    std::string* memory = nullptr;
    FILE* file = nullptr;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes curl stop with a write error: an endless or
    // oversized body never fills memory or the disk.
    if (sink.received + bytes > sink.maxBytes) return 0;
    sink.received += bytes;
    if (sink.memory != nullptr) sink.memory->append(data, bytes);
    if (sink.file != nullptr && std::fwrite(data, 1, bytes, sink.file) != bytes) return 0;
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
    if (limits.lowSpeedSeconds > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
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
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return result;
    Sink sink;
    sink.file = file;
    sink.maxBytes = limits.maxBytes;
    result = Fetch(url, limits, sink);
    const bool closed = std::fclose(file) == 0;
    if (!closed) result.transferred = false;
    if (!result.transferred || result.httpStatus != 200) std::remove(path.c_str());
    return result;
}
