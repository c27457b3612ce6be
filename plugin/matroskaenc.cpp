#include "plugin/matroskaenc.h"

#include <unordered_set>

#include <ebml/EbmlVoid.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>

#include "packets/block_blob.h"
#include "packets/cues.h"
#include "plugin/byte_io_callback.h"

using namespace libmatroska;

CMkvMuxContext::CMkvMuxContext(HostFormatContext *context) : format_context(context) {}

CMkvMuxContext::~CMkvMuxContext()
{
    io.reset();
    track_entries.clear();
    track_entries.shrink_to_fit();
    release_elements();
}

void CMkvMuxContext::release_rendered_cluster()
{
    // The rendered cluster's child list owns the blocks now.
    for (CMkvBlockBlob *blob : cluster_blobs) {
        blob->detach();
        delete blob;
    }
    cluster_blobs.clear();
    cluster->ReleaseFrames();
    delete cluster;
    cluster = nullptr;
}

void CMkvMuxContext::release_cluster()
{
    if (cluster == nullptr)
        return;
    // A cluster released unrendered (or whose render failed part way): a
    // block the cluster already lists belongs to the cluster, any other to
    // its wrapper; no cue may wait for a block that is going away.
    std::unordered_set<const libebml::EbmlElement *> listed;
    if (!cluster_blobs.empty())
        listed.insert(cluster->begin(), cluster->end());
    for (CMkvBlockBlob *blob : cluster_blobs) {
        if (cues != nullptr)
            cues->forget(blob);
        if (listed.count(blob->block_element()) != 0)
            blob->detach();
        delete blob;
    }
    cluster_blobs.clear();
    delete cluster;
    cluster = nullptr;
}

void CMkvMuxContext::release_elements()
{
    delete seek_head;
    seek_head = nullptr;
    delete cluster_seek_head;
    cluster_seek_head = nullptr;
    release_cluster();
    delete segment;
    segment = nullptr;
    delete seek_head_placeholder;
    seek_head_placeholder = nullptr;
    delete cues;
    cues = nullptr;
}
