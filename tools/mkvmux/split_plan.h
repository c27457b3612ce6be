// --split: an output cut into parts NAME-001.EXT, NAME-002.EXT, ... at
// video key frames (without video: at any packet), each a complete file.
// A part ends once it lasts the given duration or holds the given size,
// or where the next chapter starts. The cut points of a mux whose inputs
// are all files and that has chapters are found before it (a first read of
// the packets' times and sizes), so that each part's header carries
// exactly the chapters that fall into it.
#ifndef MATROSKAENC_TOOLS_MKVMUX_SPLIT_PLAN_H
#define MATROSKAENC_TOOLS_MKVMUX_SPLIT_PLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/chapter_list.h"

enum class ESplitMode { none, duration, size, chapters };

struct CSplitOption {
    ESplitMode mode = ESplitMode::none;
    int64_t duration_ms = 0;
    int64_t size_bytes = 0;
    bool keep_times = false; // --split-keep-times
};

// Parses "duration=60s" (also 90, 1:30, 500ms, 2m, 1h), "size=100M" (K, M,
// G: KiB, MiB, GiB; no suffix: bytes) or "chapters"; false otherwise.
bool parse_split_option(const std::string &text, CSplitOption &option);

// NAME-001.EXT for part 1 of NAME.EXT (the extension of the last path
// component; none: NAME-001).
std::string part_name(const std::string &output, size_t part);

// What the parts' cuts depend on, packet by packet.
struct CSplitPacket {
    int64_t pts_ms = 0;
    int64_t order_ms = 0;
    int32_t size = 0;
    bool cut_point = false; // a video key frame, or any packet without video
};

// A part after the first: the number (from 0) of the packet it begins
// with, and that packet's presentation time.
struct CSplitCut {
    int64_t index = 0;
    int64_t pts_ms = 0;
};

// Decides, packet by packet, where the parts end.
class CSplitter {
  public:
    // chapters: the mux's chapters, by start.
    CSplitter(const CSplitOption &option, const std::vector<CChapter> &chapters);
    // Cuts found before the mux, which then decide alone.
    void use_cuts(std::vector<CSplitCut> cuts);
    // True when the packet (number `index`) begins a new part; `written`
    // is what the part holds so far.
    bool cuts_before(const CSplitPacket &packet, int64_t index, int64_t written);
    // The chapters of the part that begins with the packet (its
    // presentation time start_ms), their times relative to offset_ms;
    // the cuts found before the mux, or the part's nominal end, decide.
    std::vector<CChapter> chapters_from(int64_t start_ms, int64_t offset_ms);

  private:
    CSplitOption option_;
    std::vector<CChapter> chapters_;
    size_t next_chapter_ = 0; // the first chapter not given to a part
    std::vector<CSplitCut> cuts_;
    size_t next_cut_ = 0;
    bool has_cuts_ = false;
    int64_t part_start_ms_ = 0;
    bool first_packet_ = true;
};

// The cuts a mux of these packets gets, found by the same rules, the
// parts' sizes estimated from the packets'.
std::vector<CSplitCut> find_cuts(const CSplitOption &option, const std::vector<CChapter> &chapters,
                                 const std::vector<CSplitPacket> &packets);

#endif
