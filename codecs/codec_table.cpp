/*
 * Holds the constant table that says how each supported host codec is stored: its CodecID,
 * CodecPrivate builder, packet rule, block layout and optional readers. CRow spells the rows as
 * chained calls evaluated at compile time, and the static_asserts then compare the finished table
 * with the CodecID list and the WebM codec list, so a mismatch stops the build. At run time
 * find_codec looks a row up, and payload_form_of combines a row's packet rule with the codec
 * context and the container kind to choose the form of the packets.
 */
#include "codecs/codec_table.h"

#include <iterator>

#include "codecs/aac_config.h"
#include "codecs/annex_b.h"
#include "codecs/bitstream/codec_ids.h"
#include "codecs/decoded_length.h"
#include "codecs/opus_head.h"
#include "codecs/ssa_script_kind.h"
#include "codecs/subtitle_packets.h"
#include "codecs/webm_codecs.h"
#include "codecs/webvtt_config.h"
#include "matroskaenc/host_constants.h"

namespace {

// A row as the table spells it: the codec (its CodecID and name from
// codecs/bitstream/codec_ids.h), then what it has besides the defaults
// (Matroska only, packets and CodecPrivate as given, DocTypeVersion 2).
class CRow {
  public:
    // The values are positional and must follow the member order of CCodecRow; a member added or
    // moved there needs the same change here. The null pointers mark optional readers that a row
    // has only when one of the calls below sets it.
    constexpr explicit CRow(uint32_t host_codec_id)
        : row_{host_codec_id,
               codec_id_row(host_codec_id).codec_id,
               codec_id_row(host_codec_id).name,
               false,
               EPayloadRule::as_given,
               copy_configuration,
               kTrackDocTypeVersion,
               nullptr,
               nullptr,
               nullptr,
               nullptr,
               EBlockLayout::media,
               nullptr,
               false,
               nullptr,
               false}
    {
    }
    // Like the other calls below, this returns a changed copy and leaves its own row alone. That
    // lets calls be chained on a temporary inside a constant initialiser, as in
    // CRow(HOST_CODEC_VP8).in_webm().
    constexpr CRow in_webm() const
    {
        CRow row = *this;
        row.row_.webm = true;
        return row;
    }
    constexpr CRow payload(EPayloadRule rule) const
    {
        CRow row = *this;
        row.row_.payload = rule;
        return row;
    }
    // Replaces copy_configuration, the builder a row has from the start, so a row without this
    // call stores the configuration bytes unchanged.
    constexpr CRow built_by(ConfigurationBuilder build) const
    {
        CRow row = *this;
        row.row_.build_private = build;
        return row;
    }
    constexpr CRow rates(CAudioRates (*read)(const HostCodecContext &)) const
    {
        CRow row = *this;
        row.row_.read_rates = read;
        return row;
    }
    // CodecDelay and SeekPreRoll of the codec's own, which need DocTypeVersion 4.
    constexpr CRow timing(CCodecTiming (*read)(const HostCodecContext &)) const
    {
        CRow row = *this;
        row.row_.read_timing = read;
        row.row_.doc_type_version = kTrackDocTypeVersion4;
        return row;
    }
    constexpr CRow colour(ColourReader read) const
    {
        CRow row = *this;
        row.row_.read_colour = read;
        return row;
    }
    // The function takes a packet's bytes and size and gives its decoded length in nanoseconds, or
    // nothing when it cannot tell.
    constexpr CRow decoded_length(std::optional<int64_t> (*length)(const uint8_t *, size_t)) const
    {
        CRow row = *this;
        row.row_.decoded_length_ns = length;
        return row;
    }
    constexpr CRow blocks(EBlockLayout layout) const
    {
        CRow row = *this;
        row.row_.blocks = layout;
        return row;
    }
    constexpr CRow duration(bool (*read)(const uint8_t *, int32_t, int32_t &)) const
    {
        CRow row = *this;
        row.row_.read_duration = read;
        return row;
    }
    constexpr CRow language_as_label() const
    {
        CRow row = *this;
        row.row_.language_as_label = true;
        return row;
    }
    // A subtitle codec whose CodecID depends on its configuration.
    constexpr CRow identified_by(CTrackIdentity (*identify)(const HostStream &, bool)) const
    {
        // Sets the identity function alone. Unlike cues, it leaves the DocTypeVersion and the
        // indexing of blocks at their defaults, as the SSA row needs.
        CRow row = *this;
        row.row_.identify = identify;
        return row;
    }
    // A subtitle codec of its own CodecID and track type whose every block
    // is a cue point with its duration, which needs DocTypeVersion 4.
    constexpr CRow cues(CTrackIdentity (*identify)(const HostStream &, bool)) const
    {
        CRow row = *this;
        row.row_.identify = identify;
        row.row_.indexes_every_block = true;
        row.row_.doc_type_version = kTrackDocTypeVersion4;
        return row;
    }
    // Implicit on purpose: the table's elements are of type CCodecRow, and this turns each
    // finished chain into one.
    constexpr operator CCodecRow() const { return row_; }

