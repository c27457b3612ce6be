// H.264 Annex-B elementary streams: access units are cut at access unit
// delimiters, at parameter sets and SEI after a picture, and at the first
// slice of a new picture (or a slice of another picture, whose first slice
// is lost); the two fields of a frame coded as separate pictures become one
// packet. Each picture's order count comes from its first slice header,
// and the pictures are timed in presentation order at the frame rate of
// the SPS's VUI timing (or --fps). What the stream shows of damage without
// decoding is noted as it is read: NAL units that break the syntax, slice
// headers that cannot be read against the parameter sets, pictures without
// their first slice or with fewer slices than the stream's layout, gaps in
// frame_num, and a last access unit cut short.
#include <algorithm>
#include <string>

#include "codecs/bitstream/hdr_sei.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/coded_video_track.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"
#include "tools/mkvmux/inputs/parsers/h264_picture_order.h"
#include "tools/mkvmux/inputs/parsers/h264_slice_header.h"
#include "tools/mkvmux/inputs/parsers/nal_unit_faults.h"
#include "tools/mkvmux/inputs/slice_layout.h"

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
    CH264SliceHeader first; // when header_read
};

// The second field of a frame whose first field is `first`.
bool completes_frame(const CAccessUnit &first, const CAccessUnit &second)
{
    const CH264SliceHeader &a = first.first;
    const CH264SliceHeader &b = second.first;
    return first.header_read && second.header_read && a.field_pic && b.field_pic &&
           a.bottom_field != b.bottom_field && a.frame_num == b.frame_num &&
           (a.nal_ref_idc != 0) == (b.nal_ref_idc != 0) && !second.picture.begins_count;
}

