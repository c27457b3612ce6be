// HEVC Annex-B elementary streams: access units are cut at access unit
// delimiters, at parameter sets and prefix SEI after a picture, and at the
// first slice segment of a new picture. Each picture's order count comes
// from its first slice segment header; the pictures are timed in
// presentation order at the frame rate of the VPS or SPS VUI timing (or
// --fps). The RASL pictures of the IRAP picture the stream starts at
// cannot be decoded and are left out.
#include <string>

#include "codecs/bitstream/hdr_sei.h"
#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/coded_video_track.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/hevc_bitstream.h"
#include "tools/mkvmux/inputs/parsers/hevc_picture_order.h"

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
        : CCodedVideoTrack(std::move(source), "IRAP picture"), scanner_(*source_, CNalSyntax::hevc),
          damage_("slice headers that could not be read; their pictures are presented in "
                  "decode order")
    {
        const CHevcSpsInfo sps = read_parameter_sets();
        has_pending_ = scanner_.next(pending_);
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
            bool has_slice = false;
            do {
                const CHevcNalHeader header = nal_header();
                if (has_slice && header.layer_id == 0 &&
                    (begins_access_unit(header.type) ||
                     (is_hevc_vcl(header.type) && starts_hevc_picture(nal(pending_))))) {
                    break;
                }
                if (is_hevc_vcl(header.type) && header.layer_id == 0 && !has_slice) {
                    read_first_slice(header, picture);
                    has_slice = true;
                }
                if (header.type == kHevcSps || header.type == kHevcPps) {
                    add_parameter_set(header.type);
                }
                after_end_of_sequence_ =
                    after_end_of_sequence_ || header.type == kHevcEndOfSequence;
                picture.end = pending_.end;
                has_pending_ = scanner_.next(pending_);
            } while (has_pending_);
            if (has_slice) {
                return true;
            } // else parameter sets or SEI without a picture after them
        }
        damage_.finish();
        return false;
    }

  private:
    CByteView nal(const CNalUnit &unit) const { return scanner_.bytes_of(unit); }
    CHevcNalHeader nal_header() const
    {
        return pending_.end - pending_.begin >= kNalHeaderSize ? hevc_nal_header(nal(pending_))
                                                               : CHevcNalHeader{};
    }
    void add_parameter_set(uint8_t type)
    {
        try {
            sets_.add(type, nal(pending_));
            ++sets_added_;
        } catch (const CInputError &) {
            damage_.note(pending_.begin, kUnknownLoss);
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
        try {
            const CHevcSliceHeader slice = parse_hevc_slice_header(nal(pending_), sets_);
            picture.order_count = counts_.next(slice, no_rasl_output);
        } catch (const CInputError &) {
            picture.count_known = false;
            // Slices before the stream's first parameter sets are those of
            // a stream cut short at its start, not damage.
            if (sets_added_ > 0) {
                damage_.note(pending_.begin, kUnknownLoss);
            }
        }
    }
    // The configuration: the first VPS, SPS and PPS of the stream, each
    // behind a 4-byte start code; the picture size from the SPS. The HDR
    // metadata of the prefix SEI before the first picture after them (where
    // encoders write their mastering display and content light level) is
    // the track's colour.
    CHevcSpsInfo read_parameter_sets()
    {
        CNalScanner scanner(*source_, CNalSyntax::hevc);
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
    CHevcTiming vps_timing_;
    CHevcParameterSets sets_;
    int64_t sets_added_ = 0;
    CHevcPictureOrder counts_;
    bool seen_irap_ = false;
    bool after_end_of_sequence_ = false;
    bool rasl_skipped_ = false;
    CDamageReport damage_;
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
