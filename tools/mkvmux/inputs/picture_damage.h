// The damage a reader of an H.264 or HEVC stream finds, told when the
// input ends: the faults seen at one place of the stream (within a few
// pictures of each other) make one damaged place, and one warning tells
// where the first is, how many there are, what they were and the time
// lost; a stream that shows it was cut within its last pictures gets a
// warning of its own instead for what lies at its end.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PICTURE_DAMAGE_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PICTURE_DAMAGE_H

#include <cstdint>
#include <deque>
#include <string>

enum class EPictureFault : unsigned {
    unit_syntax = 1u << 0,       // a NAL unit that breaks the syntax (kept as it is)
    unreadable_header = 1u << 1, // a picture's first slice header could not be read
    unreadable_slice = 1u << 2,  // another slice header could not be read
    lost_first_slice = 1u << 3,  // a picture begins without its first slice
    lacks_slices = 1u << 4,      // a picture lacks slices of the stream's layout
    lost_pictures = 1u << 5,     // pictures missing from the order counts
    lost_references = 1u << 6,   // reference pictures missing from the frame numbers
};

class CPictureDamage {
  public:
    // codec names the syntax in the warning: "H.264".
    explicit CPictureDamage(const char *codec) : codec_(codec) {}

    // A fault seen at picture `picture` (in decode order) at byte offset;
    // `lost` pictures of the stream are gone with it.
    void note(EPictureFault fault, int64_t picture, uint64_t offset, int64_t lost = 0);
    // What shows that the stream ends within a picture: "its last picture
    // lacks slices", at byte offset.
    void note_end(const char *reason, uint64_t offset);
    // Warns of what was noted: `pictures` were read, the last `end_window`
    // of which are the stream's end; a picture lasts frame_ns.
    void finish(int64_t pictures, int64_t end_window, int64_t frame_ns);

  private:
    struct CPlace {
        int64_t first = 0; // pictures
        int64_t last = 0;
        uint64_t offset = 0;
        unsigned faults = 0;
        int64_t lost_pictures = 0;
        int64_t lost_references = 0;
        int64_t lost() const
        {
            return lost_pictures > lost_references ? lost_pictures : lost_references;
        }
    };
    // Every place no longer kept apart, as one summary.
    struct CTotal {
        int64_t places = 0;
        uint64_t offset = UINT64_MAX;
        unsigned faults = 0;
        int64_t lost = 0;
        void add(const CPlace &place);
    };
    void fold_old_places();
    std::string faults_text(const CTotal &total) const;

    const char *codec_;
    std::deque<CPlace> recent_; // the latest places, in the order they began
    CTotal older_;
    const char *end_reason_ = nullptr;
    uint64_t end_offset_ = 0;
};

#endif
