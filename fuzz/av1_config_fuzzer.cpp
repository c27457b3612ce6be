// build_av1_config over arbitrary configurations: a configuration record is
// copied unchanged; a record built from OBUs is the marker, the fields of
// its sequence header and that header with its size field, and is taken
// back unchanged as a record; a refused configuration is raised, never half
// built. Its colour reader finds only what a Colour element holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "fuzz/colour_check.h"
#include "fuzz/config_builder.h"
#include "fuzz/fuzz_input.h"
#include "codecs/av1_config.h"
#include "codecs/bitstream/av1_obu.h"

namespace {

constexpr uint8_t kRecordMarker = 0x81;
constexpr size_t kRecordHeaderSize = 4;

void check_built_record(const std::vector<uint8_t> &record)
{
    FUZZ_CHECK(record.size() > kRecordHeaderSize && record[0] == kRecordMarker && record[3] == 0);
    const CAv1Obu obu = read_av1_obu(record.data(), record.size(), kRecordHeaderSize, "record");
    FUZZ_CHECK(obu.type == kAv1ObuSequenceHeader && obu.has_size_field);
    FUZZ_CHECK(kRecordHeaderSize + obu.total_size == record.size());

    const CAv1SequenceHeader header = parse_av1_sequence_header(
        record.data() + kRecordHeaderSize + obu.payload_at, obu.payload_size);
    FUZZ_CHECK(record[1] == (header.seq_profile << 5 | header.seq_level_idx_0));
    FUZZ_CHECK(header.seq_profile <= 2 && header.operating_point_count >= 1);
    FUZZ_CHECK(!header.twelve_bit || (header.high_bitdepth && header.seq_profile == 2));
    FUZZ_CHECK(!header.mono_chrome || (header.subsampling_x && header.subsampling_y));

    std::vector<uint8_t> again;
    FUZZ_CHECK(fuzz::built(build_av1_config, record.data(), record.size(), again) &&
               again == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::check_colour_reader(read_av1_colour, data, size);
    std::vector<uint8_t> out;
    if (!fuzz::built(build_av1_config, data, size, out)) {
        return 0;
    }
    FUZZ_CHECK(size > 0);
    if ((data[0] & 0x80) != 0) {
        FUZZ_CHECK(out.size() == size && std::memcmp(out.data(), data, size) == 0);
        return 0;
    }
    check_built_record(out);
    return 0;
}
