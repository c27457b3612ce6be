// FLAC files: the "fLaC" marker, metadata blocks (STREAMINFO first), then
// frames. A frame starts with a sync code and a header whose CRC-8 must
// hold; it ends where the next such header starts and the frame's CRC-16
// holds, or at the end of the file.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kMarkerSize = 4;
constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kStreamInfoSize = 34;
constexpr uint8_t kLastBlockFlag = 0x80;
constexpr uint8_t kBlockTypeMask = 0x7F;
constexpr uint8_t kStreamInfoType = 0;
// Four fixed bytes, at least one byte of number and the CRC-8. Checking this first allows reading
// bytes 0 to 4 without further tests.
constexpr size_t kMinFrameHeaderSize = 6;
constexpr size_t kFrameCrcSize = 2;
constexpr uint32_t kMaxChannelAssignment = 10;
constexpr uint32_t kReservedSampleSize = 3;
constexpr int kMaxUtf8Bytes = 7;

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
    size_t size = 0;      // header bytes, CRC-8 included
    uint32_t samples = 0; // block size
};

// Reads a frame header at offset; false when none starts there.
bool parse_frame_header(CByteView bytes, size_t offset, CFrameHeader &header)
{
    if (!bytes.has(offset, kMinFrameHeaderSize)) {
        return false;
    }
    const CByteView h = bytes.tail(offset);
    // The lowest bit of the second byte tells fixed from variable block sizes and is ignored, so
    // both FF F8 and FF F9 pass.
    if (h.u8(0) != 0xFF || (h.u8(1) & 0xFE) != 0xF8) {
        return false;
    }
    const uint32_t size_code = h.u8(2) >> 4;
    const uint32_t rate_code = h.u8(2) & 0x0F;
    const uint32_t channels = h.u8(3) >> 4;
    const uint32_t sample_size = (h.u8(3) >> 1) & 0x07;
    // These are reserved or invalid values. Refusing them weeds out chance sync codes before the
    // CRC is computed.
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
        // Counts the one bits after the first, which is the number of bytes that follow: 0xE2
        // gives 2, so the number takes 3 bytes.
        while ((lead & mask) != 0 && extra < kMaxUtf8Bytes - 1) {
            ++extra;
            mask = static_cast<uint8_t>(mask >> 1);
        }
        // Only a lead of 0xFF gets here with the bit still set; 0xFE is the longest form, with 6
        // more bytes.
        if ((lead & mask) != 0) {
            return false;
        }
    } else if (lead >= 0x80) {
        // 0x80 to 0xBF are continuation bytes and cannot begin a number.
        return false;
    }
    for (int i = 1; i <= extra; ++i) {
        if (!h.has(position + static_cast<size_t>(i), 1) ||
            (h.u8(position + static_cast<size_t>(i)) & 0xC0) != 0x80) {
            return false;
        }
    }
    position += 1 + static_cast<size_t>(extra);
    uint32_t samples = 0;
    if (size_code == 1) {
        samples = 192;
    } else if (size_code <= 5) {
        // Codes 2 to 5 give 576, 1152, 2304 and 4608 samples.
        samples = 576u << (size_code - 2);
    } else if (size_code == 6) {
        if (!h.has(position, 1)) {
            return false;
        }
        // Stored less one, so a byte of 255 means 256 samples.
        samples = h.u8(position) + 1u;
        position += 1;
    } else if (size_code == 7) {
        if (!h.has(position, 2)) {
            return false;
        }
        samples = h.be16(position) + 1u;
        position += 2;
    } else {
        // Codes 8 to 15 double from 256 up to 32768; code 12 gives 4096.
        samples = 256u << (size_code - 8);
    }
    // The rate is not decoded, since STREAMINFO supplies it, but its extra bytes must be stepped
    // over to reach the CRC-8.
    if (rate_code == 12) {
        position += 1;
    } else if (rate_code == 13 || rate_code == 14) {
        position += 2;
    }
    if (!h.has(position, 1) || crc8(h.data(), position) != h.u8(position)) {
        return false;
    }
    // The header is filled in only on success, so a failed parse leaves the caller's values alone.
    header.size = position + 1;
    header.samples = samples;
    return true;
}

