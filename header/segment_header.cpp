// The file's head up to and including Info.
#include "header/segment_header.h"

#include <ctime>
#include <string>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVersion.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxVersion.h>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "header/binary_copy.h"
#include "header/segment_uid.h"
#include "header/text_conversion.h"
#include "header/track_entries.h"
#include "matroskaenc/host_constants.h"

using namespace libebml;
using namespace libmatroska;

namespace {

// The reserved Void: its head, then zero data bytes.
constexpr size_t kPlaceholderHeadSize = 3;
const uint8_t kZeroBytes[kSeekHeadReservedSize] = {};

// Opus track entries carry CodecDelay and SeekPreRoll. (An output of more
// streams than a file can carry is refused with its tracks.)
bool has_codec_delay(const HostFormatContext &context)
{
    if (context.streams == nullptr || context.stream_count > kMaxTrackCount)
        return false;
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream *stream = context.streams[i];
        if (stream != nullptr && stream->codec != nullptr &&
            stream->codec->codec_id == HOST_CODEC_OPUS)
            return true;
    }
    return false;
}

// The version is that of the newest element the file holds; readers of
// version 2 read it all the same.
void write_ebml_head(IOCallback &io, EDocKind kind, bool codec_delay)
{
    EbmlHead head;
    GetChild<EDocType>(head).SetValue(kind == EDocKind::webm ? kDocTypeWebm : kDocTypeMatroska);
    GetChild<EDocTypeVersion>(head).SetValue(codec_delay ? kDocTypeVersionWithCodecDelay
                                                         : kDocTypeVersion);
    GetChild<EDocTypeReadVersion>(head).SetValue(kDocTypeReadVersion);
    head.Render(io, true, false, false);
}

// The segment's ID and a 5-byte size field holding "unknown": a file cut
// short before the trailer still reads to its end.
void write_segment_head(IOCallback &io)
{
    uint8_t bytes[kMaxIdLength + kSegmentSizeLength];
    CByteCursor cursor(bytes);
    cursor.put_id(kIdSegment);
    cursor.put_size(kSegmentUnknownSize, kSegmentSizeLength);
    io.write(bytes, cursor.written());
}

void write_placeholder(IOCallback &io)
{
    uint8_t head[kPlaceholderHeadSize];
    CByteCursor cursor(head);
    cursor.put_head(kIdVoid, kSeekHeadReservedSize);
    io.write(head, cursor.written());
    io.write(kZeroBytes, sizeof kZeroBytes);
}

std::string muxing_app()
{
    return "libebml v" + EbmlCodeVersion + " + libmatroska v" + KaxCodeVersion;
}

void fill_info(KaxInfo &info, bool with_duration)
{
    GetChild<KaxTimecodeScale>(info).SetValue(kTimecodeScaleNs);
    GetChild<KaxMuxingApp>(info).SetValue(utf8_to_utfstring(muxing_app().c_str()));
    GetChild<KaxWritingApp>(info).SetValue(utf8_to_utfstring(kWritingApp));
    if (with_duration)
        GetChild<KaxDuration>(info).SetValue(0.0);
    // Seconds since 1970 in 64 bits, so dates after 2038 stay right.
    GetChild<KaxDateUTC>(info).SetEpochDate(static_cast<int64>(std::time(nullptr)));
    uint8_t uid[kSegmentUidSize];
    make_segment_uid(uid);
    set_binary_copy(GetChild<KaxSegmentUID>(info), uid, kSegmentUidSize);
}

} // namespace

void write_file_head(IOCallback &io, const HostFormatContext &context, EDocKind kind, bool seekable,
                     CSegmentLayout &layout)
{
    write_ebml_head(io, kind, has_codec_delay(context));

    // Info is complete before the segment header is written: a failure
    // while building it leaves only the EBML head.
    KaxInfo info;
    fill_info(info, seekable);

    layout.segment_position = io.getFilePointer();
    write_segment_head(io);
    layout.data_start = io.getFilePointer();
    layout.placeholder_position = layout.data_start;
    write_placeholder(io);

    info.Render(io, true, false, false);
    layout.info_position = info.GetElementPosition();
    if (const KaxDuration *duration = FindChild<KaxDuration>(info))
        layout.duration_position = duration->GetElementPosition();
}
