// A subtitle track of a text input, one packet per cue, in the order of
// their start times (the file order where they start together). The cues
// come from a parser of the text kind as it reads the input's lines. A
// file is read whole at once, so that every cue finds its place; a stream
// is read as the mux goes, and its cues are put in order within a window
// of kTextReorderCues, a cue that starts before one already given out
// being moved to that one's start, with a warning.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_TEXT_CUE_TRACK_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_TEXT_CUE_TRACK_H

#include <cstddef>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/input_track.h"

// Cues of a streamed text input held to be put in order.
constexpr size_t kTextReorderCues = 256;

struct CTextCue {
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    std::string text; // the packet's bytes
    size_t line = 0;  // where it begins, for messages
};

// The cues of one text kind, in file order.
class ITextCueParser {
  public:
    virtual ~ITextCueParser() = default;
    // The next cue; false at the end of the input (warnings of what was
    // skipped are given then).
    virtual bool next(CTextCue &cue) = 0;
    // The configuration: what the header needs of the text read so far.
    virtual std::vector<uint8_t> config() const = 0;
    virtual uint64_t bytes_read() const = 0;
};

class CTextCueTrack : public CInputTrack {
  public:
    // Reads the first cue (a file: all of them) and then the configuration;
    // throws CInputError with no_cues when there is none.
    CTextCueTrack(CSharedSource source, std::unique_ptr<ITextCueParser> parser, uint32_t codec_id,
                  std::string description, const std::string &no_cues);

    bool next_packet(CInputPacket &packet) override;
    uint64_t bytes_read() const override;
    uint64_t bytes_total() const override { return progress_total(*source_); }

  private:
    struct CHeld {
        CTextCue cue;
        uint64_t order = 0; // in the file
    };
    struct CLater {
        bool operator()(const CHeld &a, const CHeld &b) const
        {
            return a.cue.start_ms != b.cue.start_ms ? a.cue.start_ms > b.cue.start_ms
                                                    : a.order > b.order;
        }
    };
    // Reads cues until `count` are held or the input ends.
    void read_ahead(size_t count);

    CSharedSource source_;
    std::unique_ptr<ITextCueParser> parser_;
    std::priority_queue<CHeld, std::vector<CHeld>, CLater> held_;
    size_t window_;
    uint64_t read_ = 0;
    bool ended_ = false;
    CTextCue current_; // the cue given out last
    bool given_ = false;
    int64_t last_start_ = 0;
};

#endif
