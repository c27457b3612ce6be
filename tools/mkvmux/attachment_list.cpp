/*
 * Brings attachments into memory and gathers them in a list without repeats. load_attachment
 * checks a path with stat, opens it, has read_all fill the bytes and settles the media type, while
 * input_attachment copies what a Matroska input already carries. Either result suits
 * add_attachment, which tells files apart by device and inode.
 */
#include "tools/mkvmux/attachment_list.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/mkvmux/attachment_types.h"
#include "tools/mkvmux/input_error.h"

namespace {

// Closes the descriptor however the read ends.
class CFileDescriptor {
  public:
    explicit CFileDescriptor(int fd) : fd_(fd) {}
    ~CFileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CFileDescriptor(const CFileDescriptor &) = delete;
    CFileDescriptor &operator=(const CFileDescriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// fonts/a.ttf gives a.ttf; a path without a slash is its own last part.
std::string last_part(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills `bytes` to the size the caller gave it. One read may return less than asked for, so the
// next goes on from `done`, and a call broken off by a signal is repeated.
void read_all(int fd, std::vector<uint8_t> &bytes, const std::string &shown)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw CInputError(shown + ": " + std::strerror(errno));
        }
        // Zero means the end of the file; without the throw `done` would stay put and the loop
        // would not end.
        if (got == 0) {
            throw CInputError(shown + ": the file shrank while it was read");
        }
        done += static_cast<size_t>(got);
    }
}

} // namespace

CAttachmentFile load_attachment(const std::string &path, const std::string &media_type,
                                const std::string &shown)
{
    // A directory or a pipe is known before it is opened (opening a pipe
    // would wait for a writer).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw CInputError(shown + ": " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw CInputError(shown + ": is a directory, not a file");
    }
    if (!S_ISREG(info.st_mode)) {
        throw CInputError(shown + ": not a regular file (a pipe or a device); an attachment is "
                                  "read from a file");
    }
    // Tested before the resize below, so an oversized file costs no memory.
    if (static_cast<uint64_t>(info.st_size) > kMostAttachmentBytes) {
        throw CInputError(shown + ": " + std::to_string(info.st_size) +
                          " bytes; an attachment holds at most " +
                          std::to_string(kMostAttachmentBytes));
    }
    const CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw CInputError(shown + ": cannot be read: " + std::strerror(errno));
    }
    CAttachmentFile file;
    file.path = path;
    file.name = last_part(path);
    file.device = static_cast<uint64_t>(info.st_dev);
    file.inode = static_cast<uint64_t>(info.st_ino);
    file.bytes.resize(static_cast<size_t>(info.st_size));
    read_all(fd.get(), file.bytes, shown);
    // Guessing looks at the bytes, so this has to come after read_all.
    file.media_type =
        !media_type.empty()
            ? media_type
            : guessed_media_type(file.name, CByteView(file.bytes.data(), file.bytes.size()));
    return file;
}

// Leaves device and inode at 0, which add_attachment relies on.
CAttachmentFile input_attachment(const std::string &input, const CMatroskaAttachment &attached)
{
    CAttachmentFile file;
    file.path = input;
    file.name = attached.name;
    file.media_type = attached.media_type;
    file.description = attached.description;
    file.bytes = attached.data;
    return file;
}

bool add_attachment(std::vector<CAttachmentFile> &list, CAttachmentFile file)
{
    for (const CAttachmentFile &held : list) {
        // An inode of 0 skips the comparison, so attachments from inputs are added even when
        // equal. stat follows links, so one file given under two paths is found here.
        if (file.inode != 0 && held.device == file.device && held.inode == file.inode) {
            return false;
        }
    }
    list.push_back(std::move(file));
    return true;
}
