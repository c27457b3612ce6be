// mkvmux's output never damages what is not its output: links are written
// through, an existing file keeps its mode and owner, an output that is an
// input is refused before anything is written, devices and pipes are
// written in place; "-" streams to standard output, or writes a complete
// file in place when a shell redirected it to a regular file.
#ifndef MKVMUX_NOT_BUILT

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>

#include "tests/support/ebml_reader.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;
using readback::id_of;

// Both conditions matter: the parse must reach the end without a problem, and there must be a
// segment, so leftover text such as "previous" or a cut file does not pass.
bool is_matroska(const Bytes &bytes)
{
    const readback::CFile file = readback::parse(bytes);
    return file.complete && file.segment() != nullptr;
}

// Uses lstat, not stat, so a symbolic link is described itself and not the file it points to; the
// tests need this to see whether a link is still a link.
struct stat lstat_of(const std::string &path)
{
    // Zeroed first, so a failed call does not hand back uninitialised bytes.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// ---------------------------------------------------------------------------
// An output that is one of the inputs: refused, the input untouched

struct CSameFileRow {
    // Becomes part of the test's name through the generator below, so it must be unique in the
    // suite and hold only letters, digits and underscores.
    std::string name;
    // Makes the inputs in dir; returns the arguments.
    std::function<std::vector<std::string>(const CTempDir &)> args;
    // Searched for as a part of standard error, so a row can leave out the path, which changes
    // with each temporary folder.
    std::string message;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const CSameFileRow &row)
{
    return out << row.name;
}

class MkvmuxSameFile : public testing::TestWithParam<CSameFileRow> {};

// Compares the folder before and after a refused run: the same entries must be there and the
// captions must hold the same bytes.
TEST_P(MkvmuxSameFile, IsRefusedBeforeAnythingIsWritten)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    write_text(dir.file("chapters.txt"), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\n");
    // The row's function may create links in the folder, so it has to run before the entries are
    // listed; otherwise its own link would look like something the mux left behind.
    const std::vector<std::string> args = GetParam().args(dir);
    const std::vector<std::string> before = dir.entries();
    const CRun run = run_mkvmux(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir.file("captions.srt")), sample_srt());
    EXPECT_EQ(dir.entries(), before); // no temporary file either
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MkvmuxSameFile,
    testing::Values(CSameFileRow{"ItsOwnInput",
                                 [](const CTempDir &dir) {
                                     // The plain case: the same path is given as output and input.
                                     return std::vector<std::string>{"-o", dir.file("captions.srt"),
                                                                     dir.file("captions.srt")};
                                 },
                                 "is the input " /* then the input's name */},
                    CSameFileRow{"ALinkToTheInput",
                                 [](const CTempDir &dir) {
                                     ::symlink("captions.srt", dir.file("out.mkv").c_str());
                                     // The two paths differ as text and meet only when the link is
                                     // followed. Its target is relative, so it resolves in the
                                     // link's own folder.
                                     return std::vector<std::string>{"-o", dir.file("out.mkv"),
                                                                     dir.file("captions.srt")};
                                 },
                                 "the output " /* and the link's name */},
                    CSameFileRow{"AHardLinkOfTheInput",
                                 [](const CTempDir &dir) {
                                     ::link(dir.file("captions.srt").c_str(),
                                            dir.file("out.mkv").c_str());
                                     // A hard link has no target to follow: both names are equal
                                     // entries for one file, so comparing resolved paths would not
                                     // find the match, while device and inode numbers do.
                                     return std::vector<std::string>{"-o", dir.file("out.mkv"),
                                                                     dir.file("captions.srt")};
                                 },
                                 "is the input"},
                    CSameFileRow{"TheChapterFile",
                                 [](const CTempDir &dir) {
                                     // The chapter file is read through an option and not as a
                                     // track source, yet it counts as an input that must not be
                                     // overwritten.
                                     return std::vector<std::string>{
                                         "-o", dir.file("chapters.txt"), dir.file("captions.srt"),
                                         "--chapters", dir.file("chapters.txt")};
                                 },
                                 "is the input"}),
    [](const testing::TestParamInfo<CSameFileRow> &row) { return row.param.name; });