class CH264Track : public CCodedVideoTrack {
  public:
    CH264Track(CSharedSource source, const CFrameRateOption &rate)
        : CCodedVideoTrack(std::move(source), "IDR picture", "H.264"), scanner_(*source_)
    {
        const CSpsInfo sps = read_parameter_sets();
        advance();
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
            return false;
        }
        if (unit.first.field_pic && has_next_ && completes_frame(unit, next_)) {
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
        if (unit.header_read && unit.first.field_pic) {
            has_next_ = cut(next_);
        }
        return true;
    }
    // The next NAL unit, looked at once: its syntax, a slice's header.
    void advance()
    {
        has_pending_ = scanner_.next(pending_);
        if (!has_pending_) {
            return;
        }
        const CByteView bytes = nal(pending_);
        pending_broken_ = h264_unit_breaks_syntax(bytes);
        if (pending_broken_) {
            note_damage(EPictureFault::unit_syntax, pending_.begin);
        }
        pending_read_ = false;
        if (is_slice(pending_.type)) {
            try {
                pending_header_ = parse_slice_header(bytes, sets_);
                pending_read_ = true;
            } catch (const CInputError &) {
                // Told where the slice is taken.
            }
        }
    }
    // The pending slice begins the picture after the unit's: a first slice,
    // or a slice of another picture (whose first slice is lost).
    bool begins_picture(const CAccessUnit &unit) const
    {
        if (!pending_read_ || !unit.header_read) {
            return starts_picture(nal(pending_));
        }
        return pending_header_.redundant_pic_cnt == 0 &&
               (pending_header_.first_mb == 0 || !same_picture(unit.first, pending_header_));
    }
    bool cut(CAccessUnit &unit)
    {
        while (has_pending_) {
            unit = CAccessUnit();
            unit.picture.begin = pending_.start_code;
            layout_.begin_picture();
            bool has_slice = false;
            bool opens_unit = false; // holds a NAL unit that begins an access unit
            do {
                const bool slice = is_slice(pending_.type);
                if (has_slice &&
                    (begins_access_unit(pending_.type) || (slice && begins_picture(unit)))) {
                    break;
                }
                if (slice) {
                    take_slice(unit, has_slice);
                }
                if (pending_.type == kNalSps || pending_.type == kNalPps) {
                    add_parameter_set();
                }
                opens_unit = opens_unit || begins_access_unit(pending_.type);
                has_slice = has_slice || slice;
                unit.picture.key = unit.picture.key || pending_.type == kNalSliceIdr;
                unit.picture.end = pending_.end;
                last_broken_ = pending_broken_;
                last_begin_ = pending_.begin;
                advance();
            } while (has_pending_);
            if (has_slice) {
                end_picture(unit);
                previous_begin_ = unit.picture.begin;
                return true;
            }
            // Parameter sets or SEI with no picture after them: the end of a
            // stream cut short before its picture.
            if (opens_unit) {
                note_end("its last access unit has no picture", unit.picture.begin);
            }
        }
        return false;
    }
    void take_slice(CAccessUnit &unit, bool has_slice)
    {
        if (!has_slice) {
            read_first_slice(unit);
        } else if (!pending_read_) {
            note_damage(EPictureFault::unreadable_slice, pending_.begin);
        }
        last_slice_unread_ = !pending_read_;
        if (pending_read_ && pending_header_.redundant_pic_cnt == 0) {
            layout_.add(pending_header_.first_mb);
        }
    }
    // The end of a picture: whether it has the slices the stream's pictures
    // have; of the stream's last, also whether its last unit is whole.
    void end_picture(const CAccessUnit &unit)
    {
        const bool lacks_slices = layout_.picture_lacks_slices();
        if (has_pending_) {
            if (lacks_slices) {
                note_damage(EPictureFault::lacks_slices, unit.picture.begin);
            }
            return;
        }
        if (lacks_slices) {
            note_end("its last picture lacks slices", unit.picture.begin);
        } else if (last_slice_unread_ && sets_added_ > 0) {
            note_end("the header of its last slice cannot be read", last_begin_);
        } else if (last_broken_) {
            note_end("its last NAL unit is cut short", last_begin_);
        }
    }
    void add_parameter_set()
    {
        try {
            sets_.add(pending_.type, nal(pending_));
            ++sets_added_;
        } catch (const CInputError &) {
            note_damage(EPictureFault::unit_syntax, pending_.begin);
        }
    }
    void read_first_slice(CAccessUnit &unit)
    {
        if (!pending_read_) {
            unit.picture.count_known = false;
            unit.picture.begins_count = pending_.type == kNalSliceIdr;
            frame_num_known_ = false;
            // Slices before the stream's first parameter sets are those of
            // a stream cut short at its start, not damage.
            if (sets_added_ > 0) {
                note_damage(EPictureFault::unreadable_header, pending_.begin);
            }
            return;
        }
        const CH264SliceHeader &header = pending_header_;
        unit.first = header;
        unit.header_read = true;
        unit.picture.order_count = counts_.next(header);
        unit.picture.begins_count = header.idr || header.has_mmco5;
        if (header.first_mb != 0) {
            note_damage(EPictureFault::lost_first_slice, pending_.begin);
        }
        check_frame_num(header);
    }
    // Without gaps allowed, a picture's frame_num is the previous reference
    // picture's or the next one: any other says reference pictures are lost.
    void check_frame_num(const CH264SliceHeader &header)
    {
        const CSpsInfo &sps = *header.sps;
        const uint32_t max_frame_num = uint32_t{1} << sps.log2_max_frame_num;
        if (!header.idr && frame_num_known_ && !sps.gaps_in_frame_num_allowed &&
            header.frame_num != previous_reference_ &&
            header.frame_num != (previous_reference_ + 1) % max_frame_num) {
            const uint32_t gap =
                (header.frame_num + max_frame_num - previous_reference_ - 1) % max_frame_num;
            // The damage that took them began in the picture before.
            note_lost_references(previous_begin_, gap);
            // A decoder fills the gap with frames of the numbers before.
            previous_reference_ = (header.frame_num + max_frame_num - 1) % max_frame_num;
        }
        if (header.nal_ref_idc != 0) {
            previous_reference_ = header.has_mmco5 ? 0 : header.frame_num;
            frame_num_known_ = true;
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
    bool pending_broken_ = false; // breaks the syntax
    bool pending_read_ = false;   // a slice whose header was read
    CH264SliceHeader pending_header_;
    CH264ParameterSets sets_;
    int64_t sets_added_ = 0;
    CH264PictureOrder counts_;
    CAccessUnit next_;
    bool has_next_ = false;
    CSliceLayout layout_;
    // Of the last unit taken: whether it breaks the syntax, where it begins,
    // and whether the last slice's header could not be read.
    bool last_broken_ = false;
    uint64_t last_begin_ = 0;
    bool last_slice_unread_ = false;
    // frame_num of the previous reference picture, once one is known.
    uint32_t previous_reference_ = 0;
    bool frame_num_known_ = false;
    uint64_t previous_begin_ = 0; // of the access unit before the current one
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
