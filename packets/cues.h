// The cue list. It remembers cue candidates until their cluster is
// rendered; a cluster that is released unrendered takes its candidates back,
// because the library's cue list refuses to be destroyed with any pending.
#ifndef MATROSKAENC_PACKETS_CUES_H
#define MATROSKAENC_PACKETS_CUES_H

#include <algorithm>

#include <matroska/KaxCues.h>

class CMkvCues : public libmatroska::KaxCues {
  public:
    void forget(const libmatroska::KaxBlockBlob *blob)
    {
        myTempReferences.erase(std::remove(myTempReferences.begin(), myTempReferences.end(), blob),
                               myTempReferences.end());
    }
    bool has_pending() const { return !myTempReferences.empty(); }
};

#endif