  private:
    CCodecRow row_;
};

// The order of the rows has no effect, as lookup is by host codec and no codec appears twice. A
// new row also needs its entry in kCodecIds, and with in_webm its name in kWebmCodecList, or the
// checks below fail the build.
constexpr CCodecRow kCodecRows[] = {
    CRow(HOST_CODEC_AAC).rates(aac_rates),
    CRow(HOST_CODEC_AC3),
    CRow(HOST_CODEC_DTS),
    CRow(HOST_CODEC_EAC3),
    CRow(HOST_CODEC_FLAC).built_by(build_flac_private),
    CRow(HOST_CODEC_MLP),
    CRow(HOST_CODEC_MP2).decoded_length(mpeg_audio_length_ns),
    CRow(HOST_CODEC_MP3).decoded_length(mpeg_audio_length_ns),
    CRow(HOST_CODEC_PCM_F32LE),
    CRow(HOST_CODEC_PCM_F64LE),
    CRow(HOST_CODEC_PCM_S16BE),
    CRow(HOST_CODEC_PCM_S24BE),
    CRow(HOST_CODEC_PCM_S32BE),
    CRow(HOST_CODEC_PCM_S16LE),
    CRow(HOST_CODEC_PCM_S24LE),
    CRow(HOST_CODEC_PCM_S32LE),
    CRow(HOST_CODEC_PCM_U8),
    CRow(HOST_CODEC_QDM2),
    CRow(HOST_CODEC_RA_144),
    CRow(HOST_CODEC_RA_288),
    CRow(HOST_CODEC_ATRAC3),
    CRow(HOST_CODEC_COOK),
    CRow(HOST_CODEC_SIPR),
    CRow(HOST_CODEC_TRUEHD),
    CRow(HOST_CODEC_TTA),
    CRow(HOST_CODEC_VORBIS).in_webm().built_by(build_xiph_private),
    CRow(HOST_CODEC_WAVPACK),
    CRow(HOST_CODEC_OPUS)
        .in_webm()
        .built_by(build_opus_private)
        .rates(opus_rates)
        .timing(opus_timing)
        .decoded_length(opus_length_ns),
    CRow(HOST_CODEC_TEXT).language_as_label(),
    CRow(HOST_CODEC_SSA).blocks(EBlockLayout::ssa_dialogue_line).identified_by(ssa_identity),
    CRow(HOST_CODEC_DVD_SUBTITLE).duration(dvd_subtitle_duration),
    CRow(HOST_CODEC_HDMV_PGS),
    CRow(HOST_CODEC_WEBVTT)
        .in_webm()
        .built_by(build_webvtt_private)
        .payload(EPayloadRule::webvtt_cue)
        .blocks(EBlockLayout::webvtt_cue)
        .cues(webvtt_identity),
    CRow(HOST_CODEC_DIRAC),
    CRow(HOST_CODEC_MJPEG),
    CRow(HOST_CODEC_MPEG1VIDEO),
    CRow(HOST_CODEC_MPEG2VIDEO),
    CRow(HOST_CODEC_MPEG4),
    CRow(HOST_CODEC_H264)
        .built_by(build_avc_config)
        .payload(EPayloadRule::annex_b_when_config)
        .colour(read_avc_colour),
    CRow(HOST_CODEC_MSMPEG4V3),
    CRow(HOST_CODEC_RV10),
    CRow(HOST_CODEC_RV20),
    CRow(HOST_CODEC_RV30),
    CRow(HOST_CODEC_RV40),
    CRow(HOST_CODEC_SNOW),
    CRow(HOST_CODEC_THEORA).built_by(build_xiph_private),
    CRow(HOST_CODEC_RAWVIDEO),
    CRow(HOST_CODEC_VP8).in_webm(),
    CRow(HOST_CODEC_VP9).in_webm().built_by(build_vp9_features).colour(read_vp9_colour),
    CRow(HOST_CODEC_AV1)
        .in_webm()
        .built_by(build_av1_config)
        .payload(EPayloadRule::av1_temporal_unit)
        .colour(read_av1_colour),
    CRow(HOST_CODEC_HEVC)
        .built_by(build_hevc_config)
        .payload(EPayloadRule::annex_b_when_config)
        .colour(read_hevc_colour),
};

// One row per host codec, none for HOST_CODEC_NONE.
constexpr bool each_codec_once()
{
    for (size_t i = 0; i < std::size(kCodecRows); ++i) {
        if (kCodecRows[i].host_codec_id == HOST_CODEC_NONE) {
            return false;
        }
        // Starting at i + 1 compares each pair once and never a row with itself.
        for (size_t j = i + 1; j < std::size(kCodecRows); ++j) {
            if (kCodecRows[i].host_codec_id == kCodecRows[j].host_codec_id) {
                return false;
            }
        }
    }
    return true;
}
static_assert(each_codec_once(), "a host codec has one row");

constexpr bool same_text(const char *a, const char *b)
{
    // Stops at the first difference or at the end of a. The comparison after it then settles texts
    // of unequal length: for "ab" and "abc" it compares the terminator with 'c' and gives false. A
    // loop is used because std::strcmp cannot run in a constant expression.
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Every row's codec has its CodecID row, and every CodecID row its codec's
// row; the identity functions of SSA/ASS and WebVTT name the same CodecIDs.
constexpr bool each_codec_identified()
{
    for (const CCodecRow &row : kCodecRows) {
        if (row.codec_id == nullptr || row.name == nullptr) {
            return false;
        }
    }
    // Equal counts complete the check in the other direction: the rows are distinct codecs and
    // each has its CodecID, so with as many rows on both sides no CodecID row can be left over.
    return std::size(kCodecRows) == std::size(kCodecIds) &&
           same_text(codec_id_row(HOST_CODEC_SSA).codec_id, kAssCodecId) &&
           same_text(codec_id_row(HOST_CODEC_WEBVTT).codec_id, kWebvttMatroskaCodecId);
}
static_assert(each_codec_identified(), "each codec row has its CodecID row");

constexpr bool text_holds(const char *text, const char *part)
{
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        // This cannot run past the end of text, because the terminator there differs from any
        // remaining character of part. Matching is by plain substring, so a name need not stand as
        // a word of its own.
        while (part[i] != '\0' && text[i] == part[i]) {
            ++i;
        }
        if (part[i] == '\0') {
            return true;
        }
    }
    return false;
}

// The refusal of WebM names every codec WebM carries.
constexpr bool webm_codecs_listed()
{
    for (const CCodecRow &row : kCodecRows) {
        // Rows outside WebM are skipped. Marking a codec in_webm without adding its name to the
        // list would leave the refusal message incomplete, so it fails here instead.
        if (row.webm && !text_holds(kWebmCodecList, row.name)) {
            return false;
        }
    }
    return true;
}
static_assert(webm_codecs_listed(), "kWebmCodecList names each WebM codec");

} // namespace

