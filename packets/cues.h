// The cue list. It remembers cue candidates until their cluster is
// rendered; a cluster that is released unrendered takes its candidates back,
// because the library's cue list refuses to be destroyed with any pending.
// Between clusters it keeps its cue points in a compact form (a few words
// each instead of a tree of elements), so that memory does not grow with
// the file; the trailer turns them back into elements to write them.
#ifndef MATROSKAENC_PACKETS_CUES_H
#define MATROSKAENC_PACKETS_CUES_H

#include <cstdint>
#include <vector>

#include <matroska/KaxCues.h>

class CMkvCues : public libmatroska::KaxCues {
  public:
    void forget(const libmatroska::KaxBlockBlob *blob);

    // Moves the cue points rendering a cluster made into the compact list.
    void compact();
    // Turns the compact list back into cue points, ready to be written.
    void expand();

  private:
    struct CCueEntry {
        uint64_t time;
        uint64_t track;
        uint64_t cluster_position;
    };
    std::vector<CCueEntry> entries_;
};

#endif
