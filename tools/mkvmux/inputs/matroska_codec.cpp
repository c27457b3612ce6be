/*
 * Translates a parsed Matroska track entry into the codec context and configuration the plug-in
 * takes, or into a sentence fragment saying why it cannot. matroska_codec() clears the result,
 * sets the media type and hands the entry to one of four readers, picked by CodecID and media
 * type, which identify the codec. read_parameters() must come after them: it checks the size or
 * audio values and fills in only what the reader left at zero. The description is made last, from
 * the finished context.
 */
#include "tools/mkvmux/inputs/matroska_codec.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "codecs/bitstream/codec_ids.h"
#include "codecs/bitstream/webvtt_cue.h"
#include "codecs/codec_tags.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"
#include "tools/mkvmux/inputs/parsers/matroska_ids.h"

namespace {

constexpr size_t kWaveFormatSize = 16;
// The longer form ends with a 16-bit count of the extra bytes that follow it; the 16-byte form has
// no such count.
constexpr size_t kWaveFormatExSize = 18;
constexpr size_t kBitmapInfoSize = 40;
constexpr uint32_t kFormatImaAdpcm = 0x0011;
constexpr int32_t kBitsPerByte = 8;
constexpr int32_t kOpusRate = 48000;
// The context holds dimensions as int32_t, so a larger value would not survive the cast.
constexpr uint64_t kMaxDimension = INT32_MAX;
constexpr uint64_t kMaxChannels = 255;
constexpr uint64_t kPcmBits8 = 8;
constexpr uint64_t kPcmBits16 = 16;
constexpr uint64_t kPcmBits24 = 24;
constexpr uint64_t kPcmBits32 = 32;
constexpr uint64_t kPcmBits64 = 64;

const char kWebmWebvttPrefix[] = "D_WEBVTT/";
const char kWebvttSignature[] = "WEBVTT";
const char kLegacyAac[] = "A_AAC/";

// MPEG-4 Audio sampling frequencies, samplingFrequencyIndex 0 to 12.
constexpr int32_t kAacSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                       22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint32_t kAacSampleRateCount = sizeof kAacSampleRates / sizeof kAacSampleRates[0];

// The sample format each BitDepth of a PCM CodecID is written from.
struct CPcmRow {
    uint64_t bits;
    uint32_t host_codec_id;
};

// A BitDepth alone does not choose a row: 32 appears for little-endian, big-endian and float
// samples, and pcm_codec() tells them apart by CodecID.
const CPcmRow kPcmRows[] = {
    {kPcmBits8, HOST_CODEC_PCM_U8},     {kPcmBits16, HOST_CODEC_PCM_S16LE},
    {kPcmBits24, HOST_CODEC_PCM_S24LE}, {kPcmBits32, HOST_CODEC_PCM_S32LE},
    {kPcmBits16, HOST_CODEC_PCM_S16BE}, {kPcmBits24, HOST_CODEC_PCM_S24BE},
    {kPcmBits32, HOST_CODEC_PCM_S32BE}, {kPcmBits32, HOST_CODEC_PCM_F32LE},
    {kPcmBits64, HOST_CODEC_PCM_F64LE},
};

// CodecIDs that the plug-in writes under another name of the same codec
// (S_TEXT/SSA it writes again, for a script that says SSA v4).
struct CAlias {
    const char *read;
    const char *written;
};
const CAlias kAliases[] = {
    {"S_TEXT/ASCII", "S_TEXT/UTF8"},
    {"S_TEXT/SSA", "S_TEXT/ASS"},
    {"S_SSA", "S_TEXT/ASS"},
    {"S_ASS", "S_TEXT/ASS"},
    {"V_MPEG4/ISO/SP", "V_MPEG4/ISO/ASP"},
    {"V_MPEG4/ISO/AP", "V_MPEG4/ISO/ASP"},
};

// Names for the summary and the listing.
struct CCodecName {
    uint32_t host_codec_id;
    const char *name;
};
const CCodecName kCodecNames[] = {
    {HOST_CODEC_VP8, "VP8"},
    {HOST_CODEC_VP9, "VP9"},
    {HOST_CODEC_AV1, "AV1"},
    {HOST_CODEC_H264, "H.264"},
    {HOST_CODEC_HEVC, "HEVC"},
    {HOST_CODEC_THEORA, "Theora"},
    {HOST_CODEC_VORBIS, "Vorbis"},
    {HOST_CODEC_OPUS, "Opus"},
    {HOST_CODEC_FLAC, "FLAC"},
    {HOST_CODEC_AAC, "AAC"},
    {HOST_CODEC_MP3, "MP3"},
    {HOST_CODEC_MP2, "MPEG audio"},
    {HOST_CODEC_AC3, "AC-3"},
    {HOST_CODEC_ADPCM_IMA_WAV, "IMA ADPCM"},
    {HOST_CODEC_TEXT, "SRT text"},
    {HOST_CODEC_SSA, "SSA/ASS text"},
    {HOST_CODEC_WEBVTT, "WebVTT text"},
    {HOST_CODEC_PCM_S16LE, "PCM"},
    {HOST_CODEC_PCM_S16BE, "PCM"},
    {HOST_CODEC_PCM_U8, "PCM"},
    {HOST_CODEC_PCM_S24LE, "PCM"},
    {HOST_CODEC_PCM_S24BE, "PCM"},
    {HOST_CODEC_PCM_S32LE, "PCM"},
    {HOST_CODEC_PCM_S32BE, "PCM"},
    {HOST_CODEC_PCM_F32LE, "PCM float"},
    {HOST_CODEC_PCM_F64LE, "PCM float"},
};

uint32_t host_codec_of(const std::string &codec_id)
{
    // The match is exact and respects case, so aliases have to go through canonical_codec_id()
    // first.
    for (const CCodecId &row : kCodecIds) {
        if (codec_id == row.codec_id) {
            return row.host_codec_id;
        }
    }
    return HOST_CODEC_NONE;
}

// The CodecID the plug-in writes for a host codec; nullptr for none.
const char *written_codec_id(uint32_t host_codec_id)
{
    // When several rows share a host codec, the first one names what is written.
    // read_table_codec() compares the CodecID it was given with this one.
    for (const CCodecId &row : kCodecIds) {
        if (row.host_codec_id == host_codec_id) {
            return row.codec_id;
        }
    }
    return nullptr;
}

uint32_t host_codec_of_tag(const CCodecTagTable &table, uint32_t tag)
{
    for (size_t i = 0; i < table.size; ++i) {
        // A row without a host codec does not end the search, so a later row with the same tag can
        // still supply one.
        if (table.rows[i].tag == tag && table.rows[i].host_codec_id != HOST_CODEC_NONE) {
            return table.rows[i].host_codec_id;
        }
    }
    return HOST_CODEC_NONE;
}

// The CodecID the plug-in writes for the same codec under another name.
std::string canonical_codec_id(const std::string &read)
{
    for (const CAlias &alias : kAliases) {
        if (read == alias.read) {
            return alias.written;
        }
    }
    return read;
}

int32_t host_media_of(uint64_t type)
{
    switch (type) {
    case mkv::kTrackTypeVideo:
        return HOST_MEDIA_VIDEO;
    case mkv::kTrackTypeAudio:
        return HOST_MEDIA_AUDIO;
    case mkv::kTrackTypeSubtitle:
        return HOST_MEDIA_SUBTITLE;
    default:
        // Any other track type lands here, and matroska_codec() refuses it on the strength of this
        // value.
        return HOST_MEDIA_DATA;
    }
}

// The sample format the plug-in writes that BitDepth from (for codecs whose
// BitDepth is not fixed by the codec).
int32_t sample_format_of(uint64_t bits)
{
    switch (bits) {
    case 0:
        return kSampleFormatNone;
    case kPcmBits8:
        return HOST_SAMPLE_FORMAT_U8;
    case kPcmBits16:
        return HOST_SAMPLE_FORMAT_S16;
    case kPcmBits64:
        return HOST_SAMPLE_FORMAT_DBL;
    default:
        // Depths between the named ones take the wider container: 12 bits go into S16, 24 bits
        // into S32.
        return bits < kPcmBits16 ? HOST_SAMPLE_FORMAT_S16 : HOST_SAMPLE_FORMAT_S32;
    }
}

uint32_t pcm_codec(const CMatroskaTrackEntry &entry)
{
    for (const CPcmRow &row : kPcmRows) {
        if (entry.bit_depth == row.bits &&
            entry.codec_id == codec_id_row(row.host_codec_id).codec_id) {
            return row.host_codec_id;
        }
    }
    return HOST_CODEC_NONE;
}

bool is_pcm(const std::string &codec_id)
{
    // compare() copes with an identifier shorter than six characters: it compares what there is
    // and finds it unequal.
    return codec_id.compare(0, 6, "A_PCM/") == 0;
}

// An AudioSpecificConfig for the CodecIDs that named the AAC profile
// (A_AAC/MPEG4/LC, A_AAC/MPEG2/MAIN, ...) and carried none.
bool legacy_aac_config(const CMatroskaTrackEntry &entry, std::vector<uint8_t> &config)
{
    const std::string &id = entry.codec_id;
    uint32_t object_type = 0;
    // The profile is searched for anywhere in the identifier, and the first match in this order
    // wins. The numbers are the MPEG-4 audio object types of the profiles.
    if (id.find("/MAIN") != std::string::npos) {
        object_type = 1;
    } else if (id.find("/LC") != std::string::npos) {
        object_type = 2;
    } else if (id.find("/SSR") != std::string::npos) {
        object_type = 3;
    } else if (id.find("/LTP") != std::string::npos) {
        object_type = 4;
    } else {
        return false;
    }
    // One past the last valid index stands for a rate that is not in the table.
    uint32_t index = kAacSampleRateCount;
    for (uint32_t i = 0; i < kAacSampleRateCount; ++i) {
        // The frequency is a floating-point value, so it is rounded before it is compared with the
        // whole rates.
        if (std::lround(entry.sampling_frequency) == kAacSampleRates[i]) {
            index = i;
        }
    }
    if (index == kAacSampleRateCount || entry.channels > 7) {
        return false;
    }
    const auto channels = static_cast<uint32_t>(entry.channels);
    // Two bytes hold 5 bits of object type, 4 of rate index, 4 of channels and 3 zero bits; the
    // index straddles both bytes. LC at 44100 Hz in stereo is type 2, index 4, channels 2: the
    // first byte is 16 | 2 = 0x12, the second 0 | 16 = 0x10. At 48000 Hz the index is 3, and its
    // low bit becomes the top bit of the second byte: 0x11 0x90.
    config = {static_cast<uint8_t>(object_type << 3 | index >> 1),
              static_cast<uint8_t>((index & 1) << 7 | channels << 3)};
    return true;
}

// A_MS/ACM: the WAVEFORMATEX of CodecPrivate.
bool read_wave_format(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    const CByteView format(entry.codec_private.data(), entry.codec_private.size());
    if (format.size() < kWaveFormatSize) {
        why = "its A_MS/ACM CodecPrivate is too short for a WAVEFORMATEX";
        return false;
    }
    HostCodecContext &codec = out.codec;
    const uint32_t tag = format.le16(0);
    codec.codec_id = host_codec_of_tag(wav_audio_tags, tag);
    if (codec.codec_id == HOST_CODEC_NONE) {
        why = "its A_MS/ACM format tag " + std::to_string(tag) + " is none the plug-in knows";
        return false;
    }
    // A nonzero tag also tells read_parameters() to leave the sample format and bit depth set here
    // alone.
    codec.codec_tag = tag;
    codec.channels = static_cast<int32_t>(format.le16(2));
    // Clearing the top bit keeps the rate from turning negative in the cast. A rate of 0 is
    // replaced later by the track's own sampling frequency.
    codec.sample_rate = static_cast<int32_t>(format.le32(4) & INT32_MAX);
    // The header counts bytes per second: 16000 becomes 128000 bits per second. The product is
    // formed in 64 bits and capped, since a 32-bit one could wrap.
    codec.bit_rate = static_cast<int32_t>(
        std::min<uint64_t>(uint64_t{format.le32(8)} * kBitsPerByte, INT32_MAX));
    codec.block_align = static_cast<int32_t>(format.le16(12));
    codec.coded_bit_depth = static_cast<int32_t>(format.le16(14));
    codec.sample_format = kSampleFormatNone;
    size_t extra = 0;
    if (format.size() >= kWaveFormatExSize) {
        // The declared count is cut to the bytes present: a header that declares 32 extra bytes in
        // a CodecPrivate of 28 yields 28 - 18 = 10.
        extra = std::min<size_t>(format.le16(16), format.size() - kWaveFormatExSize);
    }
    if (tag == kFormatImaAdpcm && codec.codec_id == HOST_CODEC_ADPCM_IMA_WAV) {
        codec.sample_format = HOST_SAMPLE_FORMAT_S16;
        // For IMA ADPCM the first two extra bytes are the samples per block, which go into
        // frame_size rather than the configuration; without them it is 0.
        codec.frame_size = extra >= 2 ? static_cast<int32_t>(format.le16(kWaveFormatExSize)) : 0;
    } else if (extra > 0) {
        out.config.assign(format.data() + kWaveFormatExSize,
                          format.data() + kWaveFormatExSize + extra);
    }
    return true;
}

// V_MS/VFW/FOURCC: the BITMAPINFOHEADER of CodecPrivate.
bool read_bitmap_info(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    const CByteView info(entry.codec_private.data(), entry.codec_private.size());
    if (info.size() < kBitmapInfoSize) {
        why = "its V_MS/VFW/FOURCC CodecPrivate is too short for a BITMAPINFOHEADER";
        return false;
    }
    // The compression field at offset 16 holds the four characters, read as one little-endian
    // number like the tags in the table.
    const uint32_t fourcc = info.le32(16);
    out.codec.codec_id = host_codec_of_tag(bmp_video_tags, fourcc);
    if (out.codec.codec_id == HOST_CODEC_NONE) {
        why = "its four-character code is none the plug-in knows";
        return false;
    }
    out.codec.codec_tag = fourcc;
    out.codec.coded_bit_depth = static_cast<int32_t>(info.le16(14));
    // The header's own size field says where the codec data ends, but is held between 40 and the
    // bytes present. A size of 50 in a CodecPrivate of 60 bytes gives 10 bytes of configuration, a
    // size of 0 gives none.
    const size_t end =
        std::min<size_t>(std::max<size_t>(info.le32(0), kBitmapInfoSize), info.size());
    out.config.assign(info.data() + kBitmapInfoSize, info.data() + end);
    return true;
}

bool is_webvtt(const std::string &codec_id)
{
    return codec_id == codec_id_row(HOST_CODEC_WEBVTT).codec_id ||
           codec_id.compare(0, sizeof kWebmWebvttPrefix - 1, kWebmWebvttPrefix) == 0;
}

// WebVTT, which the plug-in writes as S_TEXT/WEBVTT (the header block as
// CodecPrivate) or D_WEBVTT/<KIND> (no header: "WEBVTT" stands for it).
bool read_webvtt(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    // Without the terminating zero, which sizeof counts.
    const size_t prefix = sizeof kWebmWebvttPrefix - 1;
    if (entry.codec_id == codec_id_row(HOST_CODEC_WEBVTT).codec_id) {
        out.webvtt = CMatroskaCodec::EWebvtt::matroska;
        out.config = entry.codec_private;
    } else {
        out.webvtt = CMatroskaCodec::EWebvtt::webm;
        // matroska_codec() comes here only after is_webvtt() has matched, so the prefix is present
        // and substr() cannot run past the end. D_WEBVTT/SUBTITLES gives "subtitles".
        out.webvtt_kind = entry.codec_id.substr(prefix);
        for (char &c : out.webvtt_kind) {
            // tolower() is undefined for negative values, which a plain char above 127 may be,
            // hence the cast.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // This also covers an S_TEXT/WEBVTT track with an empty CodecPrivate, which would otherwise
    // fail the check below.
    if (out.config.empty()) {
        out.config.assign(kWebvttSignature, kWebvttSignature + sizeof kWebvttSignature - 1);
    }
    // The size is tested first so that memcmp() does not read beyond a short CodecPrivate.
    if (out.config.size() < sizeof kWebvttSignature - 1 ||
        std::memcmp(out.config.data(), kWebvttSignature, sizeof kWebvttSignature - 1) != 0) {
        why = "its CodecPrivate is no WebVTT header (it does not begin with WEBVTT)";
        return false;
    }
    out.codec.codec_id = HOST_CODEC_WEBVTT;
    return true;
}

// The host codec of a CodecID the plug-in has in its table.
bool read_table_codec(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    HostCodecContext &codec = out.codec;
    if (is_pcm(entry.codec_id)) {
        // PCM is settled before the general lookup because its CodecID does not fix the sample
        // size; the BitDepth has to agree as well.
        codec.codec_id = pcm_codec(entry);
        if (codec.codec_id == HOST_CODEC_NONE) {
            why = entry.codec_id + " with a BitDepth of " + std::to_string(entry.bit_depth) +
                  " is none the plug-in can write";
            return false;
        }
        codec.coded_bit_depth = static_cast<int32_t>(entry.bit_depth);
        // Bytes for one sample of every channel: 2 channels of 16 bits make 32 / 8 = 4.
        codec.block_align = static_cast<int32_t>(entry.channels * entry.bit_depth / kBitsPerByte);
        return true;
    }
    // Only an entry without CodecPrivate gets a made-up configuration. If none can be derived from
    // the identifier, the rate and the channels, the entry goes on to the ordinary lookup below.
    if (entry.codec_id.compare(0, sizeof kLegacyAac - 1, kLegacyAac) == 0 &&
        entry.codec_private.empty() && legacy_aac_config(entry, out.config)) {
        codec.codec_id = HOST_CODEC_AAC;
        return true;
    }
    codec.codec_id = host_codec_of(canonical_codec_id(entry.codec_id));
    const char *written = written_codec_id(codec.codec_id);
    if (codec.codec_id == HOST_CODEC_NONE || written == nullptr) {
        why = "CodecID " + entry.codec_id +
              " is none the plug-in can write (it takes only the codecs it knows)";
        return false;
    }
    // A host codec found is not enough. If the plug-in's first row for it carries a different
    // CodecID, the track would come out labelled as something it is not, so it is refused. Aliases
    // pass because both sides use the name that is written.
    if (canonical_codec_id(entry.codec_id) != written) {
        why = "CodecID " + entry.codec_id + " would be written as " + written + ", another codec";
        return false;
    }
    out.config = entry.codec_private;
    // An alias such as S_SSA has become S_TEXT/ASS by now, so the flag follows the host codec and
    // not the identifier read.
    out.ssa_blocks = codec.codec_id == HOST_CODEC_SSA;
    return true;
}

// Runs after a codec reader, whose nonzero sample rate and channel count take precedence over
// those of the track entry. The entry's own values must be usable even then. Subtitles have
// nothing to check and pass.
bool read_parameters(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    HostCodecContext &codec = out.codec;
    if (codec.media_type == HOST_MEDIA_VIDEO) {
        if (entry.pixel_width == 0 || entry.pixel_height == 0 ||
            entry.pixel_width > kMaxDimension || entry.pixel_height > kMaxDimension) {
            why = "its picture size " + std::to_string(entry.pixel_width) + "x" +
                  std::to_string(entry.pixel_height) + " is not usable";
            return false;
        }
        codec.width = static_cast<int32_t>(entry.pixel_width);
        codec.height = static_cast<int32_t>(entry.pixel_height);
        codec.coding_flags = entry.interlaced ? HOST_CODING_FLAG_INTERLACED_DCT : 0;
    } else if (codec.media_type == HOST_MEDIA_AUDIO) {
        // Written as a negated range so that a NaN frequency, for which every comparison is false,
        // is refused too.
        if (!(entry.sampling_frequency >= 1 && entry.sampling_frequency <= INT32_MAX) ||
            entry.channels == 0 || entry.channels > kMaxChannels) {
            why = "its sampling frequency or channel count is not usable";
            return false;
        }
        if (codec.sample_rate == 0) {
            codec.sample_rate = static_cast<int32_t>(std::lround(entry.sampling_frequency));
        }
        if (codec.channels == 0) {
            codec.channels = static_cast<int32_t>(entry.channels);
        }
        // A_MS/ACM has taken these from its own header and PCM has its depth from the table
        // reader, so only the remaining codecs use the entry's BitDepth.
        if (codec.codec_tag == 0 && !is_pcm(entry.codec_id)) {
            codec.sample_format = sample_format_of(entry.bit_depth);
            codec.coded_bit_depth = static_cast<int32_t>(entry.bit_depth);
        }
        // Opus is always timed at 48000 Hz, whatever rate the source had, so this overrides the
        // value set above.
        if (codec.codec_id == HOST_CODEC_OPUS) {
            codec.sample_rate = kOpusRate;
        }
    }
    return true;
}

std::string codec_name(const CMatroskaCodec &out, const std::string &codec_id)
{
    for (const CCodecName &name : kCodecNames) {
        if (name.host_codec_id == out.codec.codec_id) {
            return name.name;
        }
    }
    // A codec without a listed name is shown by the CodecID it was read with.
    return codec_id;
}

std::string describe(const CMatroskaCodec &out, const std::string &codec_id)
{
    const HostCodecContext &codec = out.codec;
    std::string text = codec_name(out, codec_id);
    if (codec.media_type == HOST_MEDIA_VIDEO) {
        text += " " + std::to_string(codec.width) + "x" + std::to_string(codec.height);
    } else if (codec.media_type == HOST_MEDIA_AUDIO) {
        text += " " + std::to_string(codec.sample_rate) + " Hz " + std::to_string(codec.channels) +
                " ch";
    }
    return text;
}

} // namespace

std::string matroska_track_type_name(uint64_t type)
{
    switch (type) {
    case mkv::kTrackTypeVideo:
        return "video";
    case mkv::kTrackTypeAudio:
        return "audio";
    case mkv::kTrackTypeSubtitle:
        return "subtitles";
    default:
        return "type " + std::to_string(type);
    }
}

bool matroska_codec(const CMatroskaTrackEntry &entry, CMatroskaCodec &out, std::string &why)
{
    // Clears what an earlier call left in out; the readers and read_parameters() take zero and
    // empty to mean not set yet.
    out = CMatroskaCodec();
    out.codec.media_type = host_media_of(entry.type);
    out.codec.sample_format = kSampleFormatNone;
    if (out.codec.media_type == HOST_MEDIA_DATA) {
        why = "it is a track of " + matroska_track_type_name(entry.type) +
              ", which the plug-in does not take";
        return false;
    }
    if (!entry.unsupported_encoding.empty()) {
        why = "its blocks are " + entry.unsupported_encoding;
        return false;
    }
    bool known = false;
    // The media type is tested with the identifier, so an A_MS/ACM entry on a video track is not
    // parsed as a wave format but goes to the table lookup.
    if (entry.codec_id == kAcmCodecId && out.codec.media_type == HOST_MEDIA_AUDIO) {
        known = read_wave_format(entry, out, why);
    } else if (entry.codec_id == kVfwCodecId && out.codec.media_type == HOST_MEDIA_VIDEO) {
        known = read_bitmap_info(entry, out, why);
    } else if (out.codec.media_type == HOST_MEDIA_SUBTITLE && is_webvtt(entry.codec_id)) {
        known = read_webvtt(entry, out, why);
    } else {
        known = read_table_codec(entry, out, why);
    }
    // read_parameters() is skipped when the codec is not known, which keeps the reader's reason in
    // why.
    if (!known || !read_parameters(entry, out, why)) {
        return false;
    }
    out.description = describe(out, entry.codec_id);
    return true;
}
