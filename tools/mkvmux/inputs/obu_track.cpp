// AV1 in a low-overhead OBU stream (.obu): OBUs with size fields, one
// temporal unit from each temporal delimiter to the next. The first
// sequence header OBU is the configuration; a temporal unit with a
// sequence header whose first frame is a shown key frame is a key frame.
// The stream has no timestamps: its temporal units are timed at the rate
// of the sequence header's timing info (or --fps). A damaged OBU makes the
// reader go on at the next temporal delimiter.
#include <string>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/inputs/coded_video_track.h"
#include "tools/mkvmux/inputs/damage_report.h"
#include "tools/mkvmux/inputs/input_readers.h"
#include "tools/mkvmux/inputs/parsers/av1_obu.h"
#include "tools/mkvmux/report.h"

namespace {

// A temporal delimiter OBU: its header with a size field, and size 0.
const uint8_t kTemporalDelimiter[] = {0x12, 0x00};

class CObuTrack : public CCodedVideoTrack {
  public:
    CObuTrack(CSharedFile file, const CFrameRateOption &rate)
        : CCodedVideoTrack(std::move(file), "key frame"),
          damage_("resumed at the next AV1 temporal unit")
    {
        if (read_obu(bytes_, 0, CObuSizes::required).type != kObuTemporalDelimiter) {
            throw CInputError("not an AV1 OBU stream (it does not begin with a temporal "
                              "delimiter)");
        }
        read_sequence_header();
        codec_.media_type = HOST_MEDIA_VIDEO;
        codec_.codec_id = HOST_CODEC_AV1;
        CStatedFrameRate stated;
        if (sequence_.constant_rate) {
            stated = rate_from_ticks(sequence_.time_scale, sequence_.ticks_per_picture);
        }
        start_timing(stated, rate, 0); // one shown frame per temporal unit, in order
    }

  protected:
    bool next_picture(CCodedPicture &picture) override
    {
        while (position_ < bytes_.size()) {
            const size_t begin = position_;
            size_t end = begin;
            if (!cut_unit(end)) {
                continue; // damaged: cut_unit moved on
            }
            position_ = end;
            picture = CCodedPicture();
            picture.begin = begin;
            picture.end = end;
            picture.order_count = units_++;
            try {
                picture.key =
                    read_av1_temporal_unit(bytes_.sub(begin, end - begin), sequence_, has_sequence_)
                        .key;
            } catch (const CInputError &) {
                picture.key = false;
            }
            return true;
        }
        damage_.finish();
        return false;
    }

  private:
    // The end of the temporal unit at position_ (the next temporal
    // delimiter, or the end of the stream); false when an OBU in it is
    // damaged or cut short, and position_ then lies where reading goes on.
    bool cut_unit(size_t &end)
    {
        size_t offset = position_;
        try {
            do {
                offset = read_obu(bytes_, offset, CObuSizes::required).end;
            } while (offset < bytes_.size() && !delimiter_at(offset));
        } catch (const CInputError &) {
            const size_t next = next_delimiter(offset + 1);
            if (next == bytes_.size()) {
                report_warning("ignored a truncated AV1 temporal unit at offset " +
                               std::to_string(position_) + " at the end of the stream");
            } else {
                damage_.note(offset, kUnknownLoss);
            }
            position_ = next;
            return false;
        }
        end = offset;
        return true;
    }
    bool delimiter_at(size_t offset) const
    {
        return bytes_.matches(offset, reinterpret_cast<const char *>(kTemporalDelimiter),
                              sizeof kTemporalDelimiter);
    }
    // The next temporal delimiter from `from` that begins a whole temporal
    // unit (every OBU up to the next delimiter or the end can be read); the
    // end of the stream when there is none.
    size_t next_delimiter(size_t from) const
    {
        for (size_t offset = from; offset + sizeof kTemporalDelimiter <= bytes_.size(); ++offset) {
            if (delimiter_at(offset) && whole_unit_at(offset)) {
                return offset;
            }
        }
        return bytes_.size();
    }
    bool whole_unit_at(size_t offset) const
    {
        try {
            do {
                offset = read_obu(bytes_, offset, CObuSizes::required).end;
            } while (offset < bytes_.size() && !delimiter_at(offset));
            return true;
        } catch (const CInputError &) {
            return false; // bytes inside an OBU that look like a delimiter
        }
    }
    // The first sequence header OBU of the stream.
    void read_sequence_header()
    {
        for (size_t offset = 0; offset < bytes_.size();) {
            const CObu obu = read_obu(bytes_, offset, CObuSizes::required);
            if (obu.type == kObuSequenceHeader) {
                sequence_ =
                    parse_av1_sequence_header(bytes_.sub(obu.payload, obu.end - obu.payload));
                has_sequence_ = true;
                set_config(
                    std::vector<uint8_t>(bytes_.data() + obu.begin, bytes_.data() + obu.end));
                codec_.width = sequence_.width;
                codec_.height = sequence_.height;
                description_ = "AV1 " + std::to_string(sequence_.width) + "x" +
                               std::to_string(sequence_.height);
                return;
            }
            offset = obu.end;
        }
        throw CInputError("the AV1 OBU stream has no sequence header");
    }

    size_t position_ = 0;
    int64_t units_ = 0;
    CAv1SequenceInfo sequence_;
    bool has_sequence_ = false;
    CDamageReport damage_;
};

} // namespace

std::unique_ptr<CInputTrack> open_obu_track(CSharedFile file, const CFrameRateOption &rate)
{
    return std::make_unique<CObuTrack>(std::move(file), rate);
}
