// H.264 Annex-B elementary streams: access units are cut at access unit
// delimiters, at parameter sets and SEI after a picture, and at the first
// slice of a new picture; the two fields of a frame coded as separate
// pictures become one packet. Each picture's order count comes from its
// first slice header, and the pictures are timed in presentation order at
// the frame rate of the SPS's VUI timing (or --fps).
#include <algorithm>
#include <string>

#include "codecs/bitstream/hdr_sei.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/coded_video_track.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"
#include "tools/mkvmux/inputs/parsers/h264_picture_order.h"
#include "tools/mkvmux/inputs/parsers/h264_slice_header.h"

namespace {

const uint8_t kStartCode[] = {0, 0, 0, 1};
// A VUI tick is a field: a frame lasts two.
constexpr uint64_t kTicksPerFrame = 2;

bool is_slice(uint8_t type)
{
    return type >= kNalSliceNonIdr && type <= kNalSliceIdr;
}

// NAL types that, after a picture's slices, begin the next access unit.
bool begins_access_unit(uint8_t type)
{
    return type == kNalAccessUnitDelimiter || type == kNalSps || type == kNalPps ||
           type == kNalSei || (type >= kNalPrefixFirst && type <= kNalPrefixLast);
}

// One access unit and what its first slice header says.
struct CAccessUnit {
    CCodedPicture picture;
    bool header_read = false;
    bool field = false;
    bool bottom_field = false;
    bool reference = false;
    uint32_t frame_num = 0;
};

// The second field of a frame whose first field is `first`.
bool completes_frame(const CAccessUnit &first, const CAccessUnit &second)
{
    return first.header_read && second.header_read && first.field && second.field &&
           first.bottom_field != second.bottom_field && first.frame_num == second.frame_num &&
           first.reference == second.reference && !second.picture.begins_count;
}

class CH264Track : public CCodedVideoTrack {
  public:
    CH264Track(CSharedSource source, const CFrameRateOption &rate)
        : CCodedVideoTrack(std::move(source), "IDR picture"), scanner_(*source_),
          damage_("slice headers that could not be read; their pictures are presented in "
                  "decode order")
    {
        const CSpsInfo sps = read_parameter_sets();
        has_pending_ = scanner_.next(pending_);
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_H264;
        const CStatedFrameRate stated =
            rate_from_ticks(sps.timing.time_scale, kTicksPerFrame * sps.timing.num_units_in_tick);
        uint32_t reorder = kUnknownReorder;
        if (sps.has_reorder_limit) {
            reorder = sps.max_num_reorder_frames;
        } else if (sps.poc_type == 2) {
            reorder = 0; // output order is decode order
        }
        start_timing(stated, rate, reorder);
    }

  protected:
    bool next_picture(CCodedPicture &picture) override
    {
        CAccessUnit unit;
        if (!take_unit(unit)) {
            damage_.finish();
            return false;
        }
        if (unit.field && has_next_ && completes_frame(unit, next_)) {
            unit.picture.end = next_.picture.end;
            unit.picture.order_count =
                std::min(unit.picture.order_count, next_.picture.order_count);
            has_next_ = false;
        }
        picture = unit.picture;
        return true;
    }

