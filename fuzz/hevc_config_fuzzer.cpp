// build_hevc_config over arbitrary configurations: a record is copied
// unchanged; a record built from Annex-B has the fixed fields of its first
// SPS, 4-byte lengths, the VPS, SPS, PPS (and prefix SEI) arrays in that
// order, each unit taken from the configuration, lengths that add up to its
// size, and is taken back unchanged as a record; a refused configuration is
// raised, never half built. Its colour reader (SPS VUI, prefix SEI) finds
// only what a Colour element holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "fuzz/colour_check.h"
#include "fuzz/config_builder.h"
#include "fuzz/fuzz_input.h"
#include "codecs/hevc_config.h"

namespace {

constexpr size_t kFixedSize = 23;
constexpr uint8_t kArrayTypes[] = {32, 33, 34, 39};

size_t be16_at(const std::vector<uint8_t> &bytes, size_t at)
{
    return size_t{bytes[at]} << 8 | bytes[at + 1];
}

bool occurs_in(const uint8_t *unit, size_t size, const uint8_t *config, size_t config_size)
{
    return std::search(config, config + config_size, unit, unit + size) != config + config_size;
}

void check_built_record(const std::vector<uint8_t> &record, const uint8_t *config, size_t size)
{
    FUZZ_CHECK(record.size() >= kFixedSize && record[0] == 1);
    FUZZ_CHECK(record[13] == 0xF0 && record[14] == 0 && record[15] == 0xFC);
    FUZZ_CHECK((record[16] & 0xFC) == 0xFC && (record[17] & 0xF8) == 0xF8 &&
               (record[18] & 0xF8) == 0xF8);
    FUZZ_CHECK((record[21] & 0x03) == 3);
    const unsigned arrays = record[22];
    FUZZ_CHECK(arrays == 3 || arrays == 4);
    size_t at = kFixedSize;
    size_t first_sps_at = 0;
    size_t first_sps_size = 0;
    for (unsigned array = 0; array < arrays; ++array) {
        FUZZ_CHECK(record.size() - at >= 3 && record[at] == kArrayTypes[array]);
        const size_t count = be16_at(record, at + 1);
        FUZZ_CHECK(count > 0);
        at += 3;
        for (size_t i = 0; i < count; ++i) {
            FUZZ_CHECK(record.size() - at >= 2);
            const size_t length = be16_at(record, at);
            at += 2;
            FUZZ_CHECK(record.size() - at >= length && length >= 2);
            FUZZ_CHECK(occurs_in(record.data() + at, length, config, size));
            if (array == 1 && i == 0) {
                first_sps_at = at;
                first_sps_size = length;
            }
            at += length;
        }
    }
    FUZZ_CHECK(at == record.size());

    const CHevcSpsFields sps = parse_hevc_sps(record.data() + first_sps_at, first_sps_size);
    FUZZ_CHECK(record[1] == (sps.general_profile_space << 6 | sps.general_tier_flag << 5 |
                             sps.general_profile_idc));
    FUZZ_CHECK(record[12] == sps.general_level_idc);
    FUZZ_CHECK((record[16] & 0x03) == sps.chroma_format_idc);
    FUZZ_CHECK((record[21] >> 3 & 0x07) == sps.sps_max_sub_layers_minus1 + 1);

    std::vector<uint8_t> again;
    FUZZ_CHECK(fuzz::built(build_hevc_config, record.data(), record.size(), again) &&
               again == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::check_colour_reader(read_hevc_colour, data, size);
    std::vector<uint8_t> out;
    if (!fuzz::built(build_hevc_config, data, size, out)) {
        return 0;
    }
    if (!hevc_config_is_annex_b(data, size)) {
        FUZZ_CHECK(out.size() == size && std::memcmp(out.data(), data, size) == 0);
        return 0;
    }
    check_built_record(out, data, size);
    return 0;
}
