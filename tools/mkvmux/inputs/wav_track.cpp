// WAV files: a RIFF "WAVE" file with a "fmt " chunk and a "data" chunk.
// PCM and IEEE float become the matching PCM identifiers in packets of
// kPcmPacketSamples; IMA ADPCM goes by blocks, one packet per block.
// Files beyond 4 GiB: RF64 and BW64 files give the data size in their
// "ds64" chunk; a plain RIFF file whose data size is 0xFFFFFFFF (written
// by a streaming writer) or has wrapped around 4 GiB runs to the file's end.
#include <algorithm>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF; // a 32-bit size field that does not say
constexpr uint64_t kSizeWrap = uint64_t{1} << 32;
constexpr size_t kDs64DataSizeOffset = 8; // in the ds64 body: RIFF size, then data size
constexpr size_t kDs64MinSize = 24;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kFormatMinSize = 16;
constexpr size_t kExtensibleSize = 40;
constexpr uint32_t kFormatPcm = 0x0001;
constexpr uint32_t kFormatFloat = 0x0003;
constexpr uint32_t kFormatImaAdpcm = 0x0011;
constexpr uint32_t kFormatExtensible = 0xFFFE;
constexpr int64_t kPcmPacketSamples = 1024;
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kBitsPerByte = 8;
constexpr int32_t kAdpcmBits = 4;
constexpr int32_t kAdpcmChannelHeaderBytes = 4;
constexpr int32_t kAdpcmSamplesPerByte = 2;

struct CPcmKind {
    uint32_t format;
    int32_t bits;
    uint32_t codec_id;
    int32_t sample_format;
    const char *name;
};

constexpr CPcmKind kPcmKinds[] = {
    {kFormatPcm, 8, HOST_CODEC_PCM_U8, HOST_SAMPLE_FORMAT_U8, "PCM 8-bit"},
    {kFormatPcm, 16, HOST_CODEC_PCM_S16LE, HOST_SAMPLE_FORMAT_S16, "PCM 16-bit"},
    {kFormatPcm, 24, HOST_CODEC_PCM_S24LE, HOST_SAMPLE_FORMAT_S32, "PCM 24-bit"},
    {kFormatPcm, 32, HOST_CODEC_PCM_S32LE, HOST_SAMPLE_FORMAT_S32, "PCM 32-bit"},
    {kFormatFloat, 32, HOST_CODEC_PCM_F32LE, HOST_SAMPLE_FORMAT_FLT, "PCM float"},
    {kFormatFloat, 64, HOST_CODEC_PCM_F64LE, HOST_SAMPLE_FORMAT_DBL, "PCM double"},
};

class CWavTrack : public CInputTrack {
  public:
    explicit CWavTrack(CSharedSource source) : source_(std::move(source))
    {
        const CByteView head = source_->bytes(0, kRiffHeaderSize);
        const bool wide = head.matches(0, "RF64", 4) || head.matches(0, "BW64", 4);
        if ((!wide && !head.matches(0, "RIFF", 4)) || !head.matches(8, "WAVE", 4)) {
            throw CInputError("not a WAV file (no RIFF, RF64 or BW64 WAVE header)");
        }
        bool has_format = false;
        const uint64_t wide_data_size = wide ? read_ds64() : 0;
        const uint64_t known = source_->known_size();
        uint64_t offset = kRiffHeaderSize;
        // The chunks before the data are read one after the other and let go.
        while (source_->has(offset, kChunkHeaderSize)) {
            const CByteView chunk = source_->bytes(offset, kChunkHeaderSize);
            const uint32_t declared = chunk.le32(4);
            const uint64_t body = offset + kChunkHeaderSize;
            const uint64_t left = known == kUnknownSize ? kUnknownSize : known - body;
            if (chunk.matches(0, "fmt ", 4)) {
                const CByteView format = source_->bytes(body, declared);
                read_format(format.sub(0, std::min<size_t>(declared, format.size())));
                has_format = true;
            } else if (chunk.matches(0, "data", 4)) {
                if (!has_format) {
                    throw CInputError("WAV data chunk comes before the fmt chunk");
                }
                const uint64_t size = data_size(declared, wide, wide_data_size, left);
                position_ = body;
                data_end_ = size == kSizeToEnd ? kSizeToEnd : body + std::min(size, left);
                declared_end_ = size == kSizeToEnd ? kSizeToEnd : body + size;
                default_duration_ns_ = samples_to_ns(packet_samples_, codec_.sample_rate);
                // A data chunk may claim more than the file holds (a
                // recording cut short): it ends with the file.
                if (left != kUnknownSize && size > left) {
                    warn_short();
                }
                return;
            }
            const uint64_t size = std::min<uint64_t>(declared, left);
            offset = body + size + (size & 1u); // chunks are padded to even sizes
            source_->release(offset);
        }
        throw CInputError(has_format ? "WAV file has no data chunk" : "WAV file has no fmt chunk");
    }

