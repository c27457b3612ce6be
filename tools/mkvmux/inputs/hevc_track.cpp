// HEVC Annex-B elementary streams: access units are cut at access unit
// delimiters, at parameter sets and prefix SEI after a picture, and at the
// first slice segment of a new picture (or a segment of another picture,
// whose first segment is lost). Each picture's order count comes from its
// first slice segment header; the pictures are timed in presentation order
// at the frame rate of the VPS or SPS VUI timing (or --fps). The RASL
// pictures of the IRAP picture the stream starts at cannot be decoded and
// are left out. Damage is noted as the H.264 reader notes it (without
// frame_num, which HEVC has not).
#include <string>

#include "codecs/bitstream/hdr_sei.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/coded_video_track.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"
#include "tools/mkvmux/inputs/parsers/hevc_picture_order.h"
#include "tools/mkvmux/inputs/parsers/nal_unit_faults.h"
#include "tools/mkvmux/inputs/slice_layout.h"

namespace {

const uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr size_t kNalHeaderSize = 2;

enum : uint8_t {
    kPrefixReservedFirst = 41,
    kPrefixReservedLast = 44,
    kUnspecifiedFirst = 48,
    kUnspecifiedLast = 55,
};

// Non-VCL NAL types that, after a picture's slices, begin the next access
// unit.
bool begins_access_unit(uint8_t type)
{
    return type == kHevcAccessUnitDelimiter || type == kHevcVps || type == kHevcSps ||
           type == kHevcPps || type == kHevcPrefixSei ||
           (type >= kPrefixReservedFirst && type <= kPrefixReservedLast) ||
           (type >= kUnspecifiedFirst && type <= kUnspecifiedLast);
}

bool is_rasl(uint8_t type)
{
    return type == kHevcRaslN || type == kHevcRaslR;
}

class CHevcTrack : public CCodedVideoTrack {
  public:
    CHevcTrack(CSharedSource source, const CFrameRateOption &rate)
        : CCodedVideoTrack(std::move(source), "IRAP picture", "HEVC"),
          scanner_(*source_, ENalSyntax::hevc)
    {
        const CHevcSpsInfo sps = read_parameter_sets();
        advance();
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_HEVC;
        const CHevcTiming &timing = sps.timing.present ? sps.timing : vps_timing_;
        start_timing(rate_from_ticks(timing.time_scale, timing.num_units_in_tick), rate,
                     sps.max_num_reorder);
    }

  protected:
    bool next_picture(CCodedPicture &picture) override
    {
        while (has_pending_) {
            picture = CCodedPicture();
            picture.begin = pending_.start_code;
            layout_.begin_picture();
            has_first_ = false;
            bool has_slice = false;
            bool opens_unit = false; // holds a NAL unit that begins an access unit
            do {
                const CHevcNalHeader header = nal_header();
                const bool slice = is_hevc_vcl(header.type) && header.layer_id == 0;
                if (has_slice && header.layer_id == 0 &&
                    (begins_access_unit(header.type) || (slice && begins_picture()))) {
                    break;
                }
                if (slice) {
                    take_segment(header, picture, has_slice);
                    has_slice = true;
                }
                if (header.type == kHevcSps || header.type == kHevcPps) {
                    add_parameter_set(header.type);
                }
                opens_unit =
                    opens_unit || (header.layer_id == 0 && begins_access_unit(header.type));
                after_end_of_sequence_ =
                    after_end_of_sequence_ || header.type == kHevcEndOfSequence;
                picture.end = pending_.end;
                last_broken_ = pending_broken_;
                last_begin_ = pending_.begin;
                advance();
            } while (has_pending_);
            if (has_slice) {
                end_picture(picture);
                return true;
            }
            // Parameter sets or SEI with no picture after them: the end of a
            // stream cut short before its picture.
            if (opens_unit) {
                note_end("its last access unit has no picture", picture.begin);
            }
        }
        return false;
    }

