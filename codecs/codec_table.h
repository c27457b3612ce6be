// What the plug-in knows of each host codec that has a Matroska codec ID:
// one row per host codec identifier. The header writes a track entry from
// its row, the packet writer stores the packets as its row says; a codec
// without a row is carried as QuickTime, AVI or WAVE (codecs/codec_tags.h).
#ifndef MATROSKAENC_CODECS_CODEC_TABLE_H
#define MATROSKAENC_CODECS_CODEC_TABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "codecs/codec_private.h"
#include "codecs/payload_form.h"
#include "codecs/track_fields.h"
#include "codecs/video_colour.h"
#include "matroskaenc/host_records.h"

// DocTypeVersion of what a codec's track holds: 2 for every codec's basic
// elements, 4 where it adds CodecDelay and SeekPreRoll (its track entry) or
// CueDuration (its cue points).
constexpr uint64_t kTrackDocTypeVersion = 2;
constexpr uint64_t kTrackDocTypeVersion4 = 4;

// How a packet's blocks are laid out.
enum class EBlockLayout {
    media,             // one block per packet, by media type
    ssa_dialogue_line, // one block per SSA/ASS dialogue line of the packet
    webvtt_cue,        // one BlockGroup per WebVTT cue, with its BlockAdditions
};

// Each slot a codec does not use is nullptr; a reader that finds the
// configuration unusable raises a CCodecError.
struct CCodecRow {
    uint32_t host_codec_id;
    const char *codec_id; // Matroska CodecID
    const char *name;     // what people call it: "H.264", "SSA/ASS"
    bool webm;            // WebM carries it
    EPayloadRule payload;
    ConfigurationBuilder build_private; // CodecPrivate from codec_config
    uint64_t doc_type_version;          // what its track entry needs
    // The Audio element's rates; nullptr: the stream's sample rate.
    CAudioRates (*read_rates)(const HostCodecContext &codec);
    // CodecDelay and SeekPreRoll the codec states; nullptr: only a
    // stream's "codec_delay" metadata gives a CodecDelay.
    CCodecTiming (*read_timing)(const HostCodecContext &codec);
    // The Colour element of a video stream, from its configuration.
    ColourReader read_colour;
    // Nanoseconds a packet decodes to, where the packet says it.
    std::optional<int64_t> (*decoded_length_ns)(const uint8_t *data, size_t size);
    EBlockLayout blocks;
    // A subtitle packet's display duration, where the packet holds it;
    // false when it cannot be read.
    bool (*read_duration)(const uint8_t *data, int32_t size, int32_t &duration);
    // The stream's language goes into codec.label (a plain-text subtitle).
    bool language_as_label;
    // The CodecID, track type and MaxBlockAdditionID where the codec names
    // its own (in WebM or Matroska: webm); nullptr: the row's CodecID.
    CTrackIdentity (*identify)(const HostStream &stream, bool webm);
    // Every block is a cue point with its CueDuration.
    bool indexes_every_block;
};

// The row of a host codec identifier; nullptr when it has none.
const CCodecRow *find_codec(uint32_t host_codec_id);

// How the stream's packets are stored, in WebM or Matroska (webm).
EPayloadForm payload_form_of(const CCodecRow *row, const HostCodecContext &codec, bool webm);

#endif
