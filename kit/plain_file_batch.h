// Reads batches of small files relative to open folders with few system calls: through io_uring
// (per file an open and a read linked together, one submission for the whole batch) where
// the kernel offers it, else with openat, one read and close. Either way a file opens as
// OpenPlainFileForReadingAt would open it: plain files only, never blocking. No SDL here.
#pragma once

#include <cstddef>
#include <string>

struct PlainFileRead {
    // In: the folder, the name in it and whether the folder listing reported the name as a plain
    // file (d_type DT_REG). Such a name is opened without following links and without a stat;
    // anything the name turned into since the listing (a link, a FIFO, a folder) falls back to the
    // checked open. Other names always take the checked open.
    int folderFd = -1;
    const char* name = nullptr;   // stays valid while Read runs
    bool listedPlain = false;
    // Out.
    enum class Status { NotOpened, Whole, TooLarge };
    Status status = Status::NotOpened;
    std::string bytes;   // the whole file when Whole
};

class PlainFileBatchReader {
public:
    // Bytes read per file in one go; a file this long or longer comes back TooLarge (bytes empty),
    // for the caller to read in pieces, so a batch never holds more than this per file.
    static constexpr size_t kWholeFileBytes = 16384;
    // Files per submission; Read takes any count and submits them in batches of this size.
    static constexpr unsigned kBatchFiles = 32;

    // useRing false forces the openat reader (tests compare both).
    explicit PlainFileBatchReader(bool useRing = true);
    ~PlainFileBatchReader();
    PlainFileBatchReader(const PlainFileBatchReader&) = delete;
    PlainFileBatchReader& operator=(const PlainFileBatchReader&) = delete;

    bool UsesRing() const;
    void Read(PlainFileRead* files, size_t count);
    // System calls made so far (io_uring_enter, openat, fstat, read, close ...), for benchmarks.
    size_t SystemCalls() const { return systemCalls_; }

private:
    struct Ring;
    void ReadWithRing(PlainFileRead* files, size_t count);
    void ReadOne(PlainFileRead& file);
    void ReadChecked(PlainFileRead& file);
    Ring* ring_ = nullptr;
    std::string buffers_;   // kBatchFiles buffers of kWholeFileBytes for the ring
    size_t systemCalls_ = 0;
};
