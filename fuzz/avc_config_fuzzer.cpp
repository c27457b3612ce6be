// build_avc_config over arbitrary H.264 configurations, with the stand-in
// host's Annex-B conversion: a record it builds is well formed (version 1,
// one SPS, one PPS, lengths that add up to its size); a configuration that
// is no Annex-B is kept as it is; a refused one is raised, never half built.
// Its colour reader (SPS VUI, SEI) finds only what a Colour element holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "errors/base_exception.h"
#include "fuzz/colour_check.h"
#include "fuzz/fuzz_input.h"
#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr int32_t kSmallestConverted = 7;
constexpr size_t kRecordFixedSize = 11;
constexpr size_t kSpsLengthAt = 6;
constexpr uint8_t kStartCode3[] = {0, 0, 1};
constexpr uint8_t kStartCode4[] = {0, 0, 0, 1};

uint32_t be16_at(const CodecPrivateBytes &bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) << 8 | bytes[at + 1];
}

bool starts_annex_b(const uint8_t *data, size_t size)
{
    return (size >= sizeof kStartCode4 &&
            std::memcmp(data, kStartCode4, sizeof kStartCode4) == 0) ||
           (size >= sizeof kStartCode3 && std::memcmp(data, kStartCode3, sizeof kStartCode3) == 0);
}

void check_record(const CodecPrivateBytes &record)
{
    FUZZ_CHECK(record.size() >= kRecordFixedSize);
    FUZZ_CHECK(record[0] == 1 && record[4] == 0xFF && record[5] == 0xE1);
    const size_t sps = be16_at(record, kSpsLengthAt);
    FUZZ_CHECK(record.size() >= kRecordFixedSize + sps);
    const size_t pps_count_at = kSpsLengthAt + 2 + sps;
    FUZZ_CHECK(record[pps_count_at] == 1);
    const size_t pps = be16_at(record, pps_count_at + 1);
    FUZZ_CHECK(record.size() == kRecordFixedSize + sps + pps);
    FUZZ_CHECK(pps > 0 && sps >= 4);
    // Profile, compatibility and level repeat the SPS's bytes 1 to 3.
    FUZZ_CHECK(std::memcmp(record.data() + 1, record.data() + kSpsLengthAt + 3, 3) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::check_colour_reader(read_avc_colour, data, size);
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    const fuzz::CHeapBytes config(data, size);
    HostCodecContext codec{};
    codec.media_type = HOST_MEDIA_VIDEO;
    codec.codec_id = HOST_CODEC_H264;
    codec.codec_config = size > 0 ? config.data() : nullptr;
    codec.codec_config_size = static_cast<int32_t>(size);

    CodecPrivateBytes out;
    try {
        build_avc_config(codec, out);
    } catch (CBaseException &) {
        FUZZ_CHECK(static_cast<int32_t>(size) >= kSmallestConverted && starts_annex_b(data, size));
        return 0;
    } catch (const CCodecError &) {
        FUZZ_CHECK(static_cast<int32_t>(size) >= kSmallestConverted && starts_annex_b(data, size));
        return 0;
    }
    if (static_cast<int32_t>(size) < kSmallestConverted) {
        FUZZ_CHECK(out.empty());
        return 0;
    }
    if (!starts_annex_b(data, size)) {
        FUZZ_CHECK(out.size() == size && std::memcmp(out.data(), data, size) == 0);
        return 0;
    }
    check_record(out);
    return 0;
}