// Cuts a FLAC file into one packet per frame. The constructor reads the metadata and leaves
// position_ at the first frame; next_packet() then moves it on from frame to frame.
class CFlacTrack : public CInputTrack {
  public:
    explicit CFlacTrack(CSharedFile file) : file_(std::move(file)), bytes_(file_->view())
    {
        read_metadata();
        codec_.media_type = HOST_MEDIA_AUDIO;
        codec_.codec_id = HOST_CODEC_FLAC;
    }

    bool next_packet(CInputPacket &packet) override
    {
        CFrameHeader header;
        // After a good frame position_ already stands on the next header or at the end, so this
        // loop mostly has work only on stray bytes before the first frame.
        while (position_ < bytes_.size() && !parse_frame_header(bytes_, position_, header)) {
            ++position_; // not a frame: look for the next one
            ++skipped_;
        }
        if (position_ >= bytes_.size()) {
            warn_skipped();
            return false;
        }
        const size_t end = frame_end(position_, header);
        if (end == kNoEnd) {
            report_warning("ignored a truncated or damaged FLAC frame at the end of the file");
            // frame_end() has already searched the rest of the file, so nothing is left to try and
            // the next call reports the end.
            position_ = bytes_.size();
            warn_skipped();
            return false;
        }
        // Points into the input without a copy; file_ keeps those bytes for the track.
        packet.data = bytes_.data() + position_;
        packet.size = static_cast<int32_t>(end - position_);
        packet.key = true;
        // Times come from the running sample count, so rounding does not add up. At 44100 Hz a
        // frame of 4096 samples lasts about 92.88 ms, and durations vary to match.
        packet.pts_ms = samples_to_ms(samples_, codec_.sample_rate);
        samples_ += header.samples;
        packet.duration_ms = samples_to_ms(samples_, codec_.sample_rate) - packet.pts_ms;
        position_ = end;
        return true;
    }
    uint64_t bytes_read() const override { return position_; }
    uint64_t bytes_total() const override { return bytes_.size(); }

  private:
    static constexpr size_t kNoEnd = SIZE_MAX;

