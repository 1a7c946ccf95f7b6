// Batched reads of small plain files: io_uring when the kernel allows it, else openat/read/close.
#include "kit/plain_file_batch.h"

#include <fcntl.h>
#include <liburing.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/files.h"

namespace {

// Opening a name the listing reported as a plain file: no links followed (a name swapped for a
// link since the listing fails with ELOOP and takes the checked open), never blocking.
constexpr int kListedPlainOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
// A direct descriptor lives only in the ring, so close-on-exec does not apply (the kernel refuses it).
constexpr int kRingOpenFlags = kListedPlainOpenFlags & ~O_CLOEXEC;
constexpr unsigned kSqesPerFile = 3;
constexpr long kReadTimeoutNs = 250'000'000;

// The n bytes read into file.bytes: the whole file, or too large when the read filled the buffer.
void KeepRead(PlainFileRead& file, ssize_t n) {
    if (static_cast<size_t>(n) >= PlainFileBatchReader::kWholeFileBytes) {
        file.bytes.clear();
        file.status = PlainFileRead::Status::TooLarge;
        return;
    }
    file.bytes.resize(static_cast<size_t>(n));
    file.status = PlainFileRead::Status::Whole;
}

}  // namespace

struct PlainFileBatchReader::Ring {
    io_uring ring{};
};

PlainFileBatchReader::PlainFileBatchReader(bool useRing) {
    if (!useRing) return;
    auto* ring = new Ring;
    const unsigned entries = kBatchFiles * kSqesPerFile;
    // Completions run only when this thread asks for them: fewer wake-ups. Older kernels refuse
    // these flags; then a plain ring.
    int rc = io_uring_queue_init(entries, &ring->ring, IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN);
    if (rc < 0) rc = io_uring_queue_init(entries, &ring->ring, 0);
    if (rc < 0) {
        // No io_uring here (an old kernel, or a sandbox that forbids it): openat it is.
        delete ring;
        return;
    }
    // One direct-descriptor slot per file of a batch: the open and the read link through it.
    if (io_uring_register_files_sparse(&ring->ring, kBatchFiles) < 0) {
        io_uring_queue_exit(&ring->ring);
        delete ring;
        return;
    }
    ring_ = ring;
    buffers_.resize(size_t{kBatchFiles} * kWholeFileBytes);
}

PlainFileBatchReader::~PlainFileBatchReader() {
    if (ring_ != nullptr) {
        io_uring_queue_exit(&ring_->ring);
        delete ring_;
    }
}

bool PlainFileBatchReader::UsesRing() const { return ring_ != nullptr; }

void PlainFileBatchReader::Read(PlainFileRead* files, size_t count) {
    for (size_t start = 0; start < count; start += kBatchFiles) {
        const size_t n = count - start < kBatchFiles ? count - start : kBatchFiles;
        // The ring can be given up during a call (see ReadWithRing): the rest goes by openat.
        if (ring_ != nullptr) {
            ReadWithRing(files + start, n);
        } else {
            for (size_t i = start; i < start + n; ++i) ReadOne(files[i]);
        }
    }
}

// The checked open (O_NONBLOCK, fstat, plain files only), then the whole file in one read when it
// is small.
void PlainFileBatchReader::ReadChecked(PlainFileRead& file) {
    file.bytes.clear();
    file.status = PlainFileRead::Status::NotOpened;
    systemCalls_ += 4;   // openat, fstat, two fcntl
    const int fd = OpenPlainFileForReadingAt(file.folderFd, file.name);
    if (fd < 0) return;
    file.bytes.resize(kWholeFileBytes);
    ssize_t n = -1;
    do {
        ++systemCalls_;
        n = ::read(fd, file.bytes.data(), kWholeFileBytes);
    } while (n < 0 && errno == EINTR);
    ++systemCalls_;
    ::close(fd);
    // A read error counts as the end of the file, as the line reader takes it: what was read.
    KeepRead(file, n < 0 ? 0 : n);
}

// A listed plain file: open without a stat, one read, close. Anything unusual (the name is now a
// link, a folder or a FIFO that gives nothing) goes through the checked open, so the outcome is the
// checked open's.
void PlainFileBatchReader::ReadOne(PlainFileRead& file) {
    if (!file.listedPlain) {
        ReadChecked(file);
        return;
    }
    ++systemCalls_;
    const int fd = ::openat(file.folderFd, file.name, kListedPlainOpenFlags);
    if (fd < 0) {
        ReadChecked(file);
        return;
    }
    file.bytes.resize(kWholeFileBytes);
    ++systemCalls_;
    const ssize_t n = ::read(fd, file.bytes.data(), kWholeFileBytes);
    ++systemCalls_;
    ::close(fd);
    if (n <= 0) {
        ReadChecked(file);
        return;
    }
    KeepRead(file, n);
}