// ---------------------------------------------------------------------------
// Links, modes, owners

TEST(MkvmuxOutputFile, AnOutputLinkIsWrittenThroughAndStaysALink)
{
    const CTempDir dir;
    // The targets live in a folder of their own, so the listings at the end can tell what was left
    // beside the links from what was left beside the targets.
    const CTempDir elsewhere;
    write_file(dir.file("captions.srt"), sample_srt());
    // A dangling link to a file in another folder, and a link to a link to
    // a file that exists.
    ::symlink(elsewhere.file("new.mkv").c_str(), dir.file("new-link.mkv").c_str());
    write_text(elsewhere.file("old.mkv"), "previous");
    ::symlink(elsewhere.file("old.mkv").c_str(), dir.file("step.mkv").c_str());
    ::symlink("step.mkv", dir.file("old-link.mkv").c_str());
    // The first link leads to a file that does not exist yet, the second takes two steps,
    // old-link.mkv to step.mkv to old.mkv, so the whole chain must be followed.
    for (const char *link : {"new-link.mkv", "old-link.mkv"}) {
        const CRun run = run_mkvmux({"-q", "-o", dir.file(link), dir.file("captions.srt")});
        ASSERT_EQ(run.status, 0) << link << ": " << run.err;
        // Renaming a finished file over the link would leave a regular file here, and the target
        // would never be written.
        EXPECT_TRUE(S_ISLNK(lstat_of(dir.file(link)).st_mode)) << link;
    }
    EXPECT_TRUE(is_matroska(read_file(elsewhere.file("new.mkv"))));
    EXPECT_TRUE(is_matroska(read_file(elsewhere.file("old.mkv"))));
    // The temporary files were made beside the targets and are gone.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"captions.srt", "new-link.mkv",
                                                       "old-link.mkv", "step.mkv"}));
    // Exactly the two targets: new.mkv was created through the dangling link, and no temporary
    // file stayed.
    EXPECT_EQ(elsewhere.entries(), (std::vector<std::string>{"new.mkv", "old.mkv"}));
}

TEST(MkvmuxOutputFile, AReplacedFileKeepsItsModeAndOwner)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    // Giving a file to another user needs root, so the owner is set and checked only then; the
    // modes are checked for any user.
    const bool root = ::geteuid() == 0;
    struct CRow {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    // The first row has an owner and group that differ from root's. Mode 0664 has a group write
    // bit that a common umask of 022 would remove from a newly created file, giving 0644, so the
    // mode has to be restored explicitly.
    const std::vector<CRow> rows = {{0640, 1234, 2345}, {0600, 0, 0}, {0664, 0, 0}};
    for (const CRow &row : rows) {
        const std::string output = dir.file("out.mkv");
        // The file from the previous row is still there, so mode and owner are set anew for each
        // row before the mux replaces it.
        write_text(output, "previous");
        ::chmod(output.c_str(), row.mode);
        if (root) {
            ASSERT_EQ(::chown(output.c_str(), row.owner, row.group), 0);
        }
        const CRun run = run_mkvmux({"-q", "-o", output, dir.file("captions.srt")});
        ASSERT_EQ(run.status, 0) << run.err;
        const struct stat info = lstat_of(output);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 &
        // 07777 is 0640.
        EXPECT_EQ(info.st_mode & 07777, row.mode);
        if (root) {
            EXPECT_EQ(info.st_uid, row.owner);
            EXPECT_EQ(info.st_gid, row.group);
        }
        EXPECT_TRUE(is_matroska(read_file(output)));
    }
}

// On Linux /dev/stdout is a symbolic link to the process's own descriptor. Putting a new file in
// its place would break it for the whole system, so the link is compared before and after.
TEST(MkvmuxOutputFile, DevStdoutOnAFileWritesThatFileAndLeavesTheLink)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    const struct stat link_before = lstat_of("/dev/stdout");
    CRunSetup setup;
    setup.out_file = dir.file("redirected.mkv");
    const CRun run = run_mkvmux({"-q", "-o", "/dev/stdout", dir.file("captions.srt")}, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(is_matroska(read_file(dir.file("redirected.mkv"))));
    const struct stat link_after = lstat_of("/dev/stdout");
    EXPECT_EQ(link_after.st_mode, link_before.st_mode);
    // A link that was removed and made again could have the same mode, but would normally get
    // another inode number.
    EXPECT_EQ(link_after.st_ino, link_before.st_ino);
}

