// The output is written to a temporary file beside it (.NAME.XXXXXX) and
// renamed over it only when complete; a failed or interrupted run removes
// the temporary file and leaves whatever was at the output's path alone.
#ifndef MKVMUX_SAFE_OUTPUT_H
#define MKVMUX_SAFE_OUTPUT_H

#include <string>

class CSafeOutput {
  public:
    // Creates the temporary file and arms SIGINT, SIGTERM and SIGHUP to
    // remove it; throws CInputError naming the folder.
    explicit CSafeOutput(const std::string &output);
    // Removes the temporary file unless commit() succeeded.
    ~CSafeOutput();
    CSafeOutput(const CSafeOutput &) = delete;
    CSafeOutput &operator=(const CSafeOutput &) = delete;

    const std::string &temp_path() const { return temp_path_; }
    // Syncs the temporary file to the disk and renames it to the output;
    // throws CInputError (the temporary file is then removed).
    void commit();

  private:
    std::string output_;
    std::string temp_path_;
    bool committed_ = false;
};

#endif
