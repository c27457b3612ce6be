// The output is written to a temporary file beside its final path (links
// resolved: .NAME.XXXXXX) and renamed over it only when complete; a failed
// or interrupted run removes the temporary file and leaves whatever was at
// the output's path alone. A file that was there keeps its permission bits
// and, where the system lets us, its owner and group.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_SAFE_OUTPUT_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_SAFE_OUTPUT_H

#include <string>

#include "tools/mkvmux/output/output_target.h"

class CSafeOutput {
  public:
    // Creates the temporary file for a file target and arms SIGINT, SIGTERM
    // and SIGHUP to remove it; throws CInputError naming the folder.
    explicit CSafeOutput(const COutputTarget &target);
    // Removes the temporary file unless commit() succeeded.
    ~CSafeOutput();
    CSafeOutput(const CSafeOutput &) = delete;
    CSafeOutput &operator=(const CSafeOutput &) = delete;

    const std::string &temp_path() const { return temp_path_; }
    // Syncs the temporary file to the disk and renames it to the output;
    // throws CInputError (the temporary file is then removed).
    void commit();

  private:
    std::string name_; // for messages
    std::string output_;
    std::string temp_path_;
    bool committed_ = false;
};

#endif