TEST(MkvmuxOutputFile, ATerminalIsRefused)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    CRunSetup setup;
    setup.out = EStream::terminal;
    const CRun run = run_mkvmux({"-o", "-", dir.file("captions.srt")}, setup);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("mkvmux: standard output is a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("\x1A\x45\xDF\xA3"), std::string::npos); // no Matroska bytes
    // Neither a temporary file nor a file literally named "-" was created.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"captions.srt"});
}

// ---------------------------------------------------------------------------
// Streams: "-", a pipe, a character device, written as live files

// The streamed file read back: complete, every cluster whole, no Duration.
void expect_live_file(const std::string &bytes, size_t blocks)
{
    const readback::CFile file = readback::parse(Bytes(bytes.begin(), bytes.end()));
    // An assertion in a helper ends only the helper; the calling test goes on with its next line.
    // It is needed here because the segment is read next.
    ASSERT_TRUE(file.complete) << file.problem << "\n" << readback::dump(file);
    const readback::CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    // The duration is known only at the end, and a stream cannot go back to fill it in.
    EXPECT_EQ(segment->find({id_of<libmatroska::KaxInfo>(), id_of<libmatroska::KaxDuration>()}),
              nullptr);
    // A block may be stored in a group or as a simple block, so both kinds are added up.
    size_t found = 0;
    for (const readback::CElement *cluster :
         segment->children_with(id_of<libmatroska::KaxCluster>())) {
        EXPECT_FALSE(cluster->truncated);
        found += cluster->children_with(id_of<libmatroska::KaxBlockGroup>()).size() +
                 cluster->children_with(id_of<libmatroska::KaxSimpleBlock>()).size();
    }
    EXPECT_EQ(found, blocks);
}

TEST(MkvmuxStream, DashWritesALiveFileToAPipe)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    write_file(dir.file("sound.wav"), sample_wav(48000));
    const CRun run = run_mkvmux({"-o", "-", dir.file("captions.srt"), dir.file("sound.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Two blocks come from the captions, the same count the captions alone give in the FIFO test,
    // and 47 from the sound.
    expect_live_file(run.out, 2 + 47);
    // The summary goes to standard error, standard output is the file.
    EXPECT_NE(run.err.find("-: 2 tracks"), std::string::npos) << run.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"captions.srt", "sound.wav"}));
}

TEST(MkvmuxStream, MediainfoReadsItFromStandardInput)
{
    const CTempDir dir;
    write_file(dir.file("sound.wav"), sample_wav(96000));
    // The shell returns the status of the last command in the pipeline, so the status checked
    // below is mediainfo's; that the mux worked shows in the format and channel count printed.
    const std::string command = std::string(MKVMUX_PATH) + " -q -o - " + dir.file("sound.wav") +
                                " | mediainfo --Inform='Audio;%Format%/%Channel(s)%' -";
    const CRun run = run_program({"/bin/sh", "-c", command});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "PCM/2\n") << run.err;
}

TEST(MkvmuxStream, APipeOrADevicePathIsWrittenInPlace)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), sample_srt());
    // A device cannot be replaced by a finished file; the bytes have to go into it directly.
    const CRun to_null = run_mkvmux({"-q", "-o", "/dev/null", dir.file("captions.srt")});
    EXPECT_EQ(to_null.status, 0) << to_null.err;
    ASSERT_EQ(::mkfifo(dir.file("fifo.mkv").c_str(), 0644), 0);
    // Opening a FIFO for writing waits for a reader, so the mux runs in the background while cat
    // reads. The final wait makes the shell return the mux's status instead of cat's.
    const std::string command = std::string(MKVMUX_PATH) + " -q -o " + dir.file("fifo.mkv") + " " +
                                dir.file("captions.srt") + " & cat " + dir.file("fifo.mkv") +
                                "; wait $!";
    const CRun run = run_program({"/bin/sh", "-c", command});
    EXPECT_EQ(run.status, 0) << run.err;
    expect_live_file(run.out, 2);
    // Still a FIFO: a regular file moved over the path would have left cat without data.
    EXPECT_TRUE(S_ISFIFO(lstat_of(dir.file("fifo.mkv")).st_mode));
}