void PlainFileBatchReader::ReadWithRing(PlainFileRead* files, size_t count) {
    io_uring* ring = &ring_->ring;
    unsigned queued = 0;
    __kernel_timespec readTimeout{};
    readTimeout.tv_nsec = kReadTimeoutNs;
    // user_data: file index * 4 + step (0 open, 1 read, 2 the read's time limit). The slot keeps
    // the file open until the next batch opens another file into it (which closes it) or the ring
    // goes: no close to submit.
    for (size_t i = 0; i < count; ++i) {
        PlainFileRead& file = files[i];
        file.status = PlainFileRead::Status::NotOpened;
        file.bytes.clear();
        if (!file.listedPlain) continue;
        const unsigned slot = static_cast<unsigned>(i);
        io_uring_sqe* open = io_uring_get_sqe(ring);
        io_uring_prep_openat_direct(open, file.folderFd, file.name, kRingOpenFlags, 0, slot);
        open->flags |= IOSQE_IO_LINK;
        open->user_data = i * 4 + 0;
        io_uring_sqe* read = io_uring_get_sqe(ring);
        io_uring_prep_read(read, static_cast<int>(slot), buffers_.data() + i * kWholeFileBytes,
                           static_cast<unsigned>(kWholeFileBytes), 0);
        read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_LINK;
        read->user_data = i * 4 + 1;
        // A FIFO swapped in after the listing would leave the read waiting for data (the ring
        // waits even on a non-blocking file): the read gives up after a while and the checked
        // open decides. A slow disk costs the same file a second, synchronous read, never a
        // different result.
        io_uring_sqe* timeout = io_uring_get_sqe(ring);
        io_uring_prep_link_timeout(timeout, &readTimeout, 0);
        timeout->user_data = i * 4 + 2;
        queued += kSqesPerFile;
    }
    // Read results; -1 until a completion says otherwise. A failed open cancels its read.
    int readResult[kBatchFiles];
    bool opened[kBatchFiles];
    for (size_t i = 0; i < count; ++i) {
        readResult[i] = -1;
        opened[i] = false;
    }
    bool broken = false;
    bool unsupported = false;
    if (queued > 0) {
        ++systemCalls_;
        int rc = io_uring_submit_and_wait(ring, queued);
        // Interrupted while waiting, the submission stands; any other failure leaves it unsure.
        if (rc < 0 && rc != -EINTR) broken = true;
        unsigned reaped = 0;
        while (!broken && reaped < queued) {
            io_uring_cqe* cqe = nullptr;
            rc = io_uring_peek_cqe(ring, &cqe);
            if (rc == -EAGAIN) {
                ++systemCalls_;
                rc = io_uring_wait_cqe(ring, &cqe);
            }
            if (rc < 0) {
                if (rc == -EINTR) continue;
                broken = true;   // every file not completed takes the openat path below
                break;
            }
            const size_t index = cqe->user_data / 4;
            const int step = static_cast<int>(cqe->user_data % 4);
            if (step == 0) opened[index] = cqe->res >= 0;
            // A kernel whose ring cannot open into a slot refuses every such open: openat from now on.
            if (step == 0 && cqe->res == -EINVAL) unsupported = true;
            else if (step == 1) readResult[index] = cqe->res;
            io_uring_cqe_seen(ring, cqe);
            ++reaped;
        }
    }
    if (broken || unsupported) {
        // Completions may still be on their way, or the ring cannot do the job: not used again.
        io_uring_queue_exit(ring);
        delete ring_;
        ring_ = nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        PlainFileRead& file = files[i];
        const int n = readResult[i];
        // Not listed as plain, failed to open, nothing read (an empty file, or a FIFO swapped in):
        // the checked open decides.
        if (!file.listedPlain || !opened[i] || n <= 0) {
            ReadChecked(file);
            continue;
        }
        if (static_cast<size_t>(n) >= kWholeFileBytes) {
            file.status = PlainFileRead::Status::TooLarge;
            continue;
        }
        file.bytes.assign(buffers_.data() + i * kWholeFileBytes, static_cast<size_t>(n));
        file.status = PlainFileRead::Status::Whole;
    }
}
