// open_next_cluster: closes the open cluster (writes it, indexes it,
// releases it) and opens the next one at cluster_timecode.
#include <matroska/KaxCluster.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>

#include "packets/block_blob.h"
#include "packets/cues.h"
#include "packets/incomplete_elements.h"
#include "plugin/byte_io_callback.h"
#include "plugin/matroskaenc.h"

using namespace libmatroska;

namespace {

// Clusters count plain milliseconds.
constexpr int64_t kClusterTimecodeScale = 1;

} // namespace

void CMkvMuxContext::open_next_cluster()
{
    if (cluster != nullptr) {
        try {
            cluster->Render(*io, *cues, false);
            if (cluster_seek_head != nullptr)
                cluster_seek_head->IndexThis(*cluster, *segment);
            if (first_cluster_pending) {
                seek_head->IndexThis(*cluster, *segment);
                first_cluster_pending = false;
            }
        } catch (...) {
            // A cluster that could not be written and indexed is dropped:
            // the packets that follow find no open cluster instead of one
            // that is half rendered. A cue point or seek entry the failure
            // left half filled in goes too, or the trailer could not render.
            release_cluster();
            drop_incomplete_children(*cues);
            drop_incomplete_children(*seek_head);
            if (cluster_seek_head != nullptr)
                drop_incomplete_children(*cluster_seek_head);
            throw;
        }
        release_rendered_cluster();
        cues->compact();
    }
    auto *next = new KaxCluster;
    next->SetParent(*segment);
    next->SetPreviousTimecode(static_cast<uint64>(cluster_timecode), kClusterTimecodeScale);
    next->InitTimecode(static_cast<uint64>(cluster_timecode), kClusterTimecodeScale);
    cluster = next;
}
