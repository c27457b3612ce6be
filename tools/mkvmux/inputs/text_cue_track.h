// A subtitle track read whole from a text file: cues sorted by start time,
// one packet each.
#ifndef MKVMUX_TEXT_CUE_TRACK_H
#define MKVMUX_TEXT_CUE_TRACK_H

#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/input_track.h"

struct CTextCue {
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    std::string text; // the packet's bytes
};

class CTextCueTrack : public CInputTrack {
  public:
    // Sorts the cues by start (keeping the file order of equal starts).
    CTextCueTrack(CSharedFile file, uint32_t codec_id, std::vector<CTextCue> cues,
                  std::vector<uint8_t> config, std::string description);

    bool next_packet(CInputPacket &packet) override;
    uint64_t bytes_read() const override;
    uint64_t bytes_total() const override;

  private:
    CSharedFile file_;
    std::vector<CTextCue> cues_;
    size_t next_ = 0;
};

#endif