    bool next_packet(CInputPacket &packet) override
    {
        source_->release(position_);
        const uint64_t wanted = std::min<uint64_t>(data_end_ - position_, packet_bytes_);
        const CByteView held = source_->bytes(position_, static_cast<size_t>(wanted));
        size_t size = static_cast<size_t>(std::min<uint64_t>(held.size(), wanted));
        size -= size % block_align_;
        if (size == 0) {
            if (held.size() < wanted && declared_end_ != kSizeToEnd &&
                position_ + held.size() < declared_end_) {
                warn_short();
            }
            if (wanted > 0 && held.size() > 0) {
                report_warning("ignored a partial sample block at the end of the WAV data");
            }
            position_ += std::min<uint64_t>(held.size(), wanted);
            data_end_ = position_;
            return false;
        }
        const int64_t samples = size == packet_bytes_ ? packet_samples_ : samples_in(size);
        packet.data = held.data();
        packet.size = static_cast<int32_t>(size);
        packet.key = true;
        packet.pts_ms = samples_to_ms(samples_, codec_.sample_rate);
        samples_ += samples;
        packet.duration_ms = samples_to_ms(samples_, codec_.sample_rate) - packet.pts_ms;
        position_ += size;
        return true;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return progress_total(*source_); }

  private:
    // A size that runs to the end of the input.
    static constexpr uint64_t kSizeToEnd = UINT64_MAX;

