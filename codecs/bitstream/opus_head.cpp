/*
 * Validates an OpusHead block and turns it into a record of its fields. The fixed 19 bytes are
 * read first, then the mapping family decides what must follow: nothing, a channel mapping table
 * or a demixing matrix. Each size check precedes the reads it covers, and the channel count is
 * checked before anything is derived from it. Anything unacceptable is refused through a message
 * that names the problem, so a returned record has passed the checks of its family.
 */
#include "codecs/bitstream/opus_head.h"

#include <cstring>
#include <string>

#include "codecs/bitstream/codec_error.h"

namespace {

constexpr uint8_t kMagic[] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
constexpr size_t kVersionAt = 8;
constexpr size_t kChannelsAt = 9;
constexpr size_t kPreSkipAt = 10;
constexpr size_t kInputRateAt = 12;
constexpr size_t kGainAt = 16;
constexpr size_t kFamilyAt = 18;
constexpr size_t kStreamCountAt = 19;
constexpr size_t kCoupledCountAt = 20;
constexpr size_t kMappingTableAt = 21;
constexpr size_t kFamily0Size = 19;

constexpr uint8_t kMajorVersionMask = 0xF0; // a major version of 0 is compatible
constexpr uint8_t kFamilyMonoStereo = 0;
constexpr uint8_t kFamilyVorbisOrder = 1;
constexpr uint8_t kFamilyAmbisonics = 2;
constexpr uint8_t kFamilyAmbisonicsMatrix = 3;
constexpr uint8_t kFamily0MaxChannels = 2;
constexpr uint8_t kFamily1MaxChannels = 8;
constexpr unsigned kMaxAmbisonicOrder = 14;
constexpr unsigned kNonDiegeticChannels = 2;
constexpr unsigned kMaxDecodedChannels = 255;
constexpr uint8_t kSilentChannel = 255;
constexpr size_t kMatrixCoefficientSize = 2; // demixing matrix of 16-bit coefficients

// Reads two bytes, low one first, so 38 01 is 0x0138 = 312. The caller must have checked that both
// are there.
uint16_t le16_at(const uint8_t *bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t le32_at(const uint8_t *bytes, size_t at)
{
    return static_cast<uint32_t>(le16_at(bytes, at)) | static_cast<uint32_t>(le16_at(bytes, at + 2))
                                                           << 16;
}

} // namespace

// Sits between the two unnamed namespaces because it has external linkage, unlike the helpers
// around it.
void refuse_opus_head(const std::string &message)
{
    refuse_codec_bytes("OpusHead " + message);
}

namespace {

// A 20-byte block of family 1 yields "OpusHead is truncated: 20 bytes; its stream counts need 21."
void check_size(size_t size, size_t needed, const char *part)
{
    if (size < needed) {
        refuse_opus_head("is truncated: " + std::to_string(size) + " bytes; its " + part +
                         " need " + std::to_string(needed) + ".");
    }
}

// Ambisonics carry (order + 1)^2 channels, possibly plus a stereo pair.
bool is_ambisonic_channel_count(unsigned channels)
{
    // Accepts 1, 3, 4, 6, 9, 11 and so on up to 225 and 227. The next square, 256, would not fit
    // the one-byte channel count.
    for (unsigned order = 0; order <= kMaxAmbisonicOrder; ++order) {
        const unsigned full_sphere = (order + 1) * (order + 1);
        if (channels == full_sphere || channels == full_sphere + kNonDiegeticChannels) {
            return true;
        }
    }
    return false;
}

void check_channel_count(const COpusHeadFields &head)
{
    const unsigned channels = head.channels;
    if (channels == 0) {
        refuse_opus_head("has a channel count of 0.");
    }
    const auto limited_to = [&](unsigned most) {
        if (channels > most) {
            refuse_opus_head("of mapping family " + std::to_string(head.mapping_family) +
                             " carries 1 to " + std::to_string(most) + " channels, not " +
                             std::to_string(channels) + ".");
        }
    };
    // A family other than these four passes with any channel count but 0, and is later read as
    // having a mapping table.
    if (head.mapping_family == kFamilyMonoStereo) {
        limited_to(kFamily0MaxChannels);
    } else if (head.mapping_family == kFamilyVorbisOrder) {
        limited_to(kFamily1MaxChannels);
    } else if ((head.mapping_family == kFamilyAmbisonics ||
                head.mapping_family == kFamilyAmbisonicsMatrix) &&
               !is_ambisonic_channel_count(channels)) {
        refuse_opus_head("of an ambisonic mapping family has " + std::to_string(channels) +
                         " channels, not (order + 1)^2 with or without 2 more.");
    }
}

void check_stream_counts(const COpusHeadFields &head)
{
    if (head.stream_count == 0) {
        refuse_opus_head("has a stream count of 0.");
    }
    // Coupled streams are counted among the streams, not added to them. Each decodes to two
    // channels, so 4 streams of which 2 are coupled give 4 + 2 = 6 decoded channels.
    if (head.coupled_count > head.stream_count) {
        refuse_opus_head("has more coupled streams (" + std::to_string(head.coupled_count) +
                         ") than streams (" + std::to_string(head.stream_count) + ").");
    }
    // With 255 decoded channels the highest index is 254, which keeps 255 free to mean silence in
    // the mapping table.
    if (unsigned{head.stream_count} + head.coupled_count > kMaxDecodedChannels) {
        refuse_opus_head("has more than 255 streams and coupled streams together.");
    }
}

// Every output channel takes a decoded channel or is silent.
void check_mapping_table(const COpusHeadFields &head, const uint8_t *table)
{
    const unsigned decoded = unsigned{head.stream_count} + head.coupled_count;
    for (unsigned channel = 0; channel < head.channels; ++channel) {
        // With 6 decoded channels, entries 0 to 5 and 255 pass and 6 is refused. Several outputs
        // may name the same decoded channel.
        if (table[channel] >= decoded && table[channel] != kSilentChannel) {
            refuse_opus_head("maps channel " + std::to_string(channel) + " to decoded channel " +
                             std::to_string(table[channel]) + " of " + std::to_string(decoded) +
                             ".");
        }
    }
}

} // namespace

COpusHeadFields parse_opus_head(const uint8_t *data, size_t size)
{
    if (data == nullptr || size == 0) {
        refuse_codec_bytes("Opus needs its OpusHead as codec configuration; there is none.");
    }
    // The size test guards the comparison, which would otherwise read past a block shorter than 8
    // bytes.
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        refuse_codec_bytes("Opus configuration does not begin with \"OpusHead\".");
    }
    // The last fixed field is the family byte at offset 18, so this one check covers every read up
    // to the stream counts.
    check_size(size, kFamily0Size, "fixed fields");