  private:
    CByteView nal(const CNalUnit &unit) const { return scanner_.bytes_of(unit); }
    // The next access unit, and the one after it when it is a field.
    bool take_unit(CAccessUnit &unit)
    {
        if (has_next_) {
            unit = next_;
            has_next_ = false;
        } else if (!cut(unit)) {
            return false;
        }
        if (unit.field) {
            has_next_ = cut(next_);
        }
        return true;
    }
    bool cut(CAccessUnit &unit)
    {
        while (has_pending_) {
            unit = CAccessUnit();
            unit.picture.begin = pending_.start_code;
            bool has_slice = false;
            do {
                if (has_slice && (begins_access_unit(pending_.type) ||
                                  (is_slice(pending_.type) && starts_picture(nal(pending_))))) {
                    break;
                }
                if (is_slice(pending_.type) && !has_slice) {
                    read_first_slice(unit);
                }
                if (pending_.type == kNalSps || pending_.type == kNalPps) {
                    add_parameter_set();
                }
                has_slice = has_slice || is_slice(pending_.type);
                unit.picture.key = unit.picture.key || pending_.type == kNalSliceIdr;
                unit.picture.end = pending_.end;
                has_pending_ = scanner_.next(pending_);
            } while (has_pending_);
            if (has_slice) {
                return true;
            } // else parameter sets or SEI without a picture after them
        }
        return false;
    }
    void add_parameter_set()
    {
        try {
            sets_.add(pending_.type, nal(pending_));
            ++sets_added_;
        } catch (const CInputError &) {
            damage_.note(pending_.begin, kUnknownLoss);
        }
    }
    void read_first_slice(CAccessUnit &unit)
    {
        try {
            const CH264SliceHeader header = parse_slice_header(nal(pending_), sets_);
            unit.picture.order_count = counts_.next(header);
            unit.picture.begins_count = header.idr || header.has_mmco5;
            unit.header_read = true;
            unit.field = header.field_pic;
            unit.bottom_field = header.bottom_field;
            unit.reference = header.nal_ref_idc != 0;
            unit.frame_num = header.frame_num;
        } catch (const CInputError &) {
            unit.picture.count_known = false;
            unit.picture.begins_count = pending_.type == kNalSliceIdr;
            // Slices before the stream's first parameter sets are those of
            // a stream cut short at its start, not damage.
            if (sets_added_ > 0) {
                damage_.note(pending_.begin, kUnknownLoss);
            }
        }
    }
    // The configuration: the first SPS and the first PPS of the stream,
    // each behind a 4-byte start code; the picture size from the SPS. The
    // HDR metadata of the SEI before the first picture after them is the
    // track's colour.
    CSpsInfo read_parameter_sets()
    {
        CNalScanner scanner(*source_);
        CNalUnit unit;
        CNalUnit sps;
        CNalUnit pps;
        bool has_sps = false;
        bool has_pps = false;
        CVideoColour hdr;
        while (scanner.next(unit)) {
            if (is_slice(unit.type)) {
                if (has_sps && has_pps) {
                    break;
                }
                hdr = CVideoColour{}; // of a picture before the stream's parameter sets
            }
            if (unit.type == kNalSei) {
                const CByteView bytes = nal(unit);
                read_hdr_sei(bytes.data(), bytes.size(), kH264NalHeaderSize, hdr);
            }
            if (unit.type == kNalSps && !has_sps) {
                sps = unit;
                has_sps = true;
            } else if (unit.type == kNalPps && !has_pps) {
                pps = unit;
                has_pps = true;
            }
        }
        if (!has_sps || !has_pps) {
            throw CInputError("no H.264 sequence and picture parameter sets found");
        }
        colour_ = hdr;
        const CSpsInfo info = parse_sps(nal(sps));
        codec_.width = info.width;
        codec_.height = info.height;
        if (!info.frame_mbs_only) {
            codec_.coding_flags |= HOST_CODING_FLAG_INTERLACED_DCT;
        }
        aspect_num_ = info.sar_num;
        aspect_den_ = info.sar_den;
        std::vector<uint8_t> config;
        for (const CNalUnit *set : {&sps, &pps}) {
            config.insert(config.end(), kStartCode, kStartCode + sizeof kStartCode);
            const CByteView bytes = nal(*set);
            config.insert(config.end(), bytes.data(), bytes.data() + bytes.size());
        }
        set_config(std::move(config));
        description_ = "H.264 " + std::to_string(info.width) + "x" + std::to_string(info.height);
        return info;
    }

    CNalScanner scanner_;
    CNalUnit pending_;
    bool has_pending_ = false;
    CH264ParameterSets sets_;
    int64_t sets_added_ = 0;
    CH264PictureOrder counts_;
    CAccessUnit next_;
    bool has_next_ = false;
    CDamageReport damage_;
};

} // namespace

std::unique_ptr<CInputTrack> open_h264_track(CSharedSource source, const CFrameRateOption &rate)
{
    try {
        return std::make_unique<CH264Track>(std::move(source), rate);
    } catch (const CWindowLimitError &) {
        throw CInputError("no H.264 sequence and picture parameter sets found in the first " +
                          std::to_string(kMaxWindowBytes >> 20) + " MiB of the stream");
    }
}
