/*
 * Gives readers the bytes of an input as one contiguous read-only range: mapped from a regular
 * file, read from a stream into growing anonymous memory, copied from a vector or borrowed. The
 * constructor settles which, and release() later unmaps only what the object mapped itself. Mapped
 * files are also linked into one list, which the SIGBUS handler searches for the file a fault
 * belongs to and the intact checks walk. The list holds bare pointers, so a file is linked once
 * its mapping stands and unlinked before that goes away.
 */
#include "tools/mkvmux/inputs/mapped_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const char kStandardInput[] = "-";

namespace {

constexpr size_t kStreamReserveStep = size_t{64} << 20;
constexpr size_t kReadChunk = size_t{1} << 20;
// Released pages are given back in runs of this many bytes.
constexpr uint64_t kGiveBackStep = uint64_t{16} << 20;

// Mapped files alive that the handler found truncated.
volatile sig_atomic_t g_truncated_files = 0;
struct sigaction g_previous_action {};

size_t page_size()
{
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::string truncated_message(const CMappedFile &file, int64_t now)
{
    return file.name() + ": the file shrank while it was read (" + std::to_string(file.size()) +
           " bytes when opened" + (now >= 0 ? ", " + std::to_string(now) + " now" : "") +
           "); the output is not complete";
}

} // namespace

// The mapped files, for the SIGBUS handler. Changed only outside the
// handler, on the one thread that reads inputs.
struct CMappedFileList {
    static std::atomic<CMappedFile *> head;

    static void add(CMappedFile *file)
    {
        install_handler();
        // next_ is set before head changes, so a fault between the two lines still finds a whole
        // list.
        file->next_ = head.load();
        head.store(file);
    }
    static void remove(CMappedFile *file)
    {
        CMappedFile *current = head.load();
        if (current == file) {
            head.store(file->next_);
            return;
        }
        while (current != nullptr && current->next_ != file) {
            current = current->next_;
        }
        if (current != nullptr) {
            current->next_ = file->next_;
        }
    }
    static void install_handler()
    {
        // A second sigaction() would save this handler as the previous action, and a fault outside
        // the mapped files would then repeat without end.
        static bool installed = false;
        if (installed) {
            return;
        }
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous_action);
        installed = true;
    }
    static void check_all()
    {
        for (const CMappedFile *file = head.load(); file != nullptr; file = file->next_) {
            file->check_intact();
        }
    }
    // A page of a mapped input past the file's end: zeros from there to the
    // end of the mapping, and the input is marked. Any other fault gets the
    // action there was before, which handles it when the access repeats.
    static void on_bus_error(int, siginfo_t *info, void *)
    {
        const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
        for (CMappedFile *file = head.load(); file != nullptr; file = file->next_) {
            const auto begin = reinterpret_cast<uintptr_t>(file->data_);
            if (!file->mapped_ || address < begin || address >= begin + file->size_) {
                continue;
            }
            const uintptr_t page = address & ~(page_size() - 1);
            // Rounded up to whole pages: with 4096-byte pages, a file of 10000 bytes ends 12288
            // bytes after begin. MAP_FIXED then replaces everything from the faulting page to
            // there at once, so later reads of that tail do not fault again.
            const uintptr_t end = (begin + file->size_ + page_size() - 1) & ~(page_size() - 1);
            void *zeros = ::mmap(reinterpret_cast<void *>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED) {
                break;
            }
            if (!file->truncated_) {
                file->truncated_ = 1;
                g_truncated_files = g_truncated_files + 1;
            }
            return;
        }
        ::sigaction(SIGBUS, &g_previous_action, nullptr);
    }
};

std::atomic<CMappedFile *> CMappedFileList::head{nullptr};

