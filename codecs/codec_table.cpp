#include "codecs/codec_table.h"

#include <iterator>

#include "codecs/aac_config.h"
#include "codecs/annex_b.h"
#include "codecs/decoded_length.h"
#include "codecs/opus_head.h"
#include "codecs/ssa_script_kind.h"
#include "codecs/subtitle_packets.h"
#include "codecs/webm_codecs.h"
#include "codecs/webvtt_config.h"
#include "matroskaenc/host_constants.h"

namespace {

// A row as the table spells it: the codec, its CodecID and its name, then what it
// has besides the defaults (Matroska only, packets and CodecPrivate as
// given, DocTypeVersion 2).
class CRow {
  public:
    constexpr CRow(uint32_t host_codec_id, const char *codec_id, const char *name)
        : row_{host_codec_id,
               codec_id,
               name,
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
    constexpr operator CCodecRow() const { return row_; }

  private:
    CCodecRow row_;
};

constexpr CCodecRow kCodecRows[] = {
    CRow(HOST_CODEC_AAC, "A_AAC", "AAC").rates(aac_rates),
    CRow(HOST_CODEC_AC3, "A_AC3", "AC-3"),
    CRow(HOST_CODEC_DTS, "A_DTS", "DTS"),
    CRow(HOST_CODEC_EAC3, "A_EAC3", "E-AC-3"),
    CRow(HOST_CODEC_FLAC, "A_FLAC", "FLAC").built_by(build_flac_private),
    CRow(HOST_CODEC_MLP, "A_MLP", "MLP"),
    CRow(HOST_CODEC_MP2, "A_MPEG/L2", "MPEG layer 1/2").decoded_length(mpeg_audio_length_ns),
    CRow(HOST_CODEC_MP3, "A_MPEG/L3", "MP3").decoded_length(mpeg_audio_length_ns),
    CRow(HOST_CODEC_PCM_F32LE, "A_PCM/FLOAT/IEEE", "PCM"),
    CRow(HOST_CODEC_PCM_F64LE, "A_PCM/FLOAT/IEEE", "PCM"),
    CRow(HOST_CODEC_PCM_S16BE, "A_PCM/INT/BIG", "PCM"),
    CRow(HOST_CODEC_PCM_S24BE, "A_PCM/INT/BIG", "PCM"),
    CRow(HOST_CODEC_PCM_S32BE, "A_PCM/INT/BIG", "PCM"),
    CRow(HOST_CODEC_PCM_S16LE, "A_PCM/INT/LIT", "PCM"),
    CRow(HOST_CODEC_PCM_S24LE, "A_PCM/INT/LIT", "PCM"),
    CRow(HOST_CODEC_PCM_S32LE, "A_PCM/INT/LIT", "PCM"),
    CRow(HOST_CODEC_PCM_U8, "A_PCM/INT/LIT", "PCM"),
    CRow(HOST_CODEC_QDM2, "A_QUICKTIME/QDM2", "QDM2"),
    CRow(HOST_CODEC_RA_144, "A_REAL/14_4", "RealAudio 14.4"),
    CRow(HOST_CODEC_RA_288, "A_REAL/28_8", "RealAudio 28.8"),
    CRow(HOST_CODEC_ATRAC3, "A_REAL/ATRC", "ATRAC3"),
    CRow(HOST_CODEC_COOK, "A_REAL/COOK", "Cook"),
    CRow(HOST_CODEC_SIPR, "A_REAL/SIPR", "SIPR"),
    CRow(HOST_CODEC_TRUEHD, "A_TRUEHD", "TrueHD"),
    CRow(HOST_CODEC_TTA, "A_TTA1", "TTA"),
    CRow(HOST_CODEC_VORBIS, "A_VORBIS", "Vorbis").in_webm().built_by(build_xiph_private),
    CRow(HOST_CODEC_WAVPACK, "A_WAVPACK4", "WavPack"),
    CRow(HOST_CODEC_OPUS, "A_OPUS", "Opus")
        .in_webm()
        .built_by(build_opus_private)
        .rates(opus_rates)
        .timing(opus_timing)
        .decoded_length(opus_length_ns),
    CRow(HOST_CODEC_TEXT, "S_TEXT/UTF8", "UTF-8 text").language_as_label(),
    CRow(HOST_CODEC_SSA, kAssCodecId, "SSA/ASS")
        .blocks(EBlockLayout::ssa_dialogue_line)
        .identified_by(ssa_identity),
    CRow(HOST_CODEC_DVD_SUBTITLE, "S_VOBSUB", "DVD").duration(dvd_subtitle_duration),
    CRow(HOST_CODEC_HDMV_PGS, "S_HDMV/PGS", "PGS"),
    CRow(HOST_CODEC_WEBVTT, kWebvttMatroskaCodecId, "WebVTT")
        .in_webm()
        .built_by(build_webvtt_private)
        .payload(EPayloadRule::webvtt_cue)
        .blocks(EBlockLayout::webvtt_cue)
        .cues(webvtt_identity),
    CRow(HOST_CODEC_DIRAC, "V_DIRAC", "Dirac"),
    CRow(HOST_CODEC_MJPEG, "V_MJPEG", "Motion JPEG"),
    CRow(HOST_CODEC_MPEG1VIDEO, "V_MPEG1", "MPEG-1"),
    CRow(HOST_CODEC_MPEG2VIDEO, "V_MPEG2", "MPEG-2"),
    CRow(HOST_CODEC_MPEG4, "V_MPEG4/ISO/ASP", "MPEG-4 Part 2"),
    CRow(HOST_CODEC_H264, "V_MPEG4/ISO/AVC", "H.264")
        .built_by(build_avc_config)
        .payload(EPayloadRule::annex_b_when_config)
        .colour(read_avc_colour),
    CRow(HOST_CODEC_MSMPEG4V3, "V_MPEG4/MS/V3", "MS MPEG-4 v3"),
    CRow(HOST_CODEC_RV10, "V_REAL/RV10", "RealVideo 1"),
    CRow(HOST_CODEC_RV20, "V_REAL/RV20", "RealVideo 2"),
    CRow(HOST_CODEC_RV30, "V_REAL/RV30", "RealVideo 3"),
    CRow(HOST_CODEC_RV40, "V_REAL/RV40", "RealVideo 4"),
    CRow(HOST_CODEC_SNOW, "V_SNOW", "Snow"),
    CRow(HOST_CODEC_THEORA, "V_THEORA", "Theora").built_by(build_xiph_private),
    CRow(HOST_CODEC_RAWVIDEO, "V_UNCOMPRESSED", "uncompressed"),
    CRow(HOST_CODEC_VP8, "V_VP8", "VP8").in_webm(),
    CRow(HOST_CODEC_VP9, "V_VP9", "VP9")
        .in_webm()
        .built_by(build_vp9_features)
        .colour(read_vp9_colour),
    CRow(HOST_CODEC_AV1, "V_AV1", "AV1")
        .in_webm()
        .built_by(build_av1_config)
        .payload(EPayloadRule::av1_temporal_unit)
        .colour(read_av1_colour),
    CRow(HOST_CODEC_HEVC, "V_MPEGH/ISO/HEVC", "HEVC")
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
        for (size_t j = i + 1; j < std::size(kCodecRows); ++j) {
            if (kCodecRows[i].host_codec_id == kCodecRows[j].host_codec_id) {
                return false;
            }
        }
    }
    return true;
}
static_assert(each_codec_once(), "a host codec has one row");

constexpr bool text_holds(const char *text, const char *part)
{
    for (; *text != '\0'; ++text) {
        size_t i = 0;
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
        if (row.webm && !text_holds(kWebmCodecList, row.name)) {
            return false;
        }
    }
    return true;
}
static_assert(webm_codecs_listed(), "kWebmCodecList names each WebM codec");

} // namespace

const CCodecRow *find_codec(uint32_t host_codec_id)
{
    for (const CCodecRow &row : kCodecRows) {
        if (row.host_codec_id == host_codec_id) {
            return &row;
        }
    }
    return nullptr;
}

EPayloadForm payload_form_of(const CCodecRow *row, const HostCodecContext &codec, bool webm)
{
    if (row == nullptr) {
        return EPayloadForm::as_given;
    }
    switch (row->payload) {
    case EPayloadRule::av1_temporal_unit:
        return EPayloadForm::av1_temporal_unit;
    case EPayloadRule::webvtt_cue:
        return webm ? EPayloadForm::webvtt_block : EPayloadForm::webvtt_cue_text;
    case EPayloadRule::annex_b_when_config:
        return starts_with_start_code(codec.codec_config, codec.codec_config_size)
                   ? EPayloadForm::annex_b
                   : EPayloadForm::as_given;
    case EPayloadRule::as_given:
        break;
    }
    return EPayloadForm::as_given;
}