  private:
    CByteView nal(const CNalUnit &unit) const { return scanner_.bytes_of(unit); }
    CHevcNalHeader nal_header() const
    {
        return pending_.end - pending_.begin >= kNalHeaderSize ? hevc_nal_header(nal(pending_))
                                                               : CHevcNalHeader{};
    }
    // The next NAL unit, looked at once: its syntax, a slice segment's header.
    void advance()
    {
        has_pending_ = scanner_.next(pending_);
        if (!has_pending_) {
            return;
        }
        const CByteView bytes = nal(pending_);
        pending_broken_ = hevc_unit_breaks_syntax(bytes);
        if (pending_broken_) {
            note_damage(EPictureFault::unit_syntax, pending_.begin);
        }
        pending_read_ = false;
        if (bytes.size() >= kNalHeaderSize && is_hevc_vcl(pending_.type)) {
            try {
                pending_header_ = parse_hevc_slice_header(bytes, sets_);
                pending_read_ = true;
            } catch (const CInputError &) {
                // Told where the segment is taken.
            }
        }
    }
    // The pending segment begins the picture after the current one: a first
    // segment, or one of another picture (whose first segment is lost).
    bool begins_picture() const
    {
        if (!pending_read_ || !has_first_) {
            return starts_hevc_picture(nal(pending_));
        }
        return pending_header_.first_in_picture || !same_hevc_picture(first_, pending_header_);
    }
    void take_segment(const CHevcNalHeader &header, CCodedPicture &picture, bool has_slice)
    {
        if (!has_slice) {
            read_first_slice(header, picture);
        } else if (!pending_read_) {
            note_damage(EPictureFault::unreadable_slice, pending_.begin);
        }
        last_slice_unread_ = !pending_read_;
        if (pending_read_) {
            layout_.add(pending_header_.address);
        }
    }
    // The end of a picture: whether it has the segments the stream's
    // pictures have; of the stream's last, also whether its last unit is
    // whole.
    void end_picture(const CCodedPicture &picture)
    {
        const bool lacks_slices = layout_.picture_lacks_slices();
        if (has_pending_) {
            if (lacks_slices) {
                note_damage(EPictureFault::lacks_slices, picture.begin);
            }
            return;
        }
        if (lacks_slices) {
            note_end("its last picture lacks slices", picture.begin);
        } else if (last_slice_unread_ && sets_added_ > 0) {
            note_end("the header of its last slice cannot be read", last_begin_);
        } else if (last_broken_) {
            note_end("its last NAL unit is cut short", last_begin_);
        }
    }
    void add_parameter_set(uint8_t type)
    {
        try {
            sets_.add(type, nal(pending_));
            ++sets_added_;
        } catch (const CInputError &) {
            note_damage(EPictureFault::unit_syntax, pending_.begin);
        }
    }
    void read_first_slice(const CHevcNalHeader &header, CCodedPicture &picture)
    {
        const bool irap = is_hevc_irap(header.type);
        // An IRAP picture starts a new count when it is an IDR or BLA
        // picture, the first IRAP picture, or the first after an end of
        // sequence; the RASL pictures of such a picture are not decodable.
        const bool no_rasl_output =
            irap && (header.type != kHevcCra || !seen_irap_ || after_end_of_sequence_);
        if (irap) {
            rasl_skipped_ = no_rasl_output;
            seen_irap_ = true;
            after_end_of_sequence_ = false;
        }
        picture.key = irap;
        picture.skipped = is_rasl(header.type) && rasl_skipped_;
        picture.begins_count = irap && no_rasl_output;
        if (pending_read_) {
            first_ = pending_header_;
            has_first_ = true;
            if (!first_.first_in_picture) {
                note_damage(EPictureFault::lost_first_slice, pending_.begin);
            }
        }
        // A dependent segment codes no order count.
        if (pending_read_ && !pending_header_.dependent) {
            picture.order_count = counts_.next(pending_header_, no_rasl_output);
            return;
        }
        picture.count_known = false;
        // Slices before the stream's first parameter sets are those of a
        // stream cut short at its start, not damage.
        if (!pending_read_ && sets_added_ > 0) {
            note_damage(EPictureFault::unreadable_header, pending_.begin);
        }
    }
    // The configuration: the first VPS, SPS and PPS of the stream, each
    // behind a 4-byte start code; the picture size from the SPS. The HDR
    // metadata of the prefix SEI before the first picture after them (where
    // encoders write their mastering display and content light level) is
    // the track's colour.
    CHevcSpsInfo read_parameter_sets()
    {
        CNalScanner scanner(*source_, ENalSyntax::hevc);
        CNalUnit unit;
        CNalUnit sets[3];
        bool found[3] = {false, false, false};
        CVideoColour hdr;
        while (scanner.next(unit)) {
            const bool all_found = found[0] && found[1] && found[2];
            if (is_hevc_vcl(unit.type)) {
                if (all_found) {
                    break;
                }
                hdr = CVideoColour{}; // of a picture before the stream's parameter sets
            }
            if (unit.type == kHevcPrefixSei) {
                const CByteView bytes = nal(unit);
                read_hdr_sei(bytes.data(), bytes.size(), kHevcNalHeaderSize, hdr);
            }
            const int index = unit.type - kHevcVps;
            if (unit.type >= kHevcVps && unit.type <= kHevcPps && !found[index] &&
                unit.end - unit.begin >= kNalHeaderSize &&
                hevc_nal_header(nal(unit)).layer_id == 0) {
                sets[index] = unit;
                found[index] = true;
            }
        }
        if (!(found[0] && found[1] && found[2])) {
            throw CInputError("no HEVC video, sequence and picture parameter sets found");
        }
        colour_ = hdr;
        try {
            vps_timing_ = parse_hevc_vps_timing(nal(sets[0]));
        } catch (const CInputError &) {
            // The timing may come from the SPS, or --fps.
        }
        const CHevcSpsInfo info = parse_hevc_sps(nal(sets[1]));
        codec_.width = info.width;
        codec_.height = info.height;
        aspect_num_ = info.sar_num;
        aspect_den_ = info.sar_den;
        std::vector<uint8_t> config;
        for (const CNalUnit &set : sets) {
            config.insert(config.end(), kStartCode, kStartCode + sizeof kStartCode);
            const CByteView bytes = nal(set);
            config.insert(config.end(), bytes.data(), bytes.data() + bytes.size());
        }
        set_config(std::move(config));
        description_ = "HEVC " + std::to_string(info.width) + "x" + std::to_string(info.height);
        return info;
    }