TEST(MkvmuxStream, AReaderThatGoesAwayFailsTheMuxWithItsMessage)
{
    const CTempDir dir;
    // Twenty seconds of sound are far more than a pipe holds, so the mux is still writing when
    // head has taken its 10 bytes and gone.
    write_file(dir.file("sound.wav"), sample_wav(48000 * 20));
    const std::string command = std::string(MKVMUX_PATH) + " -q -o - " + dir.file("sound.wav") +
                                " | head -c 10 >/dev/null; echo ${PIPESTATUS:-}";
    // Runs bash and not sh, because PIPESTATUS belongs to bash and a plain sh may not know
    // pipefail.
    const CRun run = run_program({"/bin/bash", "-c", "set -o pipefail; " + command});
    // A process killed by the signal could not print this, so the message shows that the failed
    // write came back to the program as an error.
    EXPECT_NE(run.err.find("mkvmux: writing - failed: Broken pipe"), std::string::npos) << run.err;
    EXPECT_NE(run.status, 141); // not killed by SIGPIPE
}

// ---------------------------------------------------------------------------
// "-" redirected by a shell: a regular file is written in place and
// complete, from the offset the shell left; appending, a pipe and a device
// get the live file

enum class EWritten { complete, live, nothing };

// The file is expected to hold lead, then what the mux wrote, then tail, with nothing between
// them.
struct CRedirectRow {
    std::string name;
    // An empty string here would mean an existing empty file, which is why "-" marks a missing
    // one.
    std::string before;  // the file's bytes before the command; "-" for no file
    std::string command; // sh; MKVMUX is the mux into standard output, FILE the file
    std::string lead;    // the file's bytes before the mux's
    std::string tail;    // and after them
    EWritten written;
    // Checked in both directions: the warning must appear in the appending rows and must be absent
    // from the others.
    bool warns_of_append;
};

std::ostream &operator<<(std::ostream &out, const CRedirectRow &row)
{
    return out << row.name;
}

class MkvmuxRedirect : public testing::TestWithParam<CRedirectRow> {};

// Replaces each occurrence of name, which must not be empty: an empty name is found at every
// position and the loop would not end.
std::string replaced(std::string text, const std::string &name, const std::string &value)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        text.replace(at, name.size(), value);
        // Continues behind the inserted value, so a value that itself contains the name is not
        // replaced again without end.
        at += value.size();
    }
    return text;
}

// Complete: sizes known, a Duration and Cues. Live: clusters and segment
// of unknown size, no Duration.
void expect_written(const Bytes &bytes, EWritten written)
{
    const readback::CFile file = readback::parse(bytes);
    ASSERT_TRUE(file.complete) << file.problem << "\n" << readback::dump(file);
    const readback::CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    // One flag drives the checks below, so a complete and a live file are told apart by the same
    // properties with opposite answers. A row that expects nothing written returns before this
    // helper is called.
    const bool complete = written == EWritten::complete;
    EXPECT_EQ(segment->unknown_size, !complete);
    EXPECT_EQ(segment->find({id_of<libmatroska::KaxInfo>(), id_of<libmatroska::KaxDuration>()}) !=
                  nullptr,
              complete);
    // Cues list where the clusters lie, so they go with a file that was finished as a whole, not
    // with a live one.
    EXPECT_EQ(segment->child(id_of<libmatroska::KaxCues>()) != nullptr, complete);
    for (const readback::CElement *cluster :
         segment->children_with(id_of<libmatroska::KaxCluster>())) {
        EXPECT_EQ(cluster->unknown_size, !complete);
    }
    // A file written over a longer one without cutting it would keep old bytes here, and the sizes
    // would differ.
    EXPECT_EQ(segment->end(), bytes.size()); // nothing behind the segment
}

