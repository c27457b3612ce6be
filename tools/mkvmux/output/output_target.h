// Where the output goes, found out before anything is written: a regular
// file (written beside it and renamed over it), standard output redirected
// to a regular file (written in place, complete), or a stream (standard
// output that is a pipe, a character device or a file open for appending,
// a pipe or a character device named by its path) written in order as a
// live file. Symbolic links are followed: a link is written through, never
// replaced.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_OUTPUT_TARGET_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_OUTPUT_TARGET_H

#include <string>
#include <vector>

#include <sys/types.h>

// The output name that means standard output.
extern const char kStandardStream[];

struct COutputTarget {
    std::string name;       // as given, for messages
    bool stream = false;    // written in order to a descriptor
    bool in_place = false;  // standard output's regular file, written where it stands
    bool appending = false; // standard output's regular file, open for appending
    std::string path;       // file: the final path, links resolved
    bool exists = false;    // file: something is there now
    bool regular = false;   // what is there (or standard output) is a regular file
    dev_t device = 0;       // of the existing file or the stream
    ino_t inode = 0;
    mode_t mode = 0; // of the existing file
    uid_t owner = 0;
    gid_t group = 0;
};

// Opens a stream target for writing: standard output, or the path (which
// waits for a reader of a pipe). Throws CInputError naming the system error.
int open_output_stream(const COutputTarget &target);
// Closes what open_output_stream opened (not standard output).
void close_output_stream(const COutputTarget &target, int fd);

// Resolves the output; throws CUsageError for a terminal and CInputError
// for what cannot be written (a folder, a block device, a link loop).
COutputTarget resolve_output(const std::string &output);

// Throws CInputError when the output is the same file as one of the inputs
// (compared by device and inode; "-" is standard input). Inputs that do not
// exist are left to their readers to report.
void check_output_is_no_input(const COutputTarget &target, const std::vector<std::string> &inputs);

#endif
