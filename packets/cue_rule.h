// Which blocks become cue points, decided from state: each track's rule is
// set when the header is written, the open cluster's "indexed" mark is
// cleared when a cluster opens, and whether a key frame starts its cluster
// is told when the key frame arrives. A block then costs one look at its
// track's rule.
//
// The rules: video key frames are cue points; in an output without video,
// the first block of the lowest-numbered audio track in every cluster, so
// that a reader can seek audio-only files too; every block of a track that
// is indexed whole (WebVTT cues, each with its duration). Asked for one cue
// point per cluster, only the key frames that open a cluster are indexed,
// and tracks indexed whole are not.
#ifndef MATROSKAENC_PACKETS_CUE_RULE_H
#define MATROSKAENC_PACKETS_CUE_RULE_H

#include <cstdint>
#include <vector>

#include "header/track_table.h"
#include "packets/cue_list.h"

// Which blocks of one track are cue points.
enum class ECueRule : uint8_t {
    none,              // none of them
    key_frames,        // every key frame
    key_frame_cluster, // the key frame its cluster was opened for, once per cluster
    cluster_start,     // the track's first block in every cluster
    every_block,       // all of them
};

// Each track's rule, in stream order; all `none` when `enabled` is false
// (an output that cannot seek has nowhere to put cue points).
std::vector<ECueRule> cue_rules(const CTrackTable &tracks, bool enabled, ECuePoints which);

class CCueState {
  public:
    // A new cluster is open: nothing stands for it in the Cues yet.
    void cluster_opened() { cluster_indexed_ = false; }

    // Whether a block of a track of `rule` at `pts` is a cue point;
    // `starts_key_frame_cluster` when it is the key frame its cluster was
    // opened for.
    bool wants(ECueRule rule, bool key_frame, bool starts_key_frame_cluster, int64_t pts) const
    {
        if (rule == ECueRule::none) {
            return false;
        }
        // A CueTime is unsigned: a block before time 0 cannot be indexed.
        if (pts < 0) {
            return false;
        }
        switch (rule) {
        case ECueRule::key_frames:
            return key_frame;
        case ECueRule::key_frame_cluster:
            return starts_key_frame_cluster && !cluster_indexed_;
        case ECueRule::cluster_start:
            return !cluster_indexed_;
        case ECueRule::every_block:
            return true;
        case ECueRule::none:
            break;
        }
        return false;
    }

    // A cue point of a track of `rule` was added. Blocks of tracks indexed
    // whole do not stand for their cluster.
    void indexed(ECueRule rule)
    {
        if (rule != ECueRule::every_block) {
            cluster_indexed_ = true;
        }
    }

  private:
    bool cluster_indexed_ = false;
};

#endif