    void warn_skipped()
    {
        if (skipped_ > 0) {
            report_warning("skipped " + std::to_string(skipped_) +
                           " bytes that are not FLAC frames");
            // Cleared so that a further call at the end does not repeat the warning.
            skipped_ = 0;
        }
    }
    // The end of the frame at start: the first later frame header at which
    // the CRC-16 of the bytes before it holds, else the end of the file if
    // the CRC holds there; kNoEnd when neither.
    size_t frame_end(size_t start, const CFrameHeader &header) const
    {
        uint16_t crc = 0;
        // The frame's CRC-16 covers its header too. These bytes are known to exist, as
        // parse_frame_header() has read them.
        for (size_t i = start; i < start + header.size; ++i) {
            crc = crc16_update(crc, bytes_.data()[i]);
        }
        // At each offset crc covers exactly the bytes from start up to it. A sync code inside the
        // audio data is taken for a new frame only if the CRC also happens to be 0 there. The
        // cheap tests stand before the header parse because this runs for each byte.
        for (size_t offset = start + header.size; offset < bytes_.size(); ++offset) {
            CFrameHeader next;
            // The CRC of a frame followed by its stored CRC is 0.
            if (crc == 0 && offset - start > header.size + kFrameCrcSize &&
                bytes_.data()[offset] == 0xFF && parse_frame_header(bytes_, offset, next)) {
                return offset;
            }
            crc = crc16_update(crc, bytes_.data()[offset]);
        }
        // The last frame has no header after it, so only the CRC can confirm that it is complete.
        return crc == 0 ? bytes_.size() : kNoEnd;
    }
    // The metadata blocks; keeps STREAMINFO as the configuration.
    void read_metadata()
    {
        size_t offset = 0;
        // Steps over an ID3v2 tag, whose size is four bytes of 7 bits: 0, 0, 2, 1 is 257, which
        // puts the marker at byte 267.
        if (bytes_.matches(0, "ID3", 3) && bytes_.has(0, 10)) {
            offset = 10;
            for (size_t i = 6; i < 10; ++i) {
                offset += static_cast<size_t>(bytes_.u8(i) & 0x7Fu) << (7 * (9 - i));
            }
        }
        if (!bytes_.matches(offset, "fLaC", kMarkerSize)) {
            throw CInputError("not a FLAC file (no \"fLaC\" marker)");
        }
        offset += kMarkerSize;
        bool last = false;
        bool first = true;
        while (!last) {
            if (!bytes_.has(offset, kBlockHeaderSize)) {
                throw CInputError("FLAC metadata is truncated");
            }
            const uint8_t type = bytes_.u8(offset) & kBlockTypeMask;
            last = (bytes_.u8(offset) & kLastBlockFlag) != 0;
            const size_t length = bytes_.be24(offset + 1);
            // The length comes from the file, so it is checked before the block is read or stepped
            // over. As offset grows by at least 4 each round, the loop ends even without a
            // last-block flag.
            if (!bytes_.has(offset + kBlockHeaderSize, length)) {
                throw CInputError("FLAC metadata is truncated");
            }
            // The fixed length matters too: read_stream_info() reads at set offsets. Later blocks
            // are skipped whatever they hold.
            if (first) {
                if (type != kStreamInfoType || length != kStreamInfoSize) {
                    throw CInputError("FLAC file does not begin with a STREAMINFO block");
                }
                read_stream_info(bytes_.sub(offset + kBlockHeaderSize, length));
            }
            first = false;
            offset += kBlockHeaderSize + length;
        }
        // The frames start right after the block that carries the last-block flag.
        position_ = offset;
    }
    void read_stream_info(CByteView info)
    {
        // For 44100 Hz, 2 channels and 16 bits this is 0x0AC442F0: the top 20 bits are 44100, then
        // 1 and 15, as channels and bits are stored less one. The low 4 bits belong to the sample
        // count.
        const uint32_t packed = info.be32(10); // rate 20 bits, channels 3, bits 5, ...
        const int32_t rate = static_cast<int32_t>(packed >> 12);
        const int32_t channels = static_cast<int32_t>((packed >> 9) & 0x07) + 1;
        const int32_t bits = static_cast<int32_t>((packed >> 4) & 0x1F) + 1;
        // The rate is needed to turn samples into times, so a file without one is refused here.
        if (rate == 0) {
            throw CInputError("FLAC STREAMINFO has no sample rate");
        }
        codec_.sample_rate = rate;
        codec_.channels = channels;
        codec_.coded_bit_depth = bits;
        // Depths above 16, such as 24, are declared as 32-bit samples.
        codec_.sample_format = bits <= 16 ? HOST_SAMPLE_FORMAT_S16 : HOST_SAMPLE_FORMAT_S32;
        // "fLaC", a block header marking the last block, STREAMINFO.
        std::vector<uint8_t> config = {
            'f', 'L', 'a', 'C', kLastBlockFlag, 0, 0, static_cast<uint8_t>(kStreamInfoSize)};
        // The block header is built anew because other blocks may follow STREAMINFO in the file,
        // while here it is the last. The result is 8 + 34 = 42 bytes.
        config.insert(config.end(), info.data(), info.data() + info.size());
        set_config(std::move(config));
        description_ = "FLAC " + std::to_string(rate) + " Hz " + std::to_string(channels) + " ch";
    }

    CSharedFile file_;
    CByteView bytes_;
    size_t position_ = 0;
    // Samples in the frames handed out so far, which is the start of the next one.
    int64_t samples_ = 0;
    uint64_t skipped_ = 0;
};

} // namespace

// Reads the metadata at once, so a file that is not FLAC throws CInputError here and not at the
// first packet.
std::unique_ptr<CInputTrack> open_flac_track(CSharedFile file)
{
    return std::make_unique<CFlacTrack>(std::move(file));
}
