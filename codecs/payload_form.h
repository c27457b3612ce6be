// How a stream's packets reach the file.
#ifndef MATROSKAENC_CODECS_PAYLOAD_FORM_H
#define MATROSKAENC_CODECS_PAYLOAD_FORM_H

// How a codec's packets are stored, as its row states it.
enum class EPayloadRule {
    as_given,            // the packet's bytes unchanged
    annex_b_when_config, // Annex-B when the configuration is (begins with a start code)
    av1_temporal_unit,   // an AV1 temporal unit
    webvtt_cue,          // a WebVTT cue, laid out as the kind of file has it
};

// How one stream's packets are stored.
enum class EPayloadForm {
    as_given,          // the packet's bytes unchanged
    annex_b,           // Annex-B NAL units, stored length-prefixed
    av1_temporal_unit, // an AV1 temporal unit, stored without temporal delimiters
    webvtt_cue_text,   // a WebVTT cue: its text in the block, the rest in BlockAdditions
    webvtt_block,      // a WebVTT cue: identifier, settings and text in the block
};

#endif