CMappedFile::CMappedFile(const std::string &path) : name_(path)
{
    const bool standard_input = path == kStandardInput;
    const int fd =
        standard_input ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CInputError(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close() may change errno, so it is kept first.
        const int error = errno;
        ::close(fd);
        throw CInputError(std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw CInputError("is a directory");
    }
    try {
        if (S_ISREG(info.st_mode)) {
            map(fd, static_cast<size_t>(info.st_size));
        } else {
            read_stream(fd);
        }
    } catch (...) {
        ::close(fd);
        // The destructor does not run for a constructor that throws, so a partly read stream is
        // unmapped here.
        release();
        throw;
    }
    if (mapped_) {
        watch(fd);
    } else {
        ::close(fd);
    }
}

CMappedFile::CMappedFile(const std::string &name, int fd, size_t size) : name_(name)
{
    try {
        map(fd, size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    watch(fd);
}

void CMappedFile::watch(int fd)
{
    fd_ = fd;
    CMappedFileList::add(this);
}

CByteView CMappedFile::bytes(uint64_t offset, size_t)
{
    if (offset < released_) {
        throw CInputError("read at byte " + std::to_string(offset) +
                          ", before the part of the input still held");
    }
    // The view runs to the end of the file whatever count was asked for; it can be shorter than
    // that count, and is empty at or past the end.
    return offset < size_ ? CByteView(data_ + offset, size_ - offset) : CByteView();
}

bool CMappedFile::has(uint64_t offset, size_t count)
{
    // Subtracting after the first test avoids the overflow that offset + count could have: with
    // 100 bytes, offset 90 and count 20 compares 20 with 10 and fails.
    return offset <= size_ && count <= size_ - offset;
}

// A mapped file's pages are the page cache's: given back, they cost the
// process nothing, and the file's bytes come back if read again.
void CMappedFile::release(uint64_t offset)
{
    released_ = std::max(released_, std::min<uint64_t>(offset, size_));
    // Nothing is given back until 16 MiB have gathered. Releasing up to 20 MiB and 5 bytes gives
    // back the first 20 MiB, since the page after them is still partly held; the next pages go
    // once the release reaches 36 MiB.
    if (!mapped_ || released_ - given_back_ < kGiveBackStep) {
        return;
    }
    const uint64_t end = released_ & ~static_cast<uint64_t>(page_size() - 1);
    ::madvise(const_cast<uint8_t *>(data_) + given_back_, end - given_back_, MADV_DONTNEED);
    given_back_ = end;
}

CMappedFile::~CMappedFile()
{
    if (fd_ >= 0) {
        CMappedFileList::remove(this);
        ::close(fd_);
    }
    if (truncated_) {
        g_truncated_files = g_truncated_files - 1;
    }
    release();
}

void CMappedFile::release()
{
    // Borrowed bytes have neither mapped_ nor a capacity, so their length is 0 here and they are
    // left alone.
    const size_t length = mapped_ ? size_ : capacity_;
    if (data_ != nullptr && length > 0) {
        ::munmap(const_cast<uint8_t *>(data_), length);
    }
    data_ = nullptr;
}

void CMappedFile::map(int fd, size_t size)
{
    size_ = size;
    mapped_ = true;
    // mmap() refuses a length of 0. An empty file keeps a null data_ but counts as mapped, and is
    // watched like the others.
    if (size_ == 0) {
        return;
    }
    void *mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
        throw CInputError(std::strerror(errno));
    }
    data_ = static_cast<const uint8_t *>(mapping);
}

CMappedFile::CMappedFile(const std::string &name, const std::vector<uint8_t> &bytes) : name_(name)
{
    if (!bytes.empty()) {
        reserve(bytes.size());
        std::memcpy(const_cast<uint8_t *>(data_), bytes.data(), bytes.size());
        size_ = bytes.size();
        ::mprotect(const_cast<uint8_t *>(data_), capacity_, PROT_READ);
    }
}

CMappedFile::CMappedFile(const std::string &name, CByteView borrowed)
    : name_(name), data_(borrowed.data()), size_(borrowed.size())
{
}

// An anonymous mapping that grows in steps; its pages are only taken as
// bytes arrive.
void CMappedFile::reserve(size_t wanted)
{
    if (wanted <= capacity_) {
        return;
    }
    // Rounds up to whole steps of 64 MiB: the first read wants 1 MiB and gets 64, and once more
    // than 63 MiB are in, the next read grows the mapping to 128.
    const size_t steps = (wanted - capacity_ + kStreamReserveStep - 1) / kStreamReserveStep;
    const size_t capacity = capacity_ + steps * kStreamReserveStep;
    void *grown =
        capacity_ == 0
            ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
            : ::mremap(const_cast<uint8_t *>(data_), capacity_, capacity, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        throw CInputError("out of memory reading the input (" + std::to_string(size_) +
                          " bytes read)");
    }
    // mremap() may have moved the bytes, so a view taken before this call would dangle.
    data_ = static_cast<const uint8_t *>(grown);
    capacity_ = capacity;
}

// Reads to the end: a stream can be read only once and not mapped.
void CMappedFile::read_stream(int fd)
{
    while (true) {
        reserve(size_ + kReadChunk);
        const ssize_t got = ::read(fd, const_cast<uint8_t *>(data_) + size_, kReadChunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CInputError(std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        size_ += static_cast<size_t>(got);
    }
    if (capacity_ > 0) {
        ::mprotect(const_cast<uint8_t *>(data_), capacity_, PROT_READ);
    }
}

void CMappedFile::check_intact() const
{
    if (!mapped_) {
        return;
    }
    struct stat info {};
    const bool sized = ::fstat(fd_, &info) == 0;
    // A size that cannot be read is no proof of shrinking; only the handler's mark counts then,
    // and the message leaves out the present size.
    if (truncated_ || (sized && static_cast<uint64_t>(info.st_size) < size_)) {
        throw CInputError(truncated_message(*this, sized ? info.st_size : -1));
    }
}

void check_inputs_intact()
{
    // Sees only a loss that the handler met; a file that shrank where nothing was read is found by
    // the check at the end.
    if (g_truncated_files > 0) {
        check_inputs_intact_at_end();
    }
}

void check_inputs_intact_at_end()
{
    CMappedFileList::check_all();
}
