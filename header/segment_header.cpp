// WriteHeader: everything that comes before the first cluster.
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVersion.h>
#include <ebml/EbmlVoid.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxVersion.h>

#include "errors/base_exception.h"
#include "header/segment_header.h"
#include "header/segment_uid.h"
#include "header/text_conversion.h"
#include "header/track_entries.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "matroskaenc/muxer.h"
#include "packets/cues.h"
#include "plugin/byte_io_callback.h"
#include "plugin/handlers.h"
#include "plugin/matroskaenc.h"

using namespace libebml;
using namespace libmatroska;

namespace {

bool is_webm_descriptor(const MuxerDescriptor *descriptor)
{
    return descriptor != nullptr && descriptor->name != nullptr &&
           std::strcmp(descriptor->name, kWebmDescriptorName) == 0;
}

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
void write_ebml_head(IOCallback &io, int32_t doc_kind, bool codec_delay)
{
    EbmlHead head;
    GetChild<EDocType>(head).SetValue(doc_kind == kDocKindWebm ? kDocTypeWebm : kDocTypeMatroska);
    GetChild<EDocTypeVersion>(head).SetValue(codec_delay ? kDocTypeVersionWithCodecDelay
                                                         : kDocTypeVersion);
    GetChild<EDocTypeReadVersion>(head).SetValue(kDocTypeReadVersion);
    head.Render(io, true, false, false);
}

std::string muxing_app()
{
    return "libebml v" + EbmlCodeVersion + " + libmatroska v" + KaxCodeVersion;
}

void fill_info(KaxInfo &info)
{
    GetChild<KaxTimecodeScale>(info).SetValue(kTimecodeScaleNs);
    GetChild<KaxMuxingApp>(info).SetValue(utf8_to_utfstring(muxing_app().c_str()));
    GetChild<KaxWritingApp>(info).SetValue(utf8_to_utfstring(kWritingApp));
    GetChild<KaxDuration>(info).SetValue(0.0);
    // Seconds since 1970 in 64 bits, so dates after 2038 stay right.
    GetChild<KaxDateUTC>(info).SetEpochDate(static_cast<int64>(std::time(nullptr)));
    auto uid = std::make_unique<uint8_t[]>(kSegmentUidSize);
    make_segment_uid(uid.get());
    GetChild<KaxSegmentUID>(info).CopyBuffer(uid.get(), kSegmentUidSize);
}

// The segment's size field holds "unknown" until the trailer knows the
// size: a file cut short before then still reads to its end.
void write_segment_head(KaxSegment &segment, IOCallback &io)
{
    segment.WriteHead(io, kSegmentSizeLength, false);
    if (segment.ForceSize(kSegmentUnknownSize))
        segment.OverwriteHead(io, false);
    segment.SetSizeInfinite(true);
}

} // namespace

int32_t CMkvMuxContext::WriteHeader()
{
    return with_handlers([&]() -> int32_t {
        if (format_context == nullptr)
            MKV_RAISE(MKV_ERROR_BAD_POINTER, "Bad pointer");

        has_cluster_seek_head = true;
        doc_kind = kDocKindMatroska;
        if (is_webm_descriptor(format_context->descriptor)) {
            doc_kind = kDocKindWebm;
            has_cluster_seek_head = false;
        }

        io = std::make_unique<CFFByteIOCallback>(format_context->output);
        seek_head = new KaxSeekHead;
        if (has_cluster_seek_head)
            cluster_seek_head = new KaxSeekHead;

        write_ebml_head(*io, doc_kind, has_codec_delay(*format_context));

        segment = new KaxSegment;
        KaxInfo &info = GetChild<KaxInfo>(*segment);
        fill_info(info);
        write_segment_head(*segment, *io);

        seek_head_placeholder = new EbmlVoid;
        seek_head_placeholder->SetSize(kSeekHeadReservedSize);
        seek_head_placeholder->Render(*io, false, false, false);

        info.Render(*io, true, false, false);
        seek_head->IndexThis(info, *segment);

        const int32_t tracks_status = write_tracks();
        if (tracks_status < 0)
            return tracks_status;

        cues = new CMkvCues;
        cues->SetGlobalTimecodeScale(1);

        cluster_timecode = 0;
        cluster = nullptr;
        open_next_cluster();

        if (doc_kind != kDocKindWebm) {
            const int32_t chapters_status = write_chapters();
            if (chapters_status < 0)
                return chapters_status;
        }

        host_flush(io->output());
        max_end = 0;
        cluster_bytes = 0;
        first_cluster_pending = true;
        header_complete = true;
        return 0;
    });
}