    void warn_short()
    {
        if (!warned_short_) {
            report_warning("WAV data chunk is shorter than its header says");
            warned_short_ = true;
        }
    }
    // The "ds64" chunk that must open an RF64 or BW64 file; its data size.
    uint64_t read_ds64() const
    {
        const size_t body = kRiffHeaderSize + kChunkHeaderSize;
        const CByteView head = source_->bytes(0, body + kDs64MinSize);
        if (!head.matches(kRiffHeaderSize, "ds64", 4) || !head.has(body, kDs64MinSize) ||
            head.le32(kRiffHeaderSize + 4) < kDs64MinSize) {
            throw CInputError("RF64/BW64 file does not begin with a valid ds64 chunk");
        }
        return head.le64(body + kDs64DataSizeOffset);
    }
    // The data chunk's size: from ds64 in an RF64/BW64 file; up to the
    // file's end when the 32-bit field does not say or (in a file whose
    // length is known) has wrapped around.
    static uint64_t data_size(uint32_t declared, bool wide, uint64_t wide_size, uint64_t left)
    {
        if (wide && declared == kSizeUnknown) {
            return wide_size;
        }
        if (declared == kSizeUnknown) {
            return left == kUnknownSize ? kSizeToEnd : left;
        }
        if (left != kUnknownSize && left > declared && (left - declared) % kSizeWrap == 0) {
            return left; // a size of more than 4 GiB, cut to its low 32 bits
        }
        return declared;
    }
    void read_format(CByteView format)
    {
        if (format.size() < kFormatMinSize) {
            throw CInputError("WAV fmt chunk is too short");
        }
        uint32_t tag = format.le16(0);
        const int32_t channels = static_cast<int32_t>(format.le16(2));
        const uint32_t rate = format.le32(4);
        const uint32_t byte_rate = format.le32(8);
        const int32_t block_align = static_cast<int32_t>(format.le16(12));
        const int32_t bits = static_cast<int32_t>(format.le16(14));
        if (tag == kFormatExtensible && format.size() >= kExtensibleSize) {
            tag = format.le16(24); // the first two bytes of the sub-format GUID
        }
        if (channels <= 0 || channels > kMaxChannels || rate == 0 || rate > INT32_MAX ||
            block_align <= 0) {
            throw CInputError("WAV fmt chunk has no valid channels, rate or block size");
        }
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.channels = channels;
        codec_.sample_rate = static_cast<int32_t>(rate);
        codec_.block_align = block_align;
        codec_.coded_bit_depth = bits;
        block_align_ = static_cast<size_t>(block_align);
        const std::string layout =
            " " + std::to_string(rate) + " Hz " + std::to_string(channels) + " ch";
        if (tag == kFormatImaAdpcm) {
            read_adpcm_format(format, byte_rate);
            description_ = "IMA ADPCM" + layout;
            return;
        }
        for (const CPcmKind &kind : kPcmKinds) {
            if (kind.format == tag && kind.bits == bits) {
                if (block_align != channels * bits / kBitsPerByte) {
                    throw CInputError("WAV block size does not match the sample format");
                }
                codec_.codec_id = kind.codec_id;
                codec_.sample_format = kind.sample_format;
                codec_.bit_rate = static_cast<int32_t>(
                    std::min<int64_t>(INT32_MAX, int64_t{rate} * channels * bits));
                packet_samples_ = kPcmPacketSamples;
                packet_bytes_ = block_align_ * kPcmPacketSamples;
                description_ = std::string(kind.name) + layout;
                return;
            }
        }
        throw CInputError("WAV format " + std::to_string(tag) + " with " + std::to_string(bits) +
                          "-bit samples is not supported");
    }
    void read_adpcm_format(CByteView format, uint32_t byte_rate)
    {
        const int32_t per_channel = codec_.block_align / codec_.channels;
        if (codec_.block_align % codec_.channels != 0 || per_channel <= kAdpcmChannelHeaderBytes) {
            throw CInputError("IMA ADPCM block size does not fit the channels");
        }
        int64_t samples = (per_channel - kAdpcmChannelHeaderBytes) * kAdpcmSamplesPerByte + 1;
        if (format.size() >= kFormatMinSize + 4 && format.le16(16) >= 2 && format.le16(18) != 0) {
            samples = format.le16(18); // samples per block, as the file states
        }
        codec_.codec_id = HOST_CODEC_ADPCM_IMA_WAV;
        codec_.codec_tag = kFormatImaAdpcm;
        codec_.sample_format = HOST_SAMPLE_FORMAT_S16; // what a decoder gives
        codec_.coded_bit_depth = kAdpcmBits;
        codec_.frame_size = static_cast<int32_t>(samples);
        codec_.bit_rate =
            static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{byte_rate} * 8));
        packet_samples_ = samples;
        packet_bytes_ = block_align_;
        adpcm_ = true;
    }
    // Samples in a packet shorter than the usual one (the last of the data).
    int64_t samples_in(size_t size) const
    {
        if (!adpcm_) {
            return static_cast<int64_t>(size / block_align_);
        }
        return packet_samples_; // ADPCM packets are whole blocks
    }

    CSharedSource source_;
    uint64_t position_ = 0;
    uint64_t data_end_ = 0;     // where the packets end
    uint64_t declared_end_ = 0; // where the header says the data ends
    bool warned_short_ = false;
    size_t block_align_ = 1;
    size_t packet_bytes_ = 0;
    int64_t packet_samples_ = 0;
    int64_t samples_ = 0;
    bool adpcm_ = false;
};

} // namespace

std::unique_ptr<CInputTrack> open_wav_track(CSharedSource source)
{
    return std::make_unique<CWavTrack>(std::move(source));
}
