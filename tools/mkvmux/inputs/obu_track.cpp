// AV1 in a low-overhead OBU stream (.obu): OBUs with size fields, one
// temporal unit from each temporal delimiter to the next. The first
// sequence header OBU is the configuration; a temporal unit with a
// sequence header whose first frame is a shown key frame is a key frame.
// The stream has no timestamps: its temporal units are timed at the rate
// of the sequence header's timing info (or --fps). A damaged OBU makes the
// reader go on at the next temporal delimiter.
#include <algorithm>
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
    CObuTrack(CSharedSource source, const CFrameRateOption &rate)
        : CCodedVideoTrack(std::move(source), "key frame", "AV1"),
          damage_("resumed at the next AV1 temporal unit")
    {
        if (obu_at(0).type != kObuTemporalDelimiter) {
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
        while (!source_->ends_at(position_)) {
            const uint64_t begin = position_;
            uint64_t end = begin;
            if (!cut_unit(end)) {
                continue; // damaged: cut_unit moved on
            }
            position_ = end;
            picture = CCodedPicture();
            picture.begin = begin;
            picture.end = end;
            picture.order_count = units_++;
            try {
                const size_t size = static_cast<size_t>(end - begin);
                picture.key = read_av1_temporal_unit(source_->bytes(begin, size).sub(0, size),
                                                     sequence_, has_sequence_)
                                  .key;
            } catch (const CWindowLimitError &) {
                throw;
            } catch (const CInputError &) {
                picture.key = false;
            }
            return true;
        }
        damage_.finish();
        return false;
    }

  private:
    // The OBU at offset, whole; throws CInputError when it is damaged or
    // runs past the end of the input.
    CObu obu_at(uint64_t offset) const
    {
        const CByteView head = source_->bytes(offset, kMaxObuHeadSize);
        const uint64_t length =
            sized_obu_length(head.sub(0, std::min(head.size(), kMaxObuHeadSize)));
        if (!source_->has(offset, length)) {
            throw CInputError("AV1 OBU at offset " + std::to_string(offset) + " runs past the end");
        }
        const CByteView whole = source_->bytes(offset, length).sub(0, length);
        CObu obu = read_obu(whole, 0, EObuSizes::required);
        obu.begin += offset;
        obu.payload += offset;
        obu.end += offset;
        return obu;
    }
    // The end of the temporal unit at position_ (the next temporal
    // delimiter, or the end of the stream); false when an OBU in it is
    // damaged or cut short, and position_ then lies where reading goes on.
    bool cut_unit(uint64_t &end)
    {
        uint64_t offset = position_;
        try {
            do {
                offset = obu_at(offset).end;
            } while (!source_->ends_at(offset) && !delimiter_at(offset));
        } catch (const CWindowLimitError &) {
            throw;
        } catch (const CInputError &) {
            const uint64_t next = next_delimiter(offset + 1);
            if (source_->ends_at(next)) {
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
    bool delimiter_at(uint64_t offset) const
    {
        return source_->bytes(offset, sizeof kTemporalDelimiter)
            .matches(0, reinterpret_cast<const char *>(kTemporalDelimiter),
                     sizeof kTemporalDelimiter);
    }
    // The next temporal delimiter from `from` that begins a whole temporal
    // unit (every OBU up to the next delimiter or the end can be read); the
    // end of the stream when there is none.
    uint64_t next_delimiter(uint64_t from) const
    {
        uint64_t offset = from;
        for (; source_->has(offset, sizeof kTemporalDelimiter); ++offset) {
            if (delimiter_at(offset) && whole_unit_at(offset)) {
                return offset;
            }
        }
        return source_->bytes_arrived();
    }
    bool whole_unit_at(uint64_t offset) const
    {
        try {
            do {
                offset = obu_at(offset).end;
            } while (!source_->ends_at(offset) && !delimiter_at(offset));
            return true;
        } catch (const CWindowLimitError &) {
            throw;
        } catch (const CInputError &) {
            return false; // bytes inside an OBU that look like a delimiter
        }
    }
    // The first sequence header OBU of the stream, and the HDR metadata
    // OBUs of its temporal unit.
    void read_sequence_header()
    {
        for (uint64_t offset = 0; !source_->ends_at(offset);) {
            const CObu obu = obu_at(offset);
            if (obu.type == kObuSequenceHeader) {
                read_unit_metadata(obu.end);
                const CByteView whole = source_->bytes(obu.begin, obu.end - obu.begin);
                const size_t header = static_cast<size_t>(obu.payload - obu.begin);
                sequence_ = parse_av1_sequence_header(
                    whole.sub(header, static_cast<size_t>(obu.end - obu.payload)));
                has_sequence_ = true;
                set_config(
                    std::vector<uint8_t>(whole.data(), whole.data() + (obu.end - obu.begin)));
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
    // The metadata OBUs from offset to the end of its temporal unit.
    void read_unit_metadata(uint64_t offset)
    {
        try {
            while (!source_->ends_at(offset) && !delimiter_at(offset)) {
                const CObu obu = obu_at(offset);
                const uint64_t size = obu.end - obu.begin;
                read_av1_unit_hdr_metadata(source_->bytes(obu.begin, size).sub(0, size), colour_);
                offset = obu.end;
            }
        } catch (const CWindowLimitError &) {
            throw;
        } catch (const CInputError &) {
            // The metadata before the damage stays.
        }
    }

    uint64_t position_ = 0;
    int64_t units_ = 0;
    CAv1SequenceInfo sequence_;
    bool has_sequence_ = false;
    CDamageReport damage_;
};

} // namespace

std::unique_ptr<CInputTrack> open_obu_track(CSharedSource source, const CFrameRateOption &rate)
{
    return std::make_unique<CObuTrack>(std::move(source), rate);
}
