// The stand-in host's stream output: bytes in order into a descriptor
// that cannot seek, its position reported and every other seek refused,
// the descriptor left open.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE // F_SETPIPE_SZ
#endif
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"

namespace {

// 1048576 bytes. The largest test writes over 100 KiB before it reads, more than the usual 64 KiB
// of a Linux pipe, and would block for good without the extra room.
constexpr int kPipeSize = 1 << 20;

// Owns both ends. The output under test only borrows the write end, so the tests can go on using
// it after the output is closed.
class CPipe {
  public:
    CPipe()
    {
        int fds[2];
        // If this fails both ends stay -1, and the destructor closes nothing.
        if (::pipe(fds) == 0) {
            read_ = fds[0];
            write_ = fds[1];
            ::fcntl(read_, F_SETFL, O_NONBLOCK);
            // Room for every test's bytes: nobody reads while they write.
            ::fcntl(write_, F_SETPIPE_SZ, kPipeSize);
        }
    }
    ~CPipe()
    {
        close_read();
        if (write_ >= 0) {
            ::close(write_);
        }
    }
    int write_end() const { return write_; }
    void close_read()
    {
        if (read_ >= 0) {
            ::close(read_);
        }
        // Makes a second call harmless: the destructor calls this again, and by then the number
        // could belong to another descriptor.
        read_ = -1;
    }
    // Everything in the pipe now.
    std::string drain()
    {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        // The read end does not block, so an empty pipe gives -1 and ends the loop; otherwise the
        // read would wait, since the write end is still open.
        while ((got = ::read(read_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }

  private:
    int read_ = -1;
    int write_ = -1;
};

void write_text(HostByteOutput *output, const std::string &text)
{
    host_write_bytes(output, reinterpret_cast<const uint8_t *>(text.data()),
                     static_cast<int32_t>(text.size()));
}

TEST(StreamOutput, WritesInOrderAndHandsBytesOverOnFlush)
{
    CPipe pipe;
    HostByteOutput *output = host_output_open_stream(pipe.write_end());
    ASSERT_NE(output, nullptr);
    write_text(output, "abc");
    write_text(output, "def");
    EXPECT_EQ(pipe.drain(), ""); // still buffered
    host_flush(output);
    EXPECT_EQ(pipe.drain(), "abcdef");
    // A run larger than the buffer goes straight through, after what waits.
    write_text(output, "g");
    const std::string large(100 * 1024, 'x');
    write_text(output, large);
    // Counts all bytes written so far, flushed or not: 6 + 1 + 102400 = 102407.
    EXPECT_EQ(host_output_size(output), static_cast<int64_t>(7 + large.size()));
    std::string got;
    while (got.size() < 1 + large.size()) {
        const std::string part = pipe.drain();
        // An empty read means that bytes are missing; without this check the loop would never end.
        ASSERT_FALSE(part.empty());
        got += part;
    }
    EXPECT_EQ(got, "g" + large);
    EXPECT_EQ(host_output_close(output), 0);
    // The descriptor stays open.
    EXPECT_EQ(::write(pipe.write_end(), "z", 1), 1);
    EXPECT_EQ(pipe.drain(), "z");
}

TEST(StreamOutput, ReportsItsPositionAndRefusesEveryOtherSeek)
{
    struct CRow {
        int64_t offset;
        int32_t mode;
        int64_t result;
    };
    // After "four" the position is 4. Only asking for it, offset 0 from the current place,
    // succeeds; even a seek to 4, which would move nothing, is refused.
    const std::vector<CRow> rows = {
        {0, HOST_SEEK_CUR, 4},   {4, HOST_SEEK_SET, -1}, {0, HOST_SEEK_END, -1},
        {-1, HOST_SEEK_CUR, -1}, {0, HOST_SEEK_SET, -1}, {8, HOST_SEEK_SET, -1},
    };
    for (const CRow &row : rows) {
        // A new pipe and output for each row, so no row depends on the one before.
        CPipe pipe;
        HostByteOutput *output = host_output_open_stream(pipe.write_end());
        write_text(output, "four");
        EXPECT_EQ(host_seek(output, row.offset, row.mode), row.result)
            << row.offset << " " << row.mode;
        // A refused seek must not count as an output error, or the close below would report it.
        EXPECT_EQ(host_output_error(output), 0) << row.offset << " " << row.mode;
        write_text(output, "more"); // still in order after the refused seek
        EXPECT_EQ(host_output_close(output), 0);
        EXPECT_EQ(pipe.drain(), "fourmore");
    }
}

// SIGPIPE is ignored because its default action would end the test program before the write could
// return EPIPE. The setting stays in force for the rest of the process.
TEST(StreamOutput, RecordsTheErrorOfAClosedPipeAndRefusesABadDescriptor)
{
    ::signal(SIGPIPE, SIG_IGN);
    CPipe pipe;
    HostByteOutput *output = host_output_open_stream(pipe.write_end());
    // The reader goes away before anything is sent. "lost" is small enough to wait in the buffer,
    // so the close has to write it and report the failure.
    pipe.close_read();
    write_text(output, "lost");
    EXPECT_EQ(host_output_close(output), EPIPE);
    // Cleared so that the EBADF seen below must come from this call and not from an earlier one.
    errno = 0;
    EXPECT_EQ(host_output_open_stream(-1), nullptr);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
