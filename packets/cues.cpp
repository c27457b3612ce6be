#include "packets/cues.h"

#include <algorithm>
#include <memory>

#include <matroska/KaxCuesData.h>
#include <matroska/KaxSemantic.h>

using namespace libebml;
using namespace libmatroska;

namespace {

// The one form the library gives a cue point of a block: its time, and one
// track position holding the track and the cluster's position.
bool read_simple_cue(const EbmlElement &element, uint64_t &time, uint64_t &track,
                     uint64_t &position)
{
    if (EbmlId(element) != EBML_ID(KaxCuePoint))
        return false;
    auto &point = const_cast<KaxCuePoint &>(static_cast<const KaxCuePoint &>(element));
    const auto *cue_time = FindChild<KaxCueTime>(point);
    const auto *positions = FindChild<KaxCueTrackPositions>(point);
    if (cue_time == nullptr || positions == nullptr || point.ListSize() != 2 ||
        FindNextChild<KaxCueTrackPositions>(point, *positions) != nullptr)
        return false;
    auto &track_positions = const_cast<KaxCueTrackPositions &>(*positions);
    const auto *cue_track = FindChild<KaxCueTrack>(track_positions);
    const auto *cluster = FindChild<KaxCueClusterPosition>(track_positions);
    if (cue_track == nullptr || cluster == nullptr)
        return false;
    for (const EbmlElement *child : track_positions) {
        if (child != cue_track && child != cluster && !child->IsDefaultValue())
            return false;
    }
    time = cue_time->GetValue();
    track = cue_track->GetValue();
    position = cluster->GetValue();
    return true;
}

} // namespace

void CMkvCues::forget(const KaxBlockBlob *blob)
{
    myTempReferences.erase(std::remove(myTempReferences.begin(), myTempReferences.end(), blob),
                           myTempReferences.end());
}

void CMkvCues::compact()
{
    // Room first, growing geometrically: from here on nothing can fail, so
    // no cue point is lost or deleted twice.
    const size_t needed = entries_.size() + ListSize();
    if (entries_.capacity() < needed)
        entries_.reserve(std::max(needed, 2 * entries_.capacity()));
    std::vector<EbmlElement *> &children = GetElementList();
    size_t kept = 0;
    for (EbmlElement *child : children) {
        CCueEntry entry{};
        if (read_simple_cue(*child, entry.time, entry.track, entry.cluster_position)) {
            entries_.push_back(entry);
            delete child;
        } else {
            children[kept++] = child;
        }
    }
    children.resize(kept);
}

void CMkvCues::expand()
{
    for (const CCueEntry &entry : entries_) {
        // Whole before it joins the list: a failure leaves no cue point
        // without its values.
        auto point = std::make_unique<KaxCuePoint>();
        GetChild<KaxCueTime>(*point).SetValue(entry.time);
        KaxCueTrackPositions &positions = GetChild<KaxCueTrackPositions>(*point);
        GetChild<KaxCueTrack>(positions).SetValue(entry.track);
        GetChild<KaxCueClusterPosition>(positions).SetValue(entry.cluster_position);
        PushElement(*point);
        point.release();
    }
    entries_.clear();
    entries_.shrink_to_fit();
}