// The pointer is into the constant table, so it stays valid for the whole run and the caller does
// not free it. Null means that the codec has no row, as for HOST_CODEC_NONE.
const CCodecRow *find_codec(uint32_t host_codec_id)
{
    for (const CCodecRow &row : kCodecRows) {
        if (row.host_codec_id == host_codec_id) {
            return &row;
        }
    }
    return nullptr;
}

// A null row, as find_codec gives for an unknown codec, is accepted and means packets as given.
EPayloadForm payload_form_of(const CCodecRow *row, const HostCodecContext &codec, bool webm)
{
    if (row == nullptr) {
        return EPayloadForm::as_given;
    }
    switch (row->payload) {
    case EPayloadRule::av1_temporal_unit:
        return EPayloadForm::av1_temporal_unit;
    case EPayloadRule::webvtt_cue:
        // The same WebVTT packets are stored in two ways: as a whole block in WebM and as the cue
        // text in Matroska.
        return webm ? EPayloadForm::webvtt_block : EPayloadForm::webvtt_cue_text;
    case EPayloadRule::annex_b_when_config:
        // The configuration decides here, not the packets: if it begins with an Annex-B start
        // code, the packets are taken to be Annex-B too. The H.264 and HEVC rows use this rule.
        return starts_with_start_code(codec.codec_config, codec.codec_config_size)
                   ? EPayloadForm::annex_b
                   : EPayloadForm::as_given;
    case EPayloadRule::as_given:
        break;
    }
    // Reached by the as_given rule, and also by a value outside the enumerators, so that each path
    // returns a form.
    return EPayloadForm::as_given;
}