    COpusHeadFields head{};
    head.version = data[kVersionAt];
    // Only the upper four bits matter, so versions 0 to 15 pass and 16 is the first refused.
    if ((head.version & kMajorVersionMask) != 0) {
        refuse_opus_head("version " + std::to_string(head.version) +
                         " is not compatible with version 1.");
    }
    head.channels = data[kChannelsAt];
    head.pre_skip = le16_at(data, kPreSkipAt);
    head.input_rate = le32_at(data, kInputRateAt);
    // The gain is signed, so the bytes 00 FF mean -256, not 65280.
    head.output_gain = static_cast<int16_t>(le16_at(data, kGainAt));
    head.mapping_family = data[kFamilyAt];
    check_channel_count(head);

    if (head.mapping_family == kFamilyMonoStereo) {
        // This family stores no counts or table: mono is one uncoupled stream and stereo one
        // coupled stream. The subtraction relies on check_channel_count having limited channels to
        // 1 or 2.
        head.stream_count = 1;
        head.coupled_count = static_cast<uint8_t>(head.channels - 1);
        return head;
    }
    check_size(size, kMappingTableAt, "stream counts");
    head.stream_count = data[kStreamCountAt];
    head.coupled_count = data[kCoupledCountAt];
    check_stream_counts(head);
    if (head.mapping_family == kFamilyAmbisonicsMatrix) {
        const size_t decoded = size_t{head.stream_count} + head.coupled_count;
        // A matrix takes the place of the mapping table, with one 2-byte coefficient per pair of
        // output and decoded channels: 4 outputs from 4 decoded channels need 21 + 2 * 4 * 4 = 53
        // bytes. Its coefficients are not examined.
        check_size(size, kMappingTableAt + kMatrixCoefficientSize * head.channels * decoded,
                   "demixing matrix coefficients");
        return head;
    }
    // The table has one byte per output channel, so 6 channels need 21 + 6 = 27 bytes;
    // check_mapping_table reads them without a bound of its own.
    check_size(size, kMappingTableAt + head.channels, "channel mapping entries");
    check_mapping_table(head, data + kMappingTableAt);
    return head;
}
