// One track of an input as a demuxer of the host delivers it: the codec
// parameters and, packet by packet, the compressed frames with their times.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_TRACK_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_TRACK_H

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bitstream/colour_fields.h"
#include "matroskaenc/host_records.h"
#include "tools/mkvmux/inputs/track_metadata.h"

// HostCodecContext.sample_format of compressed audio whose decoded sample
// format the stream does not fix: the plug-in then writes no BitDepth.
constexpr int32_t kSampleFormatNone = -1;

// CInputPacket.decode_ms of a packet decoded when it is presented.
constexpr int64_t kDecodedAtPresentation = INT64_MIN;

// One compressed frame. data stays valid until the next call of
// next_packet on the same track.
struct CInputPacket {
    const uint8_t *data = nullptr;
    int32_t size = 0;
    int64_t pts_ms = 0;      // presentation time, milliseconds; never negative
    int64_t duration_ms = 0; // display or playing time, milliseconds
    // Decode time, milliseconds, of a stream whose frames are presented in
    // another order than they are decoded (B-frames); never after pts_ms,
    // so before 0 for the first frames of a stream whose first frame shown
    // is at 0.
    int64_t decode_ms = kDecodedAtPresentation;
    bool key = false;
    // Nanoseconds of decoded audio to drop at the packet's end (a
    // Matroska block's DiscardPadding); the host interface has no field
    // for it yet, so it is read and kept, not written.
    int64_t discard_padding_ns = 0;

    // The time packets are ordered by: the decode time.
    int64_t order_ms() const { return decode_ms == kDecodedAtPresentation ? pts_ms : decode_ms; }
};

// A tag an input gives its track (a Vorbis comment, an ID3v2 text frame):
// the name upper case, as Matroska's tag names are, the value UTF-8.
struct CTrackTag {
    std::string name;
    std::string value;

    bool operator==(const CTrackTag &other) const
    {
        return name == other.name && value == other.value;
    }
};

class CInputTrack {
  public:
    virtual ~CInputTrack() = default;

    // The codec parameters; codec_config points into storage of the track.
    const HostCodecContext &codec() const { return codec_; }
    // A short description for the summary: "H.264 1280x720".
    const std::string &description() const { return description_; }
    // Pixel aspect ratio the input states, 0/0 when it states none.
    int32_t aspect_num() const { return aspect_num_; }
    int32_t aspect_den() const { return aspect_den_; }
    // Nanoseconds per frame of a stream whose frames all last as long
    // (a constant frame rate, audio frames of a fixed sample count); 0
    // when they do not.
    int64_t default_duration_ns() const { return default_duration_ns_; }
    // Language, name, flags, timing and colour the input states.
    const CTrackMetadata &metadata() const { return metadata_; }
    // Nanoseconds a decoder plays of the stream's start that are not part
    // of its sound (an encoder's delay, Opus's pre-skip): the packets are
    // timed from 0 with them, and the file's CodecDelay says to leave them
    // out. 0 when there are none.
    int64_t codec_delay_ns() const { return codec_delay_ns_; }
    // The tags the input gives the track, in its order.
    const std::vector<CTrackTag> &tags() const { return tags_; }
    // The colour the stream states outside its configuration (which the
    // plug-in reads itself): a VP9 key frame's colour space, range and bit
    // depth, the HDR metadata of AV1 metadata OBUs or of H.264 and HEVC SEI
    // in its first access unit; no field when it states none.
    const CVideoColour &colour() const { return colour_; }

    // The next packet in decode order with non-decreasing decode times
    // (presentation times when the stream has no other order); false at
    // the end. Throws CInputError for input it cannot read.
    virtual bool next_packet(CInputPacket &packet) = 0;
    // True for a track that may hold no packet at all (a track of a cut
    // recording that was cut before its first block): it is muxed empty,
    // with a warning, instead of failing the mux.
    virtual bool may_be_empty() const { return false; }
    // Input bytes consumed so far and in all, for the progress line.
    virtual uint64_t bytes_read() const = 0;
    virtual uint64_t bytes_total() const = 0;

  protected:
    void set_config(std::vector<uint8_t> config)
    {
        config_ = std::move(config);
        codec_.codec_config = config_.empty() ? nullptr : config_.data();
        codec_.codec_config_size = static_cast<int32_t>(config_.size());
    }

    HostCodecContext codec_{};
    std::string description_;
    int32_t aspect_num_ = 0;
    int32_t aspect_den_ = 0;
    int64_t default_duration_ns_ = 0;
    CTrackMetadata metadata_;
    int64_t codec_delay_ns_ = 0;
    std::vector<CTrackTag> tags_;
    CVideoColour colour_;

  private:
    std::vector<uint8_t> config_;
};

#endif
