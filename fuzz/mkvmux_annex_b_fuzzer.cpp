// mkvmux's H.264 and HEVC parsers over arbitrary Annex-B streams: the first
// byte picks the codec, the rest is the stream. Every NAL unit lies inside
// the stream and has its syntax judged (which never throws); parameter
// sets are kept, every slice header is read, the first slice of each
// picture counted, and the pictures are put in presentation order. A
// parser either reads its unit or throws CInputError, nothing else, and
// every picture gets a place.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/parsers/annex_b_scanner.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"
#include "tools/mkvmux/inputs/parsers/h264_picture_order.h"
#include "tools/mkvmux/inputs/parsers/h264_slice_header.h"
#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"
#include "tools/mkvmux/inputs/parsers/hevc_picture_order.h"
#include "tools/mkvmux/inputs/parsers/nal_unit_faults.h"
#include "tools/mkvmux/inputs/presentation_order.h"

namespace {

constexpr uint32_t kReorder = 4;

// Takes every place known; returns how many.
int64_t take_places(CPresentationOrder &order)
{
    int64_t place = 0;
    int64_t taken = 0;
    while (order.take(place)) {
        FUZZ_CHECK(place >= 0);
        ++taken;
    }
    return taken;
}

int64_t read_h264(CByteView stream, CPresentationOrder &order)
{
    CMappedFile source("input", stream);
    CNalScanner scanner(source, ENalSyntax::h264);
    CH264ParameterSets sets;
    CH264PictureOrder counts;
    CNalUnit unit;
    int64_t pictures = 0;
    while (scanner.next(unit)) {
        FUZZ_CHECK(unit.begin < unit.end && unit.end <= stream.size());
        const CByteView nal = stream.sub(unit.begin, unit.end - unit.begin);
        h264_unit_breaks_syntax(nal);
        const bool slice_unit = unit.type == kNalSliceNonIdr || unit.type == kNalSliceIdr;
        const bool picture = slice_unit && starts_picture(nal);
        try {
            if (unit.type == kNalSps || unit.type == kNalPps) {
                sets.add(unit.type, nal);
            } else if (picture) {
                ++pictures;
                const CH264SliceHeader slice = parse_slice_header(nal, sets);
                FUZZ_CHECK(same_picture(slice, slice));
                order.push(counts.next(slice), slice.idr || slice.has_mmco5);
                continue;
            } else if (slice_unit) {
                parse_slice_header(nal, sets);
            }
        } catch (const CInputError &) {
            if (picture) {
                order.push_after_the_rest(false);
            }
        }
    }
    return pictures;
}

int64_t read_hevc(CByteView stream, CPresentationOrder &order)
{
    CMappedFile source("input", stream);
    CNalScanner scanner(source, ENalSyntax::hevc);
    CHevcParameterSets sets;
    CHevcPictureOrder counts;
    CNalUnit unit;
    int64_t pictures = 0;
    while (scanner.next(unit)) {
        FUZZ_CHECK(unit.begin < unit.end && unit.end <= stream.size());
        const CByteView nal = stream.sub(unit.begin, unit.end - unit.begin);
        hevc_unit_breaks_syntax(nal);
        const bool picture = is_hevc_vcl(unit.type) && starts_hevc_picture(nal);
        try {
            if (unit.type == kHevcVps) {
                parse_hevc_vps_timing(nal);
            } else if (unit.type == kHevcSps || unit.type == kHevcPps) {
                sets.add(unit.type, nal);
            } else if (picture) {
                ++pictures;
                const CHevcSliceHeader slice = parse_hevc_slice_header(nal, sets);
                FUZZ_CHECK(same_hevc_picture(slice, slice));
                const bool irap = is_hevc_irap(slice.nal.type);
                order.push(counts.next(slice, irap), irap);
                continue;
            } else if (is_hevc_vcl(unit.type)) {
                const CHevcSliceHeader segment = parse_hevc_slice_header(nal, sets);
                FUZZ_CHECK(segment.address < segment.sps->picture_ctbs);
            }
        } catch (const CInputError &) {
            if (picture) {
                order.push_after_the_rest(false);
            }
        }
    }
    return pictures;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const fuzz::CHeapBytes bytes(data + 1, size - 1);
    const CByteView stream(bytes.data(), bytes.size());
    CPresentationOrder order(kReorder);
    const int64_t pictures =
        (data[0] & 1) == 0 ? read_h264(stream, order) : read_hevc(stream, order);
    int64_t placed = take_places(order);
    order.finish();
    placed += take_places(order);
    FUZZ_CHECK(placed == pictures);
    FUZZ_CHECK(order.pending() == 0);
    return 0;
}
