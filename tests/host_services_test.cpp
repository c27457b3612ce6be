// Tests of the stand-in host library: byte outputs, dictionaries, stream
// time bases, the AVC conversion, rescaling, the codec queries and the
// per-thread error sink.
#include "host/stand_in_host.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "matroskaenc/error_sink.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// ---------------------------------------------------------------------------
// Byte outputs

struct COutputCloser {
    // std::unique_ptr calls this only for a non-null pointer, and the close status is dropped
    // here. A test that checks the status therefore calls host_output_close itself and keeps a raw
    // pointer.
    void operator()(HostByteOutput *output) const { host_output_close(output); }
};
using OutputPtr = std::unique_ptr<HostByteOutput, COutputCloser>;

enum class EOutputKind { kMemory, kFile, kDiscard };

// The results become part of parameterized test names, so each must be unique and made of letters,
// digits or underscores. The switch has no default, which lets a compiler warn when an enumerator
// is added without a name.
const char *kind_name(EOutputKind kind)
{
    switch (kind) {
    case EOutputKind::kMemory:
        return "Memory";
    case EOutputKind::kFile:
        return "File";
    case EOutputKind::kDiscard:
        return "Discard";
    }
    return "Unknown";
}

// The process id keeps test processes that run at the same time apart. Within one process only the
// name tells files apart, so two open files must not share one.
std::string temp_path(const std::string &name)
{
    return testing::TempDir() + "host_services_test_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened also reads as an empty string, so comparing the result with "" does
// not prove that the file exists.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A null pointer, which an output gives when it holds no bytes in memory, becomes an empty string.
// Otherwise the bytes are copied with their explicit size, so embedded zeros survive and the
// result outlives the output.
std::string memory_bytes(const HostByteOutput *output)
{
    int64_t size = -1;
    const uint8_t *data = host_output_memory_data(output, &size);
    return data == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char *>(data), size);
}

// The length comes from the string and not from a terminator, so zero bytes are written too. An
// empty text still makes a call, with length 0, which some tests rely on.
void write_text(HostByteOutput *output, const std::string &text)
{
    host_write_bytes(output, reinterpret_cast<const uint8_t *>(text.data()),
                     static_cast<int32_t>(text.size()));
}

// Opens an output of one kind and, once closed, tells what it holds.
class CTestOutput {
  public:
    // A path is built for every kind, but only kFile creates something there. The constructor has
    // no way to report a failed open, so tests assert that get() is not null before using the
    // output.
    CTestOutput(EOutputKind kind, const std::string &name) : kind_(kind), path_(temp_path(name))
    {
        switch (kind) {
        case EOutputKind::kMemory:
            output_ = host_output_open_memory();
            break;
        case EOutputKind::kFile:
            output_ = host_output_open_file(path_.c_str());
            break;
        case EOutputKind::kDiscard:
            output_ = host_output_open_discard();
            break;
        }
    }
    // After close() the pointer is null, and host_output_close accepts that, so this runs
    // correctly whether or not the test closed the output. The file is removed here and not in
    // close(), which still has to read it.
    ~CTestOutput()
    {
        host_output_close(output_);
        if (kind_ == EOutputKind::kFile) {
            unlink(path_.c_str());
        }
    }

    HostByteOutput *get() const { return output_; }
    bool keeps_bytes() const { return kind_ != EOutputKind::kDiscard; }

    // Closes the output; returns its close status and stores its bytes.
    int32_t close(std::string *bytes)
    {
        // The two kinds need opposite orders. Memory bytes must be copied before the close,
        // because they belong to the output, while a file is read after it, because the last bytes
        // may sit in the output's buffer until then.
        const std::string in_memory = memory_bytes(output_);
        const int32_t status = host_output_close(output_);
        // Cleared so that the destructor does not close the same output a second time.
        output_ = nullptr;
        *bytes = kind_ == EOutputKind::kFile ? read_file(path_) : in_memory;
        return status;
    }

  private:
    EOutputKind kind_;
    std::string path_;
    HostByteOutput *output_ = nullptr;
};

// One step of a script. is_seek decides which of the other fields count; an expected_position of
// -1 marks a seek that must be refused.
struct COutputStep {
    bool is_seek;
    std::string bytes;         // written when !is_seek
    int64_t offset;            // seek offset
    int32_t mode;              // seek mode
    int64_t expected_position; // host_seek's result
};

// The seek fields are filled with zeros that the test never reads for a write step.
COutputStep W(const std::string &bytes)
{
    return {false, bytes, 0, 0, 0};
}
COutputStep S(int64_t offset, int32_t mode, int64_t expected)
{
    return {true, "", offset, mode, expected};
}

// The name goes into both the test name and the temporary file name, so it must be unique and a
// valid identifier. The length of expected also serves as the expected output size, which is why
// it must include zero bytes.
struct COutputScript {
    const char *name;
    std::vector<COutputStep> steps;
    std::string expected; // bytes after the script
};

// Positions are worked out by hand. In SeekFromCurrentOverwrites six bytes leave the position at
// 6, -2 moves it to 4, "Z" replaces the "e" and the position ends at 5. In
// InvalidSeeksKeepPosition the seeks would go before the start, use an unknown mode or overflow;
// each returns -1 and leaves position 3, so "d" is appended. The zero-filled result needs its
// explicit length of 6, since a plain literal would end at the first zero.
const std::vector<COutputScript> kOutputScripts = {
    {"SequentialWrites", {W("abc"), W("def"), S(0, HOST_SEEK_CUR, 6)}, "abcdef"},
    {"SeekFromStartOverwrites", {W("abcdef"), S(1, HOST_SEEK_SET, 1), W("XY")}, "aXYdef"},
    {"SeekFromCurrentOverwrites",
     {W("abcdef"), S(-2, HOST_SEEK_CUR, 4), W("Z"), S(0, HOST_SEEK_CUR, 5)},
     "abcdZf"},
    {"SeekFromEndExtends", {W("abcdef"), S(-1, HOST_SEEK_END, 5), W("QR")}, "abcdeQR"},
    {"RewriteThenContinueAtEnd",
     {W("abcdef"), S(0, HOST_SEEK_SET, 0), W("A"), S(0, HOST_SEEK_END, 6), W("g")},
     "Abcdefg"},
    {"WriteBeyondEndZeroFills",
     {W("ab"), S(5, HOST_SEEK_SET, 5), W("c")},
     std::string("ab\0\0\0c", 6)},
    {"SeekBeyondEndAloneKeepsSize",
     {W("ab"), S(10, HOST_SEEK_CUR, 12), S(0, HOST_SEEK_END, 2)},
     "ab"},
    {"EmptyWriteDoesNothing", {W("ab"), W(""), S(0, HOST_SEEK_CUR, 2)}, "ab"},
    {"InvalidSeeksKeepPosition",
     {W("abc"), S(-4, HOST_SEEK_END, -1), S(-1, HOST_SEEK_SET, -1), S(0, 7, -1),
      S(kInt64Max, HOST_SEEK_CUR, -1), W("d")},
     "abcd"},
};

