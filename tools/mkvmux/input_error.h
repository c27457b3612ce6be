// The one failure type of mkvmux's readers and steps: a message that names
// what went wrong, printed as one line by the command line.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUT_ERROR_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUT_ERROR_H

#include <stdexcept>
#include <string>

class CInputError : public std::runtime_error {
  public:
    explicit CInputError(const std::string &message) : std::runtime_error(message) {}
};

// A failure whose message begins with the input it is about ("video.h264:
// …"): whoever catches it to put the input in front need not.
class CNamedInputError : public CInputError {
  public:
    explicit CNamedInputError(const std::string &message) : CInputError(message) {}
};

// Wrong use of the command line (exit status 2).
class CUsageError : public CInputError {
  public:
    explicit CUsageError(const std::string &message) : CInputError(message) {}
};

#endif
