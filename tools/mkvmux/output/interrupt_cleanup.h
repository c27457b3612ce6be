// What a signal that ends mkvmux (SIGINT, SIGTERM, SIGHUP) undoes first, so
// that an interrupted run leaves its output as it was: the temporary file
// is removed, or a file written in place is cut back to its size before
// the mux. Up to two temporary files (a split output's parts, the one
// ending and the next), one truncation and one folder of files are armed
// at a time; the handler then exits with status 128 + the signal's number.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_INTERRUPT_CLEANUP_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_INTERRUPT_CLEANUP_H

#include <csignal>
#include <string>

#include <sys/types.h>

void arm_removal_on_interrupt(const std::string &path);
// The temporary file is gone or renamed: no longer removed.
void disarm_removal_on_interrupt(const std::string &path);
void arm_truncation_on_interrupt(int fd, off_t size);
// A folder of files made to be moved into place together (a DASH
// presentation's): the files added to it and the folder are removed, and
// then `parent` when it is not empty (a folder the run made, which the
// removal leaves empty). Up to kMostFolderFiles files.
constexpr int kMostFolderFiles = 64;
void arm_folder_removal_on_interrupt(const std::string &folder, const std::string &parent);
void add_to_folder_removal(const std::string &path);
// The folder's files are moved into place (or removed): no longer removed.
void disarm_folder_removal_on_interrupt();
// The signals end the program as they would without mkvmux's handler.
void disarm_interrupt_cleanup();

// Holds those signals back while it lives: between making what an undo is
// about and arming it.
class CInterruptsHeld {
  public:
    CInterruptsHeld();
    ~CInterruptsHeld();
    CInterruptsHeld(const CInterruptsHeld &) = delete;
    CInterruptsHeld &operator=(const CInterruptsHeld &) = delete;

  private:
    sigset_t previous_;
};

#endif
