// An input file mapped read-only into memory: readers parse it in place and
// packets point into it, so no frame is copied on its way to the plug-in.
#ifndef MKVMUX_MAPPED_FILE_H
#define MKVMUX_MAPPED_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mkvmux/inputs/parsers/byte_view.h"

class CMappedFile {
  public:
    // Maps path; throws CInputError naming the system error.
    explicit CMappedFile(const std::string &path);
    ~CMappedFile();
    CMappedFile(const CMappedFile &) = delete;
    CMappedFile &operator=(const CMappedFile &) = delete;

    CByteView view() const { return CByteView(data_, size_); }
    size_t size() const { return size_; }

  private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

#endif
