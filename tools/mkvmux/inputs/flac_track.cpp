// FLAC files: the "fLaC" marker, metadata blocks (STREAMINFO first), then
// frames. A frame starts with a sync code and a header whose CRC-8 must
// hold; it ends where the next such header starts and the frame's CRC-16
// holds, or at the end of the file. A frame is timed by the frame or
// sample number in its header, so that after a damaged frame (one whose
// CRC-16 never holds) the reader goes on at the next whole frame and the
// time lost stays lost.
#include <algorithm>
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/comment_tags.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kMarkerSize = 4;
constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kStreamInfoSize = 34;
constexpr uint8_t kLastBlockFlag = 0x80;
constexpr uint8_t kBlockTypeMask = 0x7F;
constexpr uint8_t kStreamInfoType = 0;
constexpr uint8_t kVorbisCommentType = 4;
constexpr uint8_t kPictureType = 6;
constexpr size_t kMinFrameHeaderSize = 6;
constexpr size_t kFrameCrcSize = 2;
constexpr uint32_t kMaxChannelAssignment = 10;
constexpr uint32_t kReservedSampleSize = 3;
constexpr int kMaxUtf8Bytes = 7;
constexpr uint8_t kVariableBlockSizeBit = 0x01;
// Room for a frame's header, subframe headers and CRC beyond its samples.
constexpr size_t kFrameOverhead = 64;
constexpr uint32_t kMaxBlockSize = 65535;
// A frame header's bytes, at most: sync, codes, a 7-byte number, block
// size, rate and CRC-8.
constexpr size_t kMaxFrameHeaderSize = 16;
constexpr size_t kId3HeaderSize = 10;

// FLAC's header checksum: polynomial 0x07, highest bit first, starting from 0.
uint8_t crc8(const uint8_t *data, size_t size)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

// Takes one byte at a time (polynomial 0x8005, highest bit first) so that frame_end() can extend
// one running value instead of starting over at each offset.
uint16_t crc16_update(uint16_t crc, uint8_t byte)
{
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

struct CFrameHeader {
    size_t size = 0;       // header bytes, CRC-8 included
    uint32_t samples = 0;  // block size
    bool variable = false; // the number is a sample number, not a frame number
    uint64_t number = 0;
};

// Reads a frame header at offset; false when none starts there.
bool parse_frame_header(CByteView bytes, size_t offset, CFrameHeader &header)
{
    if (!bytes.has(offset, kMinFrameHeaderSize)) {
        return false;
    }
    const CByteView h = bytes.tail(offset);
    if (h.u8(0) != 0xFF || (h.u8(1) & 0xFE) != 0xF8) {
        return false;
    }
    const uint32_t size_code = h.u8(2) >> 4;
    const uint32_t rate_code = h.u8(2) & 0x0F;
    const uint32_t channels = h.u8(3) >> 4;
    const uint32_t sample_size = (h.u8(3) >> 1) & 0x07;
    if (size_code == 0 || rate_code == 15 || channels > kMaxChannelAssignment ||
        sample_size == kReservedSampleSize || (h.u8(3) & 1u) != 0) {
        return false;
    }
    // The frame or sample number, coded like UTF-8 in 1 to 7 bytes.
    size_t position = 4;
    const uint8_t lead = h.u8(position);
    int extra = 0;
    if (lead >= 0xC0) {
        uint8_t mask = 0x40;
        while ((lead & mask) != 0 && extra < kMaxUtf8Bytes - 1) {
            ++extra;
            mask = static_cast<uint8_t>(mask >> 1);
        }
        if ((lead & mask) != 0) {
            return false;
        }
    } else if (lead >= 0x80) {
        return false;
    }
    uint64_t number = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int i = 1; i <= extra; ++i) {
        if (!h.has(position + static_cast<size_t>(i), 1) ||
            (h.u8(position + static_cast<size_t>(i)) & 0xC0) != 0x80) {
            return false;
        }
        number = (number << 6) | (h.u8(position + static_cast<size_t>(i)) & 0x3Fu);
    }
    position += 1 + static_cast<size_t>(extra);
    uint32_t samples = 0;
    if (size_code == 1) {
        samples = 192;
    } else if (size_code <= 5) {
        samples = 576u << (size_code - 2);
    } else if (size_code == 6) {
        if (!h.has(position, 1)) {
            return false;
        }
        samples = h.u8(position) + 1u;
        position += 1;
    } else if (size_code == 7) {
        if (!h.has(position, 2)) {
            return false;
        }
        samples = h.be16(position) + 1u;
        position += 2;
    } else {
        samples = 256u << (size_code - 8);
    }
    if (rate_code == 12) {
        position += 1;
    } else if (rate_code == 13 || rate_code == 14) {
        position += 2;
    }
    if (!h.has(position, 1) || crc8(h.data(), position) != h.u8(position)) {
        return false;
    }
    header.size = position + 1;
    header.samples = samples;
    header.variable = (h.u8(1) & kVariableBlockSizeBit) != 0;
    header.number = number;
    return true;
}