// Runs the row's command in a real shell, then cuts the shell's own bytes off both ends of the
// file and parses what is left between them.
TEST_P(MkvmuxRedirect, WritesWhatTheStandardOutputCanTake)
{
    const CRedirectRow &row = GetParam();
    const CTempDir dir;
    write_file(dir.file("video.ivf"), sample_ivf());
    const std::string file = dir.file("out.mkv");
    if (row.before != "-") {
        write_text(file, row.before);
    }
    // Runs without -q, as the summary and the warnings on standard error are part of what is
    // checked.
    const std::string mux = std::string(MKVMUX_PATH) + " -o - " + dir.file("video.ivf");
    const CRun run = run_program(
        {"/bin/sh", "-c", replaced(replaced(row.command, "MKVMUX", mux), "FILE", file)});
    // Zero also in the failing row: the shell returns the status of its last command, the printf
    // of the tail, so the mux's failure is looked for in the messages instead.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("standard output is a file open for appending") != std::string::npos,
              row.warns_of_append)
        << run.err;
    if (row.written == EWritten::nothing) {
        EXPECT_NE(run.err.find("mkvmux: writing - failed"), std::string::npos) << run.err;
        // The file must read "leadtail": the tail directly behind the lead shows that the failed
        // mux left no bytes and put the shell's offset back to 4.
        EXPECT_EQ(read_file(file), text_bytes(row.lead + row.tail));
        return;
    }
    EXPECT_NE(run.err.find("-: 1 track (VP8"), std::string::npos) << run.err;
    const Bytes bytes = read_file(file);
    // The slices below would run outside the buffer if the file were shorter than lead and tail
    // together.
    ASSERT_GE(bytes.size(), row.lead.size() + row.tail.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(row.lead.size())),
              text_bytes(row.lead));
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(row.tail.size()), bytes.end()),
              text_bytes(row.tail));
    // With "lead" and "tail" the mux's part runs from byte 4 to 4 bytes before the end.
    expect_written(Bytes(bytes.begin() + static_cast<long>(row.lead.size()),
                         bytes.end() - static_cast<long>(row.tail.size())),
                   row.written);
}

// The commands inside braces share one open file and so one offset: printf leaves it at 4, the mux
// starts there and must leave it at its own end, or the tail would land inside the Matroska data.
// A plain > empties the file first, so the old bytes are not expected as a lead.
INSTANTIATE_TEST_SUITE_P(
    Shell, MkvmuxRedirect,
    testing::Values(
        CRedirectRow{"IntoANewFile", "-", "MKVMUX > FILE", "", "", EWritten::complete, false},
        CRedirectRow{"OverAnOldFile", "old bytes", "MKVMUX > FILE", "", "", EWritten::complete,
                     false},
        // The shell's offset after bytes of its own: the file goes on from
        // there, and so does the shell after it.
        CRedirectRow{"AfterBytesOfTheShell", "-", "{ printf lead; MKVMUX; printf tail; } > FILE",
                     "lead", "tail", EWritten::complete, false},
        // Appending: every write lands at the end, nothing can be changed.
        CRedirectRow{"AppendedToAFile", "old", "MKVMUX >> FILE", "old", "", EWritten::live, true},
        CRedirectRow{"AppendedToANewFile", "-", "MKVMUX >> FILE", "", "", EWritten::live, true},
        CRedirectRow{"IntoAPipe", "-", "MKVMUX | cat > FILE", "", "", EWritten::live, false},
        // A failed mux leaves the file as it was, the shell's offset too.
        CRedirectRow{"FailingAfterBytesOfTheShell", "-",
                     "{ printf lead; MKVMUX --fail-writes-after 3; printf tail; } > FILE", "lead",
                     "tail", EWritten::nothing, false}),
    [](const testing::TestParamInfo<CRedirectRow> &row) { return row.param.name; });

// A plain test beside the table, since a device keeps no bytes to read back; the run must succeed
// without a warning and leave nothing in the folder.
TEST(MkvmuxRedirect, IntoDevNullNeedsNoFile)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), sample_ivf());
    const CRun run =
        run_program({"/bin/sh", "-c",
                     std::string(MKVMUX_PATH) + " -o - " + dir.file("video.ivf") + " > /dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>()) << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"video.ivf"});
}

} // namespace

#else
#include <gtest/gtest.h>
TEST(MkvmuxOutput, NotBuilt)
{
    // Keeps the suite visible as skipped where mkvmux is not part of the build.
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
