// WriteTrailer: closes the last cluster, writes the cues and the cluster
// seek head, puts the main seek head into the reserved space, rewrites the
// Duration and the segment size, flushes and releases every element.
#include <ebml/EbmlVoid.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "errors/base_exception.h"
#include "header/segment_header.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "packets/cues.h"
#include "plugin/byte_io_callback.h"
#include "plugin/handlers.h"
#include "plugin/matroskaenc.h"

using namespace libebml;
using namespace libmatroska;

namespace {

constexpr const char *kNoHeaderMessage =
    "The header of this output was not written; the output is incomplete.";

// An empty cue list is written as an empty Cues element all the same; the
// library skips empty masters unless asked to write defaults.
void write_cues(CMkvCues &cues, IOCallback &io)
{
    cues.Sort();
    const bool empty = cues.ListSize() == 0;
    static_cast<EbmlElement &>(cues).Render(io, empty, false, empty);
}

void rewrite_duration(KaxSegment &segment, IOCallback &io, int64_t max_end)
{
    KaxInfo &info = GetChild<KaxInfo>(segment);
    KaxDuration &duration = GetChild<KaxDuration>(info);
    duration.SetValue(static_cast<double>(max_end));
    const uint64 end = io.getFilePointer();
    io.setFilePointer(static_cast<int64>(duration.GetElementPosition()), seek_beginning);
    duration.Render(io, false, false, false);
    io.setFilePointer(static_cast<int64>(end), seek_beginning);
}

// The size field keeps "unknown" when the real size does not fit its 5 bytes.
void rewrite_segment_size(KaxSegment &segment, IOCallback &io)
{
    const uint64 size = io.getFilePointer() - segment.HeadSize() - segment.GetElementPosition();
    if (size >= kSegmentUnknownSize)
        return;
    segment.SetSizeInfinite(true);
    if (segment.ForceSize(size))
        segment.OverwriteHead(io, false);
}

} // namespace

void CMkvMuxContext::finish_file()
{
    if (cluster != nullptr)
        open_next_cluster();

    cues->expand();
    write_cues(*cues, *io);
    seek_head->IndexThis(*cues, *segment);

    if (cluster_seek_head != nullptr && cluster_seek_head->ListSize() > 0) {
        cluster_seek_head->UpdateSize(false, false);
        cluster_seek_head->Render(*io, false, false, false);
        seek_head->IndexThis(*cluster_seek_head, *segment);
    }

    seek_head_placeholder->ReplaceWith(*seek_head, *io, true, false);
    rewrite_duration(*segment, *io, max_end);
    rewrite_segment_size(*segment, *io);
    host_flush(io->output());
}

int32_t CMkvMuxContext::WriteTrailer()
{
    return with_handlers([&]() -> int32_t {
        if (format_context == nullptr)
            MKV_RAISE(MKV_ERROR_BAD_POINTER, "Bad pointer");
        if (!header_complete) {
            release_elements();
            MKV_RAISE(MKV_ERROR_WRITE, kNoHeaderMessage);
        }
        finish_file();
        release_elements();
        return 0;
    });
}
