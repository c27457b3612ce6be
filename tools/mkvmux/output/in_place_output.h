// Standard output redirected to a regular file that can seek (mkvmux -o -
// > file.webm): the file is written in place from the descriptor's offset
// on, complete with Duration, Cues and sizes, as a named output is; the
// bytes before that offset stay. A failed or interrupted run cuts the file
// back to its size before the mux when the mux began at its end (as after
// "> file"), so that it is left as it was.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_IN_PLACE_OUTPUT_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_IN_PLACE_OUTPUT_H

#include <sys/types.h>

#include "host/stand_in_host.h"
#include "tools/mkvmux/output/output_target.h"

class CInPlaceOutput {
  public:
    // Throws CInputError when the descriptor cannot be read.
    explicit CInPlaceOutput(int fd);
    // Cuts the file back unless commit() succeeded.
    ~CInPlaceOutput();
    CInPlaceOutput(const CInPlaceOutput &) = delete;
    CInPlaceOutput &operator=(const CInPlaceOutput &) = delete;

    // The byte output over the descriptor (NULL with errno set).
    HostByteOutput *open();
    // Syncs the file to the disk once the output is closed; throws
    // CInputError (the file is then cut back).
    void commit(const std::string &name);

  private:
    int fd_;
    off_t start_ = 0;       // the descriptor's offset: the output's first byte
    off_t size_before_ = 0; // of the file
    bool restorable_ = false;
    bool committed_ = false;
};

#endif