// GoogleTest finds this overload through the parameter's namespace and prints the script's name on
// a failure instead of a dump of the object's bytes.
void PrintTo(const COutputScript &script, std::ostream *out)
{
    *out << script.name;
}

// Combine pairs each script with each kind, so 9 scripts on 3 kinds give 27 tests.
class ByteOutputScriptTest : public testing::TestWithParam<std::tuple<COutputScript, EOutputKind>> {
};

// Replays the script on one output. A seek is checked at once through its returned position; a
// write returns nothing, so its effect shows only in later positions, the size, the recorded error
// and the final bytes.
TEST_P(ByteOutputScriptTest, HoldsTheBytesAndPositionsOfTheScript)
{
    const COutputScript &script = std::get<0>(GetParam());
    const EOutputKind kind = std::get<1>(GetParam());
    CTestOutput output(kind, script.name);
    ASSERT_NE(output.get(), nullptr);
    bool expects_error = false;
    for (const COutputStep &step : script.steps) {
        if (step.is_seek) {
            EXPECT_EQ(host_seek(output.get(), step.offset, step.mode), step.expected_position);
            // A refused seek leaves EINVAL recorded in the output. The later valid writes do not
            // clear it, so one such step is enough to expect EINVAL from both the error query and
            // the close.
            expects_error |= step.expected_position < 0;
        } else {
            write_text(output.get(), step.bytes);
        }
    }
    // Asked before the close, so for a file the size has to include bytes that are still buffered.
    EXPECT_EQ(host_output_size(output.get()), static_cast<int64_t>(script.expected.size()));
    EXPECT_EQ(host_output_error(output.get()), expects_error ? EINVAL : 0);
    std::string bytes;
    EXPECT_EQ(output.close(&bytes), expects_error ? EINVAL : 0);
    // A discarding output has no bytes to compare, but its positions, size and error status have
    // already been checked like those of the other kinds.
    if (output.keeps_bytes()) {
        EXPECT_EQ(bytes, script.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ByteOutputScriptTest,
    testing::Combine(testing::ValuesIn(kOutputScripts),
                     testing::Values(EOutputKind::kMemory, EOutputKind::kFile,
                                     EOutputKind::kDiscard)),
    [](const testing::TestParamInfo<ByteOutputScriptTest::ParamType> &param_info) {
        // Gives names such as SequentialWrites_Memory. GoogleTest needs them to be unique within
        // the suite.
        return std::string(std::get<0>(param_info.param).name) + "_" +
               kind_name(std::get<1>(param_info.param));
    });

// Random writes (some larger than the file buffer) and seeks, checked against
// a plain string model: exercises every path through the file's buffer.
TEST(ByteOutput, FileAndMemoryMatchAModelUnderRandomWritesAndSeeks)
{
    CTestOutput file(EOutputKind::kFile, "random");
    // Sharing the name "random" causes no clash, because a memory output never opens or removes
    // its path.
    CTestOutput memory(EOutputKind::kMemory, "random");
    ASSERT_NE(file.get(), nullptr);
    ASSERT_NE(memory.get(), nullptr);
    // The fixed seed makes each run repeat the same steps, so a failure can be reproduced.
    std::mt19937 random(20240611u);
    std::string model;
    int64_t position = 0;
    for (int step = 0; step < 400; ++step) {
        // Of the ten values, 0 to 5 write and 6 to 9 seek. Value 0 alone picks a large write of
        // 100000 to 1599999 bytes; the other writes are 1 to 300 bytes long.
        const uint32_t choice = random() % 10;
        if (choice < 6) {
            const size_t length = choice == 0 ? 100000 + random() % 1500000 : 1 + random() % 300;
            std::string bytes(length, '\0');
            for (char &byte : bytes) {
                // Only letters are written, so a zero byte in the model can come from nowhere but
                // a gap left by a seek past the end.
                byte = static_cast<char>('a' + random() % 26);
            }
            // The model has to grow first, because std::string::replace throws when the position
            // lies beyond the end. With size 10, position 15 and length 3 it grows to 18, and
            // bytes 10 to 14 stay zero, just as the outputs must fill the gap.
            if (static_cast<size_t>(position) + length > model.size()) {
                model.resize(position + length, '\0');
            }
            model.replace(position, length, bytes);
            position += length;
            write_text(file.get(), bytes);
            write_text(memory.get(), bytes);
        } else {
            // The target may lie up to 1999 bytes past the end and is never negative, so each of
            // these seeks must succeed.
            const int64_t target = random() % (model.size() + 2000);
            const int32_t mode = static_cast<int32_t>(random() % 3);
            // The offset is worked back from the target, so whichever mode was drawn must return
            // the same position. With size 100, position 40 and target 70 it is 70 from the start,
            // 30 from the current position or -30 from the end. The cast of the size to a signed
            // type is what lets the last one go negative.
            const int64_t offset = mode == HOST_SEEK_SET   ? target
                                   : mode == HOST_SEEK_CUR ? target - position
                                                           : target - int64_t(model.size());
            position = target;
            ASSERT_EQ(host_seek(file.get(), offset, mode), target);
            ASSERT_EQ(host_seek(memory.get(), offset, mode), target);
        }
        // Checked after seeks as well. The model does not grow on a seek, so this also shows that
        // moving past the end alone leaves the file's size as it was.
        ASSERT_EQ(host_output_size(file.get()), static_cast<int64_t>(model.size()));
    }
    std::string file_bytes;
    std::string memory_bytes_after;
    EXPECT_EQ(file.close(&file_bytes), 0);
    EXPECT_EQ(memory.close(&memory_bytes_after), 0);
    // A plain truth test is used because EXPECT_EQ would print both strings on a failure, and they
    // can be many megabytes long.
    EXPECT_TRUE(file_bytes == model) << "file differs from the model";
    EXPECT_TRUE(memory_bytes_after == model) << "memory differs from the model";
}

TEST(ByteOutput, FlushMakesBufferedBytesReachTheFile)
{
    const std::string path = temp_path("flush");
    OutputPtr output(host_output_open_file(path.c_str()));
    ASSERT_NE(output, nullptr);
    write_text(output.get(), "header");
    // Without this check the test would also pass for an output that writes straight through, and
    // the flush would prove nothing. The file is read through a separate stream while the output
    // is still open.
    EXPECT_EQ(read_file(path), "");
    host_flush(output.get());
    EXPECT_EQ(read_file(path), "header");
    output.reset();
    unlink(path.c_str());
}

class ByteOutputKindTest : public testing::TestWithParam<EOutputKind> {};

// Traces a limit of 3. "ab" is call 1, the empty write is skipped, "cd" is call 2, and "ef" is
// call 3 and fails. The limit thus names the first call that fails and not the number that
// succeed, and it counts calls, not bytes.
TEST_P(ByteOutputKindTest, FailWritesAfterRecordsTheFirstErrorOnly)
{
    CTestOutput output(GetParam(), "fail_after");
    ASSERT_NE(output.get(), nullptr);
    host_output_fail_writes_after(output.get(), 3);
    write_text(output.get(), "ab");
    write_text(output.get(), ""); // not counted
    write_text(output.get(), "cd");
    EXPECT_EQ(host_output_error(output.get()), 0);
    write_text(output.get(), "ef"); // third write call: fails
    EXPECT_EQ(host_output_error(output.get()), EIO);
    // On a clean output this seek would record EINVAL. The checks below still find EIO, so the
    // first error is kept.
    EXPECT_EQ(host_seek(output.get(), -1, HOST_SEEK_SET), -1); // a later error
    write_text(output.get(), "gh");
    // Valid seeks go on working after an error. Position 4 shows that neither "ef" nor "gh" moved
    // it, so writes after the failure are dropped as well.
    EXPECT_EQ(host_seek(output.get(), 0, HOST_SEEK_CUR), 4);
    EXPECT_EQ(host_output_size(output.get()), 4);
    EXPECT_EQ(host_output_error(output.get()), EIO);
    std::string bytes;
    EXPECT_EQ(output.close(&bytes), EIO);
    if (output.keeps_bytes()) {
        EXPECT_EQ(bytes, "abcd");
    }
}

// A null pointer with a positive length is recorded as EFAULT and nothing is read through it. The
// size stays 0, so the four bytes are not counted.
TEST_P(ByteOutputKindTest, NullBytesWithALengthAreRecorded)
{
    CTestOutput output(GetParam(), "null_bytes");
    ASSERT_NE(output.get(), nullptr);
    host_write_bytes(output.get(), nullptr, 4);
    EXPECT_EQ(host_output_error(output.get()), EFAULT);
    EXPECT_EQ(host_output_size(output.get()), 0);
}

// A limit of 1 would make the very next write fail. Setting 0 afterwards removes the limit and
// does not mean that zero writes are allowed.
TEST_P(ByteOutputKindTest, RemovedHookLetsWritesThrough)
{
    CTestOutput output(GetParam(), "hook_removed");
    ASSERT_NE(output.get(), nullptr);
    host_output_fail_writes_after(output.get(), 1);
    host_output_fail_writes_after(output.get(), 0);
    write_text(output.get(), "ab");
    EXPECT_EQ(host_output_error(output.get()), 0);
    EXPECT_EQ(host_output_size(output.get()), 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ByteOutputKindTest,
                         testing::Values(EOutputKind::kMemory, EOutputKind::kFile,
                                         EOutputKind::kDiscard),
                         [](const testing::TestParamInfo<EOutputKind> &param_info) {
                             return std::string(kind_name(param_info.param));
                         });

// On Linux /dev/full opens normally, but each write to it fails with ENOSPC. The bytes are
// buffered first, so the error appears at the flush, and the close must report it again.
TEST(ByteOutput, FullDeviceErrorIsRecordedOnFlushAndClose)
{
    // The device does not exist on all systems, and its absence says nothing about the output, so
    // the test is skipped and not failed.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    HostByteOutput *output = host_output_open_file("/dev/full");
    ASSERT_NE(output, nullptr);
    write_text(output, "bytes");
    host_flush(output);
    EXPECT_EQ(host_output_error(output), ENOSPC);
    EXPECT_EQ(host_output_close(output), ENOSPC);
}

// With no flush, the device is first written to inside the close. The output is gone afterwards,
// so the return value is the only place where this error can be seen.
TEST(ByteOutput, FullDeviceErrorIsReportedByCloseAlone)
{
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    HostByteOutput *output = host_output_open_file("/dev/full");
    ASSERT_NE(output, nullptr);
    write_text(output, "bytes");
    EXPECT_EQ(host_output_close(output), ENOSPC);
}

TEST(ByteOutput, OpenFileFailsInAMissingDirectory)
{
    // Cleared before each call so that a value left by an earlier failure cannot satisfy the
    // check.
    errno = 0;
    // Nothing creates the "missing" directory, so the open fails with ENOENT. The output does not
    // create parent directories on its own.
    EXPECT_EQ(host_output_open_file((temp_path("missing") + "/dir/out.mkv").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(host_output_open_file(nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// A descriptor's output is the file from the descriptor's offset on: the
// bytes before stay, seeks and rewrites stay within the output, and the
// descriptor stays open with its offset at the output's end.
TEST(ByteOutput, DescriptorOutputWritesInPlaceFromItsOffset)
{
    const std::string path = temp_path("descriptor");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "lead:", 5), 5);
    HostByteOutput *output = host_output_open_descriptor(fd);
    ASSERT_NE(output, nullptr);
    // Position 0 of the output is offset 5 of the file. These nine bytes therefore follow "lead:",
    // and the seek to 0 below returns to the first "x" and not to the start of the file.
    write_text(output, "xxxx-body");
    EXPECT_EQ(host_seek(output, 0, HOST_SEEK_SET), 0);
    write_text(output, "head");
    EXPECT_EQ(host_seek(output, 0, HOST_SEEK_END), 9);
    write_text(output, "-end");
    EXPECT_EQ(host_output_size(output), 13);
    EXPECT_EQ(host_output_close(output), 0);
    // Five bytes of lead plus an output of 13 bytes make 18. The close has to leave the offset
    // there even though the output moved back and forth, so that the caller can write on right
    // after it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 18);
    ASSERT_EQ(::write(fd, ".", 1), 1); // the descriptor is still open
    ::close(fd);
    EXPECT_EQ(read_file(path), "lead:head-body-end.");
    unlink(path.c_str());
}

TEST(ByteOutput, DescriptorOutputRefusesWhatCannotBeWrittenInPlace)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    errno = 0;
    // A pipe cannot seek, so nothing already written could be rewritten. It is refused at the open
    // and not at the first seek.
    EXPECT_EQ(host_output_open_descriptor(ends[1]), nullptr);
    EXPECT_EQ(errno, ESPIPE);
    ::close(ends[0]);
    ::close(ends[1]);
    // Appending writes land at the end whatever the position.
    const std::string path = temp_path("append");
    // The descriptor is writable and seekable, so O_APPEND is the sole reason for the refusal
    // below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_EQ(host_output_open_descriptor(fd), nullptr);
    EXPECT_EQ(errno, EINVAL);
    ::close(fd);
    unlink(path.c_str());
    errno = 0;
    EXPECT_EQ(host_output_open_descriptor(-1), nullptr);
    EXPECT_EQ(errno, EBADF);
}

// The answers to a null output differ by function. Seek and size give -1, while the error and
// close status give 0. The memory query still stores 0 through the size pointer, which is why size
// starts at -1.
TEST(ByteOutput, NullOutputIsHarmless)
{
    host_write_bytes(nullptr, reinterpret_cast<const uint8_t *>("a"), 1);
    host_flush(nullptr);
    EXPECT_EQ(host_seek(nullptr, 0, HOST_SEEK_CUR), -1);
    EXPECT_EQ(host_output_size(nullptr), -1);
    EXPECT_EQ(host_output_error(nullptr), 0);
    EXPECT_EQ(host_output_close(nullptr), 0);
    int64_t size = -1;
    EXPECT_EQ(host_output_memory_data(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
}

// Null has two meanings here: the output does not expose its bytes, or it is a memory output that
// is still empty. A caller cannot tell them apart by the pointer, since both store a size of 0.
TEST(ByteOutput, OnlyMemoryOutputsExposeTheirBytes)
{
    OutputPtr discard(host_output_open_discard());
    write_text(discard.get(), "abc");
    int64_t size = -1;
    EXPECT_EQ(host_output_memory_data(discard.get(), &size), nullptr);
    EXPECT_EQ(size, 0);
    OutputPtr memory(host_output_open_memory());
    EXPECT_EQ(host_output_memory_data(memory.get(), &size), nullptr);
    write_text(memory.get(), "abc");
    EXPECT_NE(host_output_memory_data(memory.get(), &size), nullptr);
    EXPECT_EQ(size, 3);
}

// A dry run reads the end of a file it did not keep: the bytes from the
// position on, whatever order they were written in, and nothing before.
TEST(ByteOutput, DiscardingOutputKeepsTheBytesFromAPosition)
{
    OutputPtr discard(host_output_open_discard());
    write_text(discard.get(), "head-");
    // Called after five bytes have gone by, so the kept range starts ahead of the current position
    // and bytes 5 and 6 must still be dropped.
    ASSERT_EQ(host_output_keep_from(discard.get(), 7), 0);
    write_text(discard.get(), "ab");             // 5..6: before the position
    write_text(discard.get(), "cd");             // 7..8
    host_seek(discard.get(), 12, HOST_SEEK_SET); // a gap reads as zero
    write_text(discard.get(), "ef");             // 12..13
    host_seek(discard.get(), 2, HOST_SEEK_SET);  // the head again: dropped
    // Seven bytes from position 2 cover 2 to 8. The last two fall on 7 and 8 and replace "cd", 9
    // to 11 were never written and read as zero, and "ef" sits at 12 and 13. That gives the seven
    // kept bytes expected below.
    write_text(discard.get(), "xxxxxxx");        // 2..8: its tail is kept
    int64_t size = -1;
    const uint8_t *kept = host_output_memory_data(discard.get(), &size);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(kept), static_cast<size_t>(size)),
              std::string("xx\0\0\0ef", 7));
    // The size counts the whole output up to byte 13, not just the kept part.
    EXPECT_EQ(host_output_size(discard.get()), 14);
    EXPECT_EQ(host_output_error(discard.get()), 0);

    OutputPtr memory(host_output_open_memory());
    // Only a discarding output takes a position to keep from. Here the error comes back as a
    // negative errno value, whereas host_output_error gives it as a positive one.
    EXPECT_EQ(host_output_keep_from(memory.get(), 0), -EINVAL);
    EXPECT_EQ(host_output_keep_from(discard.get(), -1), -EINVAL);
    EXPECT_EQ(host_output_keep_from(nullptr, 0), -EINVAL);
}

// ---------------------------------------------------------------------------
// Dictionaries

struct CDictionaryDeleter {
    void operator()(HostDictionary *dictionary) const { host_dictionary_free(dictionary); }
};
using DictionaryPtr = std::unique_ptr<HostDictionary, CDictionaryDeleter>;

// Returns null for a key that is not found, which lets the tests compare directly. The pointer is
// the tag's own and not a copy, so use it before the dictionary is changed or freed.
const char *value_of(const HostDictionary *dictionary, const char *key)
{
    const HostMetadataTag *tag = host_metadata_get(dictionary, key, nullptr, 0);
    return tag != nullptr ? tag->value : nullptr;
}

TEST(Dictionary, FindsExactKeysAndReplacesValues)
{
    DictionaryPtr dictionary(host_dictionary_create());
    ASSERT_NE(dictionary, nullptr);
    std::string language = "eng";
    EXPECT_EQ(host_dictionary_set(dictionary.get(), "language", language.c_str()), 0);
    EXPECT_EQ(host_dictionary_set(dictionary.get(), "title", "First"), 0);
    language = "changed"; // the dictionary keeps its own copy
    EXPECT_STREQ(value_of(dictionary.get(), "language"), "eng");
    EXPECT_EQ(host_dictionary_set(dictionary.get(), "title", "Second"), 0);
    const HostMetadataTag *title = host_metadata_get(dictionary.get(), "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->key, "title");
    EXPECT_STREQ(title->value, "Second");
    EXPECT_EQ(value_of(dictionary.get(), "Title"), nullptr); // case-sensitive
    EXPECT_EQ(value_of(dictionary.get(), "titl"), nullptr);
    EXPECT_EQ(value_of(dictionary.get(), "description"), nullptr);
    // Passing the previous match asks for the next one. There is none, which shows that the second
    // set replaced the value and did not add another entry with the same key.
    EXPECT_EQ(host_metadata_get(dictionary.get(), "title", title, 0), nullptr);
}

// Setting with a null argument is an error, while looking up in a null dictionary or with a null
// key simply finds nothing.
TEST(Dictionary, RejectsNullArgumentsAndReadsNullAsEmpty)
{
    DictionaryPtr dictionary(host_dictionary_create());
    EXPECT_EQ(host_dictionary_set(nullptr, "k", "v"), -EINVAL);
    EXPECT_EQ(host_dictionary_set(dictionary.get(), nullptr, "v"), -EINVAL);
    EXPECT_EQ(host_dictionary_set(dictionary.get(), "k", nullptr), -EINVAL);
    EXPECT_EQ(value_of(nullptr, "k"), nullptr);
    EXPECT_EQ(value_of(dictionary.get(), nullptr), nullptr);
    host_dictionary_free(nullptr);
}

// ---------------------------------------------------------------------------
// Stream time bases

TEST(StreamTimeBase, RecordsReadsAndForgetsPerStream)
{
    // Both streams start with the same zeroed contents, so only their addresses tell them apart.
    HostStream first{};
    HostStream second{};
    int32_t bits = 0, num = 0, den = 0;
    // The result is 0 when nothing is recorded for the stream and 1 when something is; it is not
    // an error code.
    EXPECT_EQ(host_stream_time_base(&first, &bits, &num, &den), 0);
    host_set_stream_time_base(&first, HOST_TIME_BASE_BITS, HOST_TIME_BASE_NUM, HOST_TIME_BASE_DEN);
    host_set_stream_time_base(&second, 33, 1, 90000);
    ASSERT_EQ(host_stream_time_base(&first, &bits, &num, &den), 1);
    EXPECT_EQ(bits, HOST_TIME_BASE_BITS);
    EXPECT_EQ(num, HOST_TIME_BASE_NUM);
    EXPECT_EQ(den, HOST_TIME_BASE_DEN);
    // Each output pointer may be null. With all three null, as further down, the call only asks
    // whether a time base is recorded.
    EXPECT_EQ(host_stream_time_base(&second, nullptr, nullptr, &den), 1);
    EXPECT_EQ(den, 90000);
    host_stream_forget(&first);
    EXPECT_EQ(host_stream_time_base(&first, &bits, &num, &den), 0);
    EXPECT_EQ(host_stream_time_base(&second, nullptr, nullptr, nullptr), 1);
    host_stream_forget(&second);
    // Recording for a null stream is ignored, and the lookup that follows finds nothing.
    host_set_stream_time_base(nullptr, 64, 1, 1000);
    EXPECT_EQ(host_stream_time_base(nullptr, &bits, &num, &den), 0);
}

TEST(StreamTimeBase, ThreadsRecordTheirOwnStreams)
{
    constexpr int kStreamsPerThread = 200;
    // Sized once before the threads start, so the addresses under which the time bases are
    // recorded do not move.
    std::vector<HostStream> streams(2 * kStreamsPerThread);
    // Adding the index makes each denominator unique: 1000 to 1199 from the first thread and 2200
    // to 2399 from the second. A lost or mixed-up record would therefore show.
    auto record = [&streams](int first, int32_t den) {
        for (int i = first; i < first + kStreamsPerThread; ++i) {
            host_set_stream_time_base(&streams[i], 64, 1, den + i);
        }
    };
    std::thread one(record, 0, 1000);
    std::thread two(record, kStreamsPerThread, 2000);
    one.join();
    two.join();
    // The lookups run on the main thread after both joins, so records made on one thread must be
    // visible from another.
    for (int i = 0; i < 2 * kStreamsPerThread; ++i) {
        int32_t den = 0;
        ASSERT_EQ(host_stream_time_base(&streams[i], nullptr, nullptr, &den), 1);
        EXPECT_EQ(den, (i < kStreamsPerThread ? 1000 : 2000) + i);
        host_stream_forget(&streams[i]);
    }
}

// ---------------------------------------------------------------------------
// AVC conversion

struct CAvcCase {
    // The status is 0 or a negative errno value. A status of 0 with an empty output is a valid
    // case and differs from a failure.
    const char *name;
    std::vector<uint8_t> input;
    int32_t status;
    std::vector<uint8_t> output; // when status is 0
};

// Each start code is replaced by a four-byte big-endian length. In TrailingZerosBeforeStartCode
// four zeros precede the 1: the last two belong to the start code and the first two are dropped,
// so the first unit has length 2. InnerZerosStay keeps its zeros because no 1 follows them, which
// gives length 6. Input without a start code fails with -EBADMSG, but a start code with nothing
// after it succeeds with no units.
const std::vector<CAvcCase> kAvcCases = {
    {"FourByteStartCode", {0, 0, 0, 1, 0x65, 0x88}, 0, {0, 0, 0, 2, 0x65, 0x88}},
    {"ThreeByteStartCode", {0, 0, 1, 0x67, 0x42}, 0, {0, 0, 0, 2, 0x67, 0x42}},
    {"MixedStartCodes",
     {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB, 0, 0, 0, 1, 0x65, 0xCC, 0xDD},
     0,
     {0, 0, 0, 2, 0x67, 0xAA, 0, 0, 0, 2, 0x68, 0xBB, 0, 0, 0, 3, 0x65, 0xCC, 0xDD}},
    {"TrailingZerosBeforeStartCode",
     {0, 0, 1, 0x67, 0xAA, 0, 0, 0, 0, 1, 0x68},
     0,
     {0, 0, 0, 2, 0x67, 0xAA, 0, 0, 0, 1, 0x68}},
    {"TrailingZerosAtEnd", {0, 0, 1, 0x65, 0x11, 0, 0}, 0, {0, 0, 0, 2, 0x65, 0x11}},
    {"LeadingZerosBelongToNoNal", {0, 0, 0, 0, 0, 1, 0x65}, 0, {0, 0, 0, 1, 0x65}},
    {"LeadingBytesBelongToNoNal", {0x11, 0x22, 0, 0, 1, 0x65}, 0, {0, 0, 0, 1, 0x65}},
    {"InnerZerosStay", {0, 0, 1, 0x65, 0, 0, 3, 0, 0x66}, 0, {0, 0, 0, 6, 0x65, 0, 0, 3, 0, 0x66}},
    {"OnlyStartCodesGiveEmptyOutput", {0, 0, 1, 0, 0, 0, 1}, 0, {}},
    {"StartCodeAtEndGivesEmptyOutput", {0x65, 0, 0, 1}, 0, {}},
    {"NoStartCode", {0x65, 0x88, 0x99, 0, 0}, -EBADMSG, {}},
    {"TwoZerosAndNoOne", {0, 0}, -EBADMSG, {}},
    {"EmptyInput", {}, -EBADMSG, {}},
};

void PrintTo(const CAvcCase &row, std::ostream *out)
{
    *out << row.name;
}

class AvcConversionTest : public testing::TestWithParam<CAvcCase> {};

TEST_P(AvcConversionTest, ConvertsAnnexBToLengthPrefixedNals)
{
    const CAvcCase &row = GetParam();
    // An exact-size heap copy, so that a sanitizer sees any over-read.
    std::unique_ptr<uint8_t[]> input(new uint8_t[row.input.size() + (row.input.empty() ? 1 : 0)]);
    std::copy(row.input.begin(), row.input.end(), input.get());
    uint8_t sentinel = 0;
    // Starts non-null so that the failure cases prove that the function itself sets the pointer to
    // null.
    uint8_t *out = &sentinel; // must be replaced
    // Carries the input length in and the output length out. On failure it must keep the input
    // length.
    int32_t size = static_cast<int32_t>(row.input.size());
    ASSERT_EQ(host_avc_to_length_prefixed(input.get(), &out, &size), row.status);
    if (row.status != 0) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, static_cast<int32_t>(row.input.size()));
        return;
    }
    // Holds for an empty result too. Success always hands over a buffer that has to be released,
    // even when its size is 0.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), row.output);
    host_free(out);
}

INSTANTIATE_TEST_SUITE_P(Cases, AvcConversionTest, testing::ValuesIn(kAvcCases),
                         [](const testing::TestParamInfo<CAvcCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(AvcConversion, RejectsInvalidArguments)
{
    const uint8_t input[] = {0, 0, 1, 0x65};
    uint8_t *out = nullptr;
    int32_t size = sizeof(input);
    EXPECT_EQ(host_avc_to_length_prefixed(nullptr, &out, &size), -EINVAL);
    EXPECT_EQ(host_avc_to_length_prefixed(input, nullptr, &size), -EINVAL);
    EXPECT_EQ(host_avc_to_length_prefixed(input, &out, nullptr), -EINVAL);
    // A negative length is refused before the conversion, and size must come back unchanged.
    size = -1;
    EXPECT_EQ(host_avc_to_length_prefixed(input, &out, &size), -EINVAL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, -1);
}

TEST(AvcConversion, ConvertsALargeFrame)
{
    // A frame whose NAL unit holds no start code: 0xFF filler.
    constexpr int32_t kPayload = 3 << 20;
    // The 0xFF filler can never form a start code, so everything after the first four bytes is a
    // single unit. Its length prefix is as long as the start code it replaces, so the output size
    // equals the input size.
    std::vector<uint8_t> input(4 + kPayload, 0xFF);
    input[0] = input[1] = input[2] = 0;
    input[3] = 1;
    uint8_t *out = nullptr;
    int32_t size = static_cast<int32_t>(input.size());
    ASSERT_EQ(host_avc_to_length_prefixed(input.data(), &out, &size), 0);
    ASSERT_EQ(size, 4 + kPayload);
    // Reads the prefix back as a big-endian number. The payload of 3145728 is 0x00300000, so the
    // top byte is 0 and the shift by 24 does not overflow an int.
    EXPECT_EQ((out[0] << 24) | (out[1] << 16) | (out[2] << 8) | out[3], kPayload);
    EXPECT_EQ(out[size - 1], 0xFF);
    host_free(out);
}

// ---------------------------------------------------------------------------
// Rescaling

struct CRescaleCase {
    int64_t value;
    int32_t num1, den1, num2, den2;
    int64_t expected;
};

// Halves round away from zero on both sides, and a negative base only changes the sign: {-3, -1,
// 2, 1, -1} is -3 / 2 and gives -2. Results beyond 64 bits stop at the nearest limit, so negating
// kInt64Min gives kInt64Max. A zero divisor gives kInt64Min, which a caller cannot tell from a
// result that saturated downwards.
const std::vector<CRescaleCase> kRescaleCases = {
    {1000, 1, 1000, 1, 1000000000, 1000000000},
    {1, 1, 1000, 1, 1000000000, 1000000},
    {90000, 1, 90000, 1, 1000, 1000},
    {3003, 1, 90000, 1, 1000, 33}, // 33.3667
    {1, 1, 2, 1, 1, 1},            // 0.5 rounds away from zero
    {3, 1, 2, 1, 1, 2},            // 1.5
    {-3, 1, 2, 1, 1, -2},          // -1.5
    {5, 1, 4, 1, 1, 1},            // 1.25
    {7, 1, 4, 1, 1, 2},            // 1.75
    {-5, 1, 4, 1, 1, -1},          // -1.25
    {-7, 1, 4, 1, 1, -2},          // -1.75
    {3, 1, -2, 1, 1, -2},          // negative divisor
    {-3, -1, 2, 1, -1, -2},
    {0, 1, 1, 1, 1, 0},
    {kInt64Max, 1, 1, 1, 1, kInt64Max},
    {kInt64Min, 1, 1, 1, 1, kInt64Min},
    {kInt64Max, 1, 1000, 1, 1000000000, kInt64Max}, // saturates
    {kInt64Min, 1, 1000, 1, 1000000000, kInt64Min},
    {kInt64Min, -1, 1, 1, 1, kInt64Max},
    {kInt64Max, kInt32Max, 1, 1, kInt32Max, kInt64Max},
    {kInt64Max, 1, 1000, 1, 1, 9223372036854776},
    {5, 1, 0, 1, 1, kInt64Min}, // zero divisor
    {5, 1, 1, 0, 1, kInt64Min},
};

TEST(Rescale, MatchesTheTableOfCases)
{
    for (const CRescaleCase &row : kRescaleCases) {
        EXPECT_EQ(host_rescale(row.value, row.num1, row.den1, row.num2, row.den2), row.expected)
            << row.value << " * " << row.num1 << "/" << row.den1 << " in " << row.num2 << "/"
            << row.den2;
    }
}

// Reference: round(n / d) for d > 0 as floor((2n + d) / 2d), mirrored for n < 0.
int64_t reference_rescale(int64_t value, int32_t num1, int32_t den1, int32_t num2, int32_t den2)
{
    // The product stays within 2^125 in magnitude, since the value adds at most 63 bits and each
    // factor at most 31. Doubling it for the rounding below still fits in 128 bits.
    __int128 n = static_cast<__int128>(value) * num1 * den2;
    __int128 d = static_cast<__int128>(den1) * num2;
    // Moves the sign to the numerator, so that the rounding has one sign to consider. The divisor
    // must not be zero here; the table of cases covers that input instead.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const bool negative = n < 0;
    const __int128 magnitude = negative ? -n : n;
    // Rounding the magnitude and restoring the sign afterwards sends halves away from zero. For n
    // = -3 and d = 2 it is (6 + 2) / 4 = 2, so the result is -2; for n = 5 and d = 4 it is (10 +
    // 4) / 8 = 1.
    const __int128 rounded = (2 * magnitude + d) / (2 * d);
    const __int128 result = negative ? -rounded : rounded;
    // The limits are applied while the result is still 128 bits wide, because the cast would
    // otherwise cut off its upper bits.
    if (result > kInt64Max) {
        return kInt64Max;
    }
    if (result < kInt64Min) {
        return kInt64Min;
    }
    return static_cast<int64_t>(result);
}

TEST(Rescale, HugeValuesMatchAnExactReference)
{
    // The eight values meet six bases, 48 comparisons in all. Some leave the 64-bit range and must
    // saturate, such as kInt64Max scaled by 1000000 with the first base, and others only overflow
    // in the intermediate product.
    const int64_t values[] = {kInt64Max,           kInt64Min + 1,   kInt64Max / 3, -kInt64Max / 7,
                              1000000000000000000, 123456789012345, -987654321,    1};
    const int32_t bases[][4] = {{1, 1000, 1, 1000000000}, {1001, 30000, 1, 1000},
                                {1, 90000, 1, 1000},      {kInt32Max, 3, 7, kInt32Max},
                                {-kInt32Max, 17, 13, 5},  {1000000000, 1, 1, 1000}};
    for (const int64_t value : values) {
        for (const auto &base : bases) {
            EXPECT_EQ(host_rescale(value, base[0], base[1], base[2], base[3]),
                      reference_rescale(value, base[0], base[1], base[2], base[3]))
                << value << " * " << base[0] << "/" << base[1] << " in " << base[2] << "/"
                << base[3];
        }
    }
}

// ---------------------------------------------------------------------------
// Codec queries

TEST(CodecQueries, BitsPerSampleFollowTheTable)
{
    // A codec without a fixed sample width gives 0 and not an error, and so does the largest
    // 32-bit id. A caller cannot use the result to tell a compressed codec from an unknown one.
    const std::vector<std::pair<uint32_t, int32_t>> rows = {
        {HOST_CODEC_PCM_S16LE, 16},
        {HOST_CODEC_PCM_S16BE, 16},
        {HOST_CODEC_PCM_U8, 8},
        {HOST_CODEC_PCM_MULAW, 8},
        {HOST_CODEC_PCM_ALAW, 8},
        {HOST_CODEC_PCM_S32LE, 32},
        {HOST_CODEC_PCM_S32BE, 32},
        {HOST_CODEC_PCM_S24LE, 24},
        {HOST_CODEC_PCM_S24BE, 24},
        {HOST_CODEC_PCM_F32LE, 32},
        {HOST_CODEC_PCM_F64LE, 64},
        {HOST_CODEC_NONE, 0},
        {HOST_CODEC_H264, 0},
        {HOST_CODEC_VORBIS, 0},
        {HOST_CODEC_ADPCM_MS, 0},
        {65538u, 0},
        {65546u, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(host_codec_bits_per_sample(row.first), row.second) << "codec " << row.first;
    }
}

TEST(CodecQueries, SampleFormatBitsFollowTheTable)
{
    // Unlike the codec query, this one answers -1 for a value outside the table.
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {HOST_SAMPLE_FORMAT_U8, 8},
        {HOST_SAMPLE_FORMAT_S16, 16},
        {HOST_SAMPLE_FORMAT_S32, 32},
        {HOST_SAMPLE_FORMAT_FLT, 32},
        {HOST_SAMPLE_FORMAT_DBL, 64},
        {-1, -1},
        {5, -1},
        {kInt32Max, -1},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(host_sample_format_bits(row.first), row.second) << "format " << row.first;
    }
}

// ---------------------------------------------------------------------------
// Error sink

// A record that logs the order in which it is asked and hands out one shared
// text buffer, as a record with reused storage would.
class CScriptedRecord final : public IVandrelException {
  public:
    int32_t GetCode() override
    {
        calls += "code;";
        return 42;
    }
    // Writes into the same buffer as GetLocation, so a text returned earlier changes under a
    // caller that kept the pointer and did not copy.
    const char *GetDescription() override
    {
        calls += "description;";
        std::strcpy(text, "the description");
        return text;
    }
    const char *GetLocation(int32_t *line) override
    {
        calls += "location;";
        *line = 77;
        std::strcpy(text, "matroskaenc/file.cpp");
        return text;
    }
    // The record is only copied from in these tests, so the three modifying methods have nothing
    // to do.
    void SetError(int32_t, const char *, int32_t, const char *) override {}
    void ClearError() override {}
    void CopyError(IVandrelException *) override {}

    std::string calls;
    // Must hold the longer of the two literals with its terminator, since strcpy does not check
    // the size.
    char text[64] = {};
};

// Holds the texts as strings, so the snapshot stays valid after the record changes or its thread
// ends.
struct CSinkState {
    int32_t code;
    std::string description;
    int32_t line;
    std::string file;
};

// The braces evaluate left to right and copy the description before GetLocation is called, so this
// also works with a record that reuses one buffer. The line starts at -1, which shows up if the
// record does not store one.
CSinkState state_of(IVandrelException *record)
{
    CSinkState state{record->GetCode(), record->GetDescription(), -1, ""};
    state.file = record->GetLocation(&state.line);
    return state;
}

void expect_state(IVandrelException *record, const CSinkState &expected)
{
    const CSinkState state = state_of(record);
    EXPECT_EQ(state.code, expected.code);
    EXPECT_EQ(state.description, expected.description);
    EXPECT_EQ(state.line, expected.line);
    EXPECT_EQ(state.file, expected.file);
}

// Resets on both sides of a test, so neither an error nor a report count passes from one test to
// the next. The sink is fetched on the thread that runs the test, and that is the record which the
// resets clear.
class ErrorSinkTest : public testing::Test {
  protected:
    void SetUp() override { host_error_reset(); }
    void TearDown() override { host_error_reset(); }
    IVandrelException *sink = GetVandrelException();
};

TEST_F(ErrorSinkTest, SetErrorStoresAllFourAndNullTextsAsEmpty)
{
    expect_state(sink, {0, "", 0, ""});
    sink->SetError(MKV_ERROR_UNSUPPORTED, "Only audio", 12, "matroskaenc/a.cpp");
    expect_state(sink, {MKV_ERROR_UNSUPPORTED, "Only audio", 12, "matroskaenc/a.cpp"});
    sink->SetError(MKV_ERROR_WRITE, nullptr, 13, nullptr);
    expect_state(sink, {MKV_ERROR_WRITE, "", 13, ""});
    // Each SetError counts as a report, including the one with null texts.
    EXPECT_EQ(host_error_report_count(), 2);
}

TEST_F(ErrorSinkTest, SetErrorAcceptsItsOwnTexts)
{
    sink->SetError(1, "kept", 2, "file");
    int32_t line = 0;
    // The texts passed in are the sink's own, so storing them must not clear or overwrite the
    // source before it has been read.
    sink->SetError(3, sink->GetDescription(), 4, sink->GetLocation(&line));
    expect_state(sink, {3, "kept", 4, "file"});
}

// Only the code and the description are reset. The line and file stay as they were, and the count
// stays at 1, so clearing is not a report.
TEST_F(ErrorSinkTest, ClearErrorKeepsLineAndFile)
{
    sink->SetError(MKV_ERROR_WRITE, "message", 99, "matroskaenc/b.cpp");
    sink->ClearError();
    expect_state(sink, {0, "", 99, "matroskaenc/b.cpp"});
    EXPECT_EQ(host_error_report_count(), 1);
}

// Neither call counts as a report, so the count stays at the 1 from SetError.
TEST_F(ErrorSinkTest, CopyErrorFromItselfOrNullChangesNothing)
{
    sink->SetError(MKV_ERROR_WRITE, "message", 5, "f");
    sink->CopyError(sink);
    sink->CopyError(nullptr);
    expect_state(sink, {MKV_ERROR_WRITE, "message", 5, "f"});
    EXPECT_EQ(host_error_report_count(), 1);
}

// The location must be asked for and copied first, because the description then overwrites the
// shared buffer. Read without a copy in between, both texts would come out as "the description".
// The count of 1 shows that a copy from another record is itself a report.
TEST_F(ErrorSinkTest, CopyErrorAsksLocationDescriptionThenCode)
{
    CScriptedRecord other;
    sink->CopyError(&other);
    EXPECT_EQ(other.calls, "location;description;code;");
    expect_state(sink, {42, "the description", 77, "matroskaenc/file.cpp"});
    EXPECT_EQ(host_error_report_count(), 1);
}

// The text size includes the terminator, which leaves room for one byte less. That room ends in
// the middle of a two-byte character here, so the whole character is dropped and the description
// is two bytes shorter than the size. The file name has single-byte characters and fills the room
// completely.
TEST_F(ErrorSinkTest, LongTextsAreCutAtACharacterBoundary)
{
    std::string long_text;
    for (int i = 0; i < HOST_ERROR_TEXT_SIZE; ++i) {
        long_text += "\xC3\xA9"; // two-byte character
    }
    sink->SetError(1, long_text.c_str(), 0, std::string(3000, 'f').c_str());
    const std::string description = sink->GetDescription();
    EXPECT_EQ(description.size(), HOST_ERROR_TEXT_SIZE - 2u);
    EXPECT_EQ(description, long_text.substr(0, description.size()));
    int32_t line = 0;
    EXPECT_EQ(std::string(sink->GetLocation(&line)), std::string(HOST_ERROR_TEXT_SIZE - 1, 'f'));
}

TEST_F(ErrorSinkTest, ResetZeroesEverythingAndTheCount)
{
    sink->SetError(1, "a", 2, "b");
    sink->SetError(3, "c", 4, "d");
    EXPECT_EQ(host_error_report_count(), 2);
    // The sink pointer fetched before the reset is used again below, so a reset empties the record
    // in place and does not replace it.
    host_error_reset();
    expect_state(sink, {0, "", 0, ""});
    EXPECT_EQ(host_error_report_count(), 0);
}

TEST_F(ErrorSinkTest, EachThreadHasItsOwnSink)
{
    sink->SetError(MKV_ERROR_BAD_POINTER, "main", 1, "main.cpp");
    IVandrelException *first_sink = nullptr;
    CSinkState first_seen{};
    int32_t first_count = -1;
    // The locals captured by reference are read only after the join, so the threads need no lock.
    std::thread first([&] {
        first_sink = GetVandrelException();
        first_seen = state_of(first_sink);
        first_sink->SetError(MKV_ERROR_WRITE, "first", 2, "first.cpp");
        first_count = host_error_report_count();
    });
    first.join();
    CSinkState second_seen{};
    std::thread second([&] {
        // The main thread is waiting in join while this runs, so nothing writes to its record
        // during the read.
        GetVandrelException()->CopyError(sink); // reading another thread's record
        second_seen = state_of(GetVandrelException());
    });
    second.join();
    // Only the addresses are compared. The first thread has ended by now, so its record must not
    // be read through this pointer.
    EXPECT_NE(first_sink, sink);
    EXPECT_EQ(first_seen.code, 0);
    EXPECT_EQ(first_seen.description, "");
    EXPECT_EQ(first_count, 1);
    EXPECT_EQ(second_seen.code, MKV_ERROR_BAD_POINTER);
    EXPECT_EQ(second_seen.description, "main");
    expect_state(sink, {MKV_ERROR_BAD_POINTER, "main", 1, "main.cpp"});
    // Still 1, because the reports made on the two other threads go into their own counts.
    EXPECT_EQ(host_error_report_count(), 1);
}

} // namespace