    CNalScanner scanner_;
    CNalUnit pending_;
    bool has_pending_ = false;
    bool pending_broken_ = false; // breaks the syntax
    bool pending_read_ = false;   // a slice segment whose header was read
    CHevcSliceHeader pending_header_;
    CHevcTiming vps_timing_;
    CHevcParameterSets sets_;
    int64_t sets_added_ = 0;
    CHevcPictureOrder counts_;
    bool seen_irap_ = false;
    bool after_end_of_sequence_ = false;
    bool rasl_skipped_ = false;
    // The current picture's first segment, when its header was read.
    CHevcSliceHeader first_;
    bool has_first_ = false;
    CSliceLayout layout_;
    // Of the last unit taken: whether it breaks the syntax, where it begins,
    // and whether the last segment's header could not be read.
    bool last_broken_ = false;
    uint64_t last_begin_ = 0;
    bool last_slice_unread_ = false;
};

} // namespace

std::unique_ptr<CInputTrack> open_hevc_track(CSharedSource source, const CFrameRateOption &rate)
{
    try {
        return std::make_unique<CHevcTrack>(std::move(source), rate);
    } catch (const CWindowLimitError &) {
        throw CInputError("no HEVC video, sequence and picture parameter sets found in the first " +
                          std::to_string(kMaxWindowBytes >> 20) + " MiB of the stream");
    }
}