class CFlacTrack : public CInputTrack {
  public:
    explicit CFlacTrack(CSharedSource source) : source_(std::move(source))
    {
        read_metadata();
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = HOST_CODEC_FLAC;
    }

    bool next_packet(CInputPacket &packet) override
    {
        source_->release(position_);
        CFrameHeader header;
        uint64_t end = kNoEnd;
        if (!source_->ends_at(position_) && !whole_frame_at(position_, header, end)) {
            resynchronise(header, end);
        }
        if (source_->ends_at(position_)) {
            damage_.finish();
            warn_skipped();
            return false;
        }
        const int64_t first = first_sample(header);
        if (!started_) {
            origin_ = first;
            started_ = true;
        }
        packet.data = source_->bytes(position_, end - position_).data();
        packet.size = static_cast<int32_t>(end - position_);
        packet.key = true;
        packet.pts_ms = samples_to_ms(first - origin_, codec_.sample_rate);
        next_sample_ = first + header.samples;
        packet.duration_ms =
            samples_to_ms(next_sample_ - origin_, codec_.sample_rate) - packet.pts_ms;
        position_ = end;
        return true;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return progress_total(*source_); }

  private:
    static constexpr uint64_t kNoEnd = UINT64_MAX;

    // The first sample of a frame: its sample number, or its frame number
    // times the stream's block size.
    int64_t first_sample(const CFrameHeader &header)
    {
        if (header.variable) {
            return static_cast<int64_t>(header.number);
        }
        if (fixed_block_ == 0) {
            fixed_block_ = header.samples;
        }
        return static_cast<int64_t>(header.number) * fixed_block_;
    }
    bool header_at(uint64_t offset, CFrameHeader &header) const
    {
        return parse_frame_header(source_->bytes(offset, kMaxFrameHeaderSize), 0, header);
    }
    bool whole_frame_at(uint64_t offset, CFrameHeader &header, uint64_t &end) const
    {
        if (!header_at(offset, header)) {
            return false;
        }
        end = frame_end(offset, header);
        return end != kNoEnd;
    }
    // Moves from bytes that are no whole frame to the next whole frame:
    // before the first frame they are skipped, between frames they are
    // damage, after the last one the input ends in a damaged or cut frame.
    void resynchronise(CFrameHeader &header, uint64_t &end)
    {
        const uint64_t from = position_;
        const bool damaged_frame = header_at(from, header);
        uint64_t offset = from + 1;
        while (!source_->ends_at(offset) && !whole_frame_at(offset, header, end)) {
            source_->release(offset);
            ++offset;
        }
        if (source_->ends_at(offset)) {
            if (damaged_frame) {
                report_warning("ignored a truncated or damaged FLAC frame at byte " +
                               std::to_string(from) + " at the end of the file");
            } else {
                skipped_ += offset - from;
            }
        } else if (!started_) {
            skipped_ += offset - from;
        } else {
            const int64_t lost = std::max<int64_t>(0, first_sample(header) - next_sample_);
            damage_.note(from, samples_to_ms(next_sample_ + lost, codec_.sample_rate) -
                                   samples_to_ms(next_sample_, codec_.sample_rate));
        }
        position_ = offset;
    }
    void warn_skipped()
    {
        if (skipped_ > 0) {
            report_warning("skipped " + std::to_string(skipped_) +
                           " bytes that are not FLAC frames");
            skipped_ = 0;
        }
    }
    // The end of the frame at start: the first later frame header at which
    // the CRC-16 of the bytes before it holds, else the end of the input if
    // the CRC holds there; kNoEnd when neither. The bytes are looked at as
    // far as the source holds them, and more are read only when needed.
    uint64_t frame_end(uint64_t start, const CFrameHeader &header) const
    {
        uint16_t crc = 0;
        // A frame holds at most its samples, uncompressed, and a little more.
        const uint64_t limit = start + max_frame_size_ + 1;
        uint64_t offset = start;
        while (offset < limit) {
            const CByteView held = source_->bytes(offset, 1);
            if (held.empty()) {
                break; // the input ends here
            }
            const size_t count =
                static_cast<size_t>(std::min<uint64_t>(held.size(), limit - offset));
            for (size_t i = 0; i < count; ++i, ++offset) {
                CFrameHeader next;
                // The CRC of a frame followed by its stored CRC is 0.
                if (crc == 0 && offset - start > header.size + kFrameCrcSize &&
                    held.data()[i] == 0xFF && header_at(offset, next)) {
                    return offset;
                }
                crc = crc16_update(crc, held.data()[i]);
            }
        }
        return crc == 0 && source_->ends_at(offset) ? offset : kNoEnd;
    }
    // The metadata blocks; keeps STREAMINFO as the configuration.
    // The blocks after STREAMINFO (pictures, say) are read and let go.
    void read_metadata()
    {
        uint64_t offset = 0;
        const CByteView head = source_->bytes(0, kId3HeaderSize);
        if (head.matches(0, "ID3", 3) && head.has(0, kId3HeaderSize)) {
            offset = kId3HeaderSize;
            for (size_t i = 6; i < kId3HeaderSize; ++i) {
                offset += static_cast<uint64_t>(head.u8(i) & 0x7Fu) << (7 * (9 - i));
            }
        }
        // A tag some programs put in front: its text serves when the file
        // has no comments of its own.
        if (offset > 0 && source_->has(0, offset)) {
            tags_ = comment_tags(parse_id3v2_text(source_->bytes(0, offset).sub(0, offset)));
        }
        if (!source_->bytes(offset, kMarkerSize).matches(0, "fLaC", kMarkerSize)) {
            throw CInputError("not a FLAC file (no \"fLaC\" marker)");
        }
        offset += kMarkerSize;
        bool last = false;
        bool first = true;
        size_t pictures = 0;
        while (!last) {
            source_->release(offset);
            if (!source_->has(offset, kBlockHeaderSize)) {
                throw CInputError("FLAC metadata is truncated");
            }
            const CByteView block = source_->bytes(offset, kBlockHeaderSize);
            const uint8_t type = block.u8(0) & kBlockTypeMask;
            last = (block.u8(0) & kLastBlockFlag) != 0;
            const size_t length = block.be24(1);
            if (!source_->has(offset + kBlockHeaderSize, length)) {
                throw CInputError("FLAC metadata is truncated");
            }
            if (first) {
                if (type != kStreamInfoType || length != kStreamInfoSize) {
                    throw CInputError("FLAC file does not begin with a STREAMINFO block");
                }
                read_stream_info(source_->bytes(offset + kBlockHeaderSize, length).sub(0, length));
            } else if (type == kVorbisCommentType) {
                tags_ = comment_tags(
                    parse_vorbis_comments(
                        source_->bytes(offset + kBlockHeaderSize, length).sub(0, length)),
                    "the FLAC comment block");
            } else if (type == kPictureType) {
                ++pictures;
            }
            first = false;
            offset += kBlockHeaderSize + length;
        }
        warn_of_pictures(pictures);
        position_ = offset;
    }
    void read_stream_info(CByteView info)
    {
        const uint32_t packed = info.be32(10); // rate 20 bits, channels 3, bits 5, ...
        const int32_t rate = static_cast<int32_t>(packed >> 12);
        const int32_t channels = static_cast<int32_t>((packed >> 9) & 0x07) + 1;
        const int32_t bits = static_cast<int32_t>((packed >> 4) & 0x1F) + 1;
        if (rate == 0) {
            throw CInputError("FLAC STREAMINFO has no sample rate");
        }
        codec_.sample_rate = rate;
        codec_.channels = channels;
        const uint32_t largest_block = std::max<uint32_t>(info.be16(2), 16);
        const size_t largest_frame = info.be24(7);
        max_frame_size_ = largest_frame > 0
                              ? largest_frame
                              : kFrameOverhead + static_cast<size_t>(largest_block) *
                                                     static_cast<size_t>(channels) *
                                                     static_cast<size_t>(bits + 1) / 8;
        if (info.be16(0) == info.be16(2)) {
            fixed_block_ = info.be16(0);
        }
        // Equal smallest and largest block sizes: every frame but the last
        // holds that many samples.
        const uint32_t smallest_block = info.be16(0);
        if (smallest_block == info.be16(2)) {
            default_duration_ns_ = samples_to_ns(smallest_block, rate);
        }
        codec_.coded_bit_depth = bits;
        codec_.sample_format = bits <= 16 ? HOST_SAMPLE_FORMAT_S16 : HOST_SAMPLE_FORMAT_S32;
        // "fLaC", a block header marking the last block, STREAMINFO.
        std::vector<uint8_t> config = {
            'f', 'L', 'a', 'C', kLastBlockFlag, 0, 0, static_cast<uint8_t>(kStreamInfoSize)};
        config.insert(config.end(), info.data(), info.data() + info.size());
        set_config(std::move(config));
        description_ = "FLAC " + std::to_string(rate) + " Hz " + std::to_string(channels) + " ch";
    }

    CSharedSource source_;
    uint64_t position_ = 0;
    uint64_t skipped_ = 0;
    size_t max_frame_size_ = kFrameOverhead + kMaxBlockSize * 8 * 4;
    int64_t fixed_block_ = 0; // samples per frame of a stream of fixed block size
    bool started_ = false;
    int64_t origin_ = 0;      // the first frame's first sample
    int64_t next_sample_ = 0; // after the last frame read
    CDamageReport damage_{"resumed at the next valid FLAC frame"};
};

} // namespace

std::unique_ptr<CInputTrack> open_flac_track(CSharedSource source)
{
    return std::make_unique<CFlacTrack>(std::move(source));
}
