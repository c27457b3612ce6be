#include "tools/mkvmux/mux_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "host/stand_in_host.h"
#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/metadata_keys.h"
#include "tools/mkvmux/cue_space.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/interleaver.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/output/in_place_output.h"
#include "tools/mkvmux/output/progress_line.h"
#include "tools/mkvmux/output/safe_output.h"
#include "tools/mkvmux/plugin_report.h"
#include "tools/mkvmux/report.h"
#include "tools/mkvmux/track_colour.h"

namespace {

constexpr int32_t kMaxPrivateSize = 4096;
constexpr uint32_t kTrackFlagsDisabled = 2; // given, enabled bit clear

// The host records of one output, filled as a host's demuxer would, and
// its format-level options (reserved_space 0: the plug-in's default room).
class CHostRecords {
  public:
    CHostRecords(const CMuxJob &job, const std::vector<CChapter> &chapter_list,
                 HostByteOutput *output, int64_t reserved_space)
        : codecs_(job.tracks.size() + job.attachments.size()),
          streams_(job.tracks.size() + job.attachments.size()), chapters_(chapter_list.size()),
          slot_((static_cast<size_t>(job.descriptor->private_size) + sizeof(std::max_align_t) - 1) /
                sizeof(std::max_align_t))
    {
        for (size_t i = 0; i < job.tracks.size(); ++i) {
            const CMuxTrack &track = job.tracks[i];
            codecs_[i] = track.input->codec();
            HostStream &stream = streams_[i];
            stream.codec = &codecs_[i];
            stream.track_flags = track.disabled ? kTrackFlagsDisabled : HOST_TRACK_FLAG_ENABLED;
            stream.pixel_aspect_num = track.aspect_num;
            stream.pixel_aspect_den = track.aspect_den;
            stream.metadata = dictionary();
            set(stream.metadata, MKV_METADATA_LANGUAGE, track.language);
            set(stream.metadata, MKV_METADATA_DESCRIPTION, track.name);
            set(stream.metadata, MKV_METADATA_DEFAULT, track.default_track ? "1" : "0");
            set(stream.metadata, MKV_METADATA_FORCED, track.forced ? "1" : "0");
            if (track.input->default_duration_ns() > 0) {
                set(stream.metadata, MKV_METADATA_DEFAULT_DURATION,
                    std::to_string(track.input->default_duration_ns()));
            }
            for (const auto &[key, value] : colour_metadata(track.colour)) {
                set(stream.metadata, key, value);
            }
            // Opus's comes from its identification header.
            if (track.input->codec_delay_ns() > 0 && codecs_[i].codec_id != HOST_CODEC_OPUS) {
                set(stream.metadata, MKV_METADATA_CODEC_DELAY,
                    std::to_string(track.input->codec_delay_ns()));
            }
            set(stream.metadata, MKV_METADATA_WEBVTT_KIND, track.input->metadata().webvtt_kind);
            set_tags(stream.metadata, track.tags);
            stream_refs_.push_back(&stream);
        }
        // Attachments are streams after the tracks: the tracks keep the
        // numbers of their places.
        for (size_t i = 0; i < job.attachments.size(); ++i) {
            const CAttachmentFile &file = job.attachments[i];
            HostCodecContext &codec = codecs_[job.tracks.size() + i];
            codec.media_type = HOST_MEDIA_ATTACHMENT;
            codec.codec_id = HOST_CODEC_NONE;
            codec.codec_config = file.bytes.empty() ? nullptr : file.bytes.data();
            codec.codec_config_size = static_cast<int32_t>(file.bytes.size());
            HostStream &stream = streams_[job.tracks.size() + i];
            stream.codec = &codec;
            stream.metadata = dictionary();
            set(stream.metadata, MKV_METADATA_FILENAME, file.name);
            set(stream.metadata, MKV_METADATA_MIMETYPE, file.media_type);
            set(stream.metadata, MKV_METADATA_DESCRIPTION, file.description);
            stream_refs_.push_back(&stream);
        }
        for (size_t i = 0; i < chapter_list.size(); ++i) {
            HostChapter &chapter = chapters_[i];
            chapter.id = static_cast<int32_t>(i);
            chapter.time_base_num = 1;
            chapter.time_base_den = static_cast<int32_t>(kMillisecondsPerSecond);
            chapter.start = chapter_list[i].start_ms;
            chapter.metadata = dictionary();
            set(chapter.metadata, MKV_METADATA_TITLE, chapter_list[i].title);
            chapter_refs_.push_back(&chapter);
        }
        context_.descriptor = job.descriptor;
        context_.muxer_slot = slot_.data();
        context_.output = output;
        context_.stream_count = static_cast<uint32_t>(streams_.size());
        context_.streams = stream_refs_.empty() ? nullptr : stream_refs_.data();
        context_.chapter_count = static_cast<uint32_t>(chapters_.size());
        context_.chapters = chapter_refs_.empty() ? nullptr : chapter_refs_.data();
        set_format_options(job.format, reserved_space);
    }
    ~CHostRecords()
    {
        host_format_options_set(&context_, nullptr);
        for (HostStream &stream : streams_) {
            host_stream_forget(&stream);
        }
        for (HostDictionary *dictionary : dictionaries_) {
            host_dictionary_free(dictionary);
        }
    }
    CHostRecords(const CHostRecords &) = delete;
    CHostRecords &operator=(const CHostRecords &) = delete;

    HostFormatContext *context() { return &context_; }

  private:
    void set_format_options(const CFormatSettings &format, int64_t reserved_space)
    {
        HostDictionary *options = dictionary();
        if (format.date_utc) {
            set(options, MKV_OPTION_DATE_UTC, std::to_string(*format.date_utc));
        }
        if (format.cue_point_per_cluster) {
            set(options, MKV_OPTION_CUE_POINTS, MKV_CUE_POINTS_CLUSTERS);
        }
        if (reserved_space > 0) {
            set(options, MKV_OPTION_RESERVED_SPACE, std::to_string(reserved_space));
        }
        set(options, MKV_OPTION_TITLE, format.title);
        set_tags(options, format.tags);
        if (host_format_options_set(&context_, options) != 0) {
            throw CInputError("out of memory");
        }
    }
    HostDictionary *dictionary()
    {
        HostDictionary *dictionary = host_dictionary_create();
        if (dictionary == nullptr) {
            throw CInputError("out of memory");
        }
        dictionaries_.push_back(dictionary);
        return dictionary;
    }
    static void set(HostDictionary *dictionary, const char *key, const std::string &value)
    {
        if (!value.empty() && host_dictionary_set(dictionary, key, value.c_str()) != 0) {
            throw CInputError("out of memory");
        }
    }
    // The tags as the entries tag:1, tag:2, ... of NAME=VALUE.
    static void set_tags(HostDictionary *dictionary, const std::vector<CTrackTag> &tags)
    {
        for (size_t i = 0; i < tags.size(); ++i) {
            const std::string key = MKV_TAG_KEY_PREFIX + std::to_string(i + 1);
            set(dictionary, key.c_str(), tags[i].name + MKV_TAG_NAME_END + tags[i].value);
        }
    }

    std::vector<HostCodecContext> codecs_;
    std::vector<HostStream> streams_;
    std::vector<HostStream *> stream_refs_;
    std::vector<HostChapter> chapters_;
    std::vector<HostChapter *> chapter_refs_;
    std::vector<HostDictionary *> dictionaries_;
    // The plug-in's private memory, zeroed and aligned for any ordinary type. private_size is
    // rounded up to whole elements: where max_align_t takes 32 bytes, a size of 100 gives (100 +
    // 31) / 32 = 4 elements, or 128 bytes.
    std::vector<std::max_align_t> slot_;
    HostFormatContext context_{};
};

CReportContext report_context(const CMuxJob &job)
{
    CReportContext context;
    for (const CMuxTrack &track : job.tracks) {
        context.streams.push_back(
            CStreamOrigin{track.input_name, track.index_in_input, track.input_tracks});
    }
    context.webm_advice = job.webm_advice;
    return context;
}

// Throws when the step failed: a write error of the output first (it is the
// cause of what follows), then a negative status or a report of the plug-in
// (about an input: as the input's; else naming the step). `detail` goes
// after the input's name of a report about an input.
void check_step(const CMuxJob &job, const std::string &step, int32_t status,
                const HostByteOutput *output, const std::string &output_name,
                const std::string &detail = std::string())
{
    if (const int32_t error = host_output_error(output)) {
        throw CInputError("writing " + output_name + " failed: " + std::strerror(error));
    }
    if (status < 0 || host_error_report_count() > 0) {
        const CPluginReport report = plugin_report(status, report_context(job), detail);
        if (report.about_input) {
            throw CNamedInputError(report.text);
        }
        throw CInputError(step + " failed: " + report.text);
    }
}

// Throws when the header failed: what the plug-in refused of the tracks.
void check_header_step(const CMuxJob &job, int32_t status)
{
    if (status < 0 || host_error_report_count() > 0) {
        const CPluginReport report = plugin_report(status, report_context(job));
        if (report.about_input) {
            throw CNamedInputError(report.text);
        }
        throw CInputError("the plug-in refused the tracks (write_header failed): " + report.text);
    }
}

// Owns a byte output and closes it.
class COutputHandle {
  public:
    // Takes ownership of the output. It reads errno for the message, so it has to be constructed
    // directly from the opening call, with nothing in between that could change errno.
    explicit COutputHandle(HostByteOutput *output) : output_(output)
    {
        if (output_ == nullptr) {
            throw CInputError(std::string("cannot open the output: ") + std::strerror(errno));
        }
    }
    ~COutputHandle() { host_output_close(output_); }
    COutputHandle(const COutputHandle &) = delete;
    COutputHandle &operator=(const COutputHandle &) = delete;

    HostByteOutput *get() const { return output_; }
    // Closes the output; its first recorded error or 0.
    int32_t close()
    {
        HostByteOutput *output = output_;
        // Cleared first, so the destructor does not pass the same output on for closing again.
        output_ = nullptr;
        return host_output_close(output);
    }

  private:
    HostByteOutput *output_;
};

// Drives the plug-in's header and trailer for one output; ends the
// plug-in's context (write_trailer) when a step threw before the trailer.
class CPluginRun {
  public:
    CPluginRun(const MuxerDescriptor *descriptor, HostFormatContext *context)
        : descriptor_(descriptor), context_(context)
    {
    }
    // Runs while an exception unwinds. The trailer's status is dropped here, since the exception
    // already carries the cause.
    ~CPluginRun()
    {
        if (open_) {
            descriptor_->write_trailer(context_);
        }
    }
    CPluginRun(const CPluginRun &) = delete;
    CPluginRun &operator=(const CPluginRun &) = delete;

    int32_t header()
    {
        // Clears earlier reports, so that those counted afterwards belong to this step and not,
        // say, to the rehearsal.
        host_error_reset();
        // Set before the call, so that a header that fails is also followed by write_trailer.
        open_ = true;
        return descriptor_->write_header(context_);
    }
    int32_t trailer()
    {
        host_error_reset();
        // Cleared before the call, so that a failing trailer is not run a second time by the
        // destructor.
        open_ = false;
        return descriptor_->write_trailer(context_);
    }

  private:
    const MuxerDescriptor *descriptor_;
    HostFormatContext *context_;
    bool open_ = false;
};

// The output's destination: a temporary file renamed when complete,
// standard output's file written in place, or a stream written in order.
class CMuxOutput {
  public:
    explicit CMuxOutput(const COutputTarget &target) : target_(target)
    {
        if (target_.in_place) {
            in_place_ = std::make_unique<CInPlaceOutput>(STDOUT_FILENO);
        } else if (!target_.stream) {
            file_ = std::make_unique<CSafeOutput>(target_);
        }
    }
    ~CMuxOutput() { close_output_stream(target_, fd_); }
    CMuxOutput(const CMuxOutput &) = delete;
    CMuxOutput &operator=(const CMuxOutput &) = delete;

    HostByteOutput *open()
    {
        if (file_) {
            return host_output_open_file(file_->temp_path().c_str());
        }
        if (in_place_) {
            return in_place_->open();
        }
        // A reader that goes away makes writes fail (EPIPE), reported as
        // the output's write error, instead of ending the program.
        ::signal(SIGPIPE, SIG_IGN);
        fd_ = open_output_stream(target_);
        return host_output_open_stream(fd_);
    }
    void commit()
    {
        if (file_) {
            file_->commit();
        }
        if (in_place_) {
            in_place_->commit(target_.name);
        }
    }

  private:
    const COutputTarget &target_;
    std::unique_ptr<CSafeOutput> file_;
    std::unique_ptr<CInPlaceOutput> in_place_;
    int fd_ = -1;
};

// Must come before CHostRecords, which reads private_size through the pointer and converts it to
// an unsigned size, where a negative value would become huge.
void check_descriptor(const MuxerDescriptor *descriptor)
{
    if (descriptor == nullptr || descriptor->write_header == nullptr ||
        descriptor->write_packet == nullptr || descriptor->write_trailer == nullptr ||
        descriptor->private_size < 0 || descriptor->private_size > kMaxPrivateSize) {
        throw CInputError("the plug-in's descriptor is not usable");
    }
}

HostPacket host_packet(const CInputPacket &packet, size_t track, int64_t offset_ms)
{
    HostPacket host{};
    host.pts = packet.pts_ms - offset_ms;
    host.data = packet.data;
    host.size = packet.size;
    host.stream_index = static_cast<int32_t>(track);
    host.flags = packet.key ? HOST_PACKET_FLAG_KEY : 0u;
    // Durations are 32-bit for the plug-in (of subtitle_duration it reads
    // the low 32 bits): longer ones are cut to the largest it can take.
    host.duration = static_cast<int32_t>(std::clamp<int64_t>(packet.duration_ms, 0, INT32_MAX));
    host.subtitle_duration = host.duration;
    return host;
}

// Where what a reader plays of the packet ends: its end less the delay a
// decoder drops at the track's start.
int64_t played_end_ms(const CMuxJob &job, size_t track, const CInputPacket &packet)
{
    const int64_t delay_ms = scale_rounded(job.tracks[track].input->codec_delay_ns(),
                                           kMillisecondsPerSecond, kNanosecondsPerSecond);
    return packet.pts_ms + packet.duration_ms - delay_ms;
}

std::string packet_time(const CInputPacket &packet)
{
    return "packet at " + std::to_string(packet.pts_ms) + " ms";
}

std::string packet_step(const CMuxJob &job, size_t track, const CInputPacket &packet)
{
    return "write_packet (" + job.tracks[track].input_name + ", " + packet_time(packet) + ")";
}

// The tracks of the job read once more from their start, for the dry run;
// none when one of them cannot be read twice. Each input is opened once.
std::vector<std::unique_ptr<CInputTrack>> reopen_tracks(const CMuxJob &job)
{
    std::vector<std::unique_ptr<CInputTrack>> tracks(job.tracks.size());
    std::vector<std::pair<const CReopenInput *, CTrackList>> opened;
    for (size_t i = 0; i < job.tracks.size(); ++i) {
        const CMuxTrack &track = job.tracks[i];
        if (!track.reopen) {
            return {};
        }
        auto input = std::find_if(opened.begin(), opened.end(), [&](const auto &entry) {
            return entry.first == track.reopen.get();
        });
        if (input == opened.end()) {
            const CWarningScope scope(track.input_name);
            opened.emplace_back(track.reopen.get(), (*track.reopen)());
            input = opened.end() - 1;
        }
        CTrackList &list = input->second;
        if (track.index_in_input >= list.size() || !list[track.index_in_input]) {
            throw CInputError(track.input_name + ": the input gave other tracks when read again");
        }
        tracks[i] = std::move(list[track.index_in_input]);
    }
    return tracks;
}

struct CPacketsFed {
    int64_t played_end_ms = 0;
    int64_t packets = 0;
};

// Hands every packet of the tracks, interleaved by time, to the plug-in.
CPacketsFed feed_packets(const CMuxJob &job, const std::vector<CInputTrack *> &inputs,
                         HostFormatContext *context, const std::string &output_name,
                         CProgressLine &progress)
{
    std::vector<std::string> names;
    for (const CMuxTrack &track : job.tracks) {
        names.push_back(track.input_name);
    }
    CInterleaver interleaver(inputs, names);
    HostByteOutput *output = context->output;
    CPacketsFed fed;
    CInputPacket packet;
    size_t track = 0;
    while (interleaver.next(packet, track)) {
        // No report since write_header: any report now is this packet's.
        HostPacket host = host_packet(packet, track, 0);
        const int32_t status = job.descriptor->write_packet(context, &host);
        // An input cut short while read fails the mux before its zeros
        // could pass for data.
        check_inputs_intact();
        if (status < 0 || host_error_report_count() > 0 || host_output_error(output) != 0) {
            check_step(job, packet_step(job, track, packet), status, output, output_name,
                       packet_time(packet));
        }
        fed.played_end_ms = std::max(fed.played_end_ms, packet.pts_ms + packet.duration_ms);
        ++fed.packets;
        progress.update(interleaver.bytes_read(), interleaver.bytes_total(),
                        host_output_size(output));
    }
    progress.finish();
    check_inputs_intact_at_end();
    return fed;
}

// The header alone against a discarding output: the tracks the format
// cannot carry fail here, before any file is made.
void check_header(const CMuxJob &job, int64_t reserved_space)
{
    COutputHandle output(host_output_open_discard());
    CHostRecords records(job, job.chapters, output.get(), reserved_space);
    CPluginRun run(job.descriptor, records.context());
    check_header_step(job, run.header());
    check_step(job, "write_trailer", run.trailer(), output.get(), "the output");
}

// The whole mux against a discarding output with the default room for the
// Cues, keeping what the trailer writes after the last cluster: the cue
// points of Cues that did not fit into that room.
int64_t count_cue_points_by_dry_run(const CMuxJob &job,
                                    std::vector<std::unique_ptr<CInputTrack>> tracks)
{
    std::vector<CInputTrack *> inputs;
    for (const auto &track : tracks) {
        inputs.push_back(track.get());
    }
    COutputHandle output(host_output_open_discard());
    CHostRecords records(job, job.chapters, output.get(), 0);
    CPluginRun run(job.descriptor, records.context());
    check_header_step(job, run.header());
    CProgressLine progress(false);
    feed_packets(job, inputs, records.context(), "the output", progress);
    if (host_output_keep_from(output.get(), host_output_size(output.get())) != 0) {
        throw CInputError("the dry run's output cannot keep the file's end");
    }
    check_step(job, "write_trailer", run.trailer(), output.get(), "the output");
    int64_t size = 0;
    const uint8_t *tail = host_output_memory_data(output.get(), &size);
    return count_cue_points(CByteView(tail, static_cast<size_t>(size)));
}

// The dry run: checks the header and chooses the room for the Cues.
void dry_run(const CMuxJob &job, CMuxSummary &summary)
{
    if (job.output.stream) {
        // A live file keeps no Cues.
        check_header(job, 0);
        return;
    }
    std::vector<std::unique_ptr<CInputTrack>> tracks;
    {
        // The inputs said their warnings when the mux opened them.
        const CHeldWarnings opening;
        tracks = reopen_tracks(job);
    }
    if (tracks.empty()) {
        summary.reserved_space = reserved_space_for(kUncountedCuePoints);
        check_header(job, summary.reserved_space);
        return;
    }
    // The mux says the inputs' warnings when it reads them; those of a dry
    // run that fails are said before its error.
    CHeldWarnings reading;
    try {
        summary.cue_points = count_cue_points_by_dry_run(job, std::move(tracks));
    } catch (const std::exception &) {
        reading.replay();
        throw;
    }
    summary.reserved_space = reserved_space_for(summary.cue_points);
}

// One output file (or stream) of the mux: its destination, the plug-in's
// header when it opens, the trailer and the rename when it is finished.
class CPartWriter {
  public:
    CPartWriter(const CMuxJob &job, const COutputTarget &target,
                const std::vector<CChapter> &chapters, int64_t offset_ms, int64_t reserved_space)
        : job_(job), target_(target), destination_(target_), handle_(destination_.open()),
          records_(job, chapters, handle_.get(), reserved_space),
          run_(job.descriptor, records_.context()), offset_ms_(offset_ms)
    {
        if (job.fail_writes_after > 0) {
            host_output_fail_writes_after(handle_.get(), job.fail_writes_after);
        }
        check_step(job_, "write_header", run_.header(), handle_.get(), target_.name);
    }
    CPartWriter(const CPartWriter &) = delete;
    CPartWriter &operator=(const CPartWriter &) = delete;

    void write(const CInputPacket &packet, size_t track)
    {
        // No report since write_header: any report now is this packet's.
        HostPacket host = host_packet(packet, track, offset_ms_);
        const int32_t status = job_.descriptor->write_packet(records_.context(), &host);
        // An input cut short while read fails the mux before its zeros
        // could pass for data.
        check_inputs_intact();
        HostByteOutput *output = handle_.get();
        if (status < 0 || host_error_report_count() > 0 || host_output_error(output) != 0) {
            check_step(job_, packet_step(job_, track, packet), status, output, target_.name,
                       packet_time(packet));
        }
    }
    int64_t size() const { return host_output_size(handle_.get()); }
    // The trailer, the close and the rename; the bytes written.
    int64_t finish()
    {
        HostByteOutput *output = handle_.get();
        check_step(job_, "write_trailer", run_.trailer(), output, target_.name);
        const int64_t bytes = host_output_size(output);
        if (const int32_t error = handle_.close()) {
            throw CInputError("writing " + target_.name + " failed: " + std::strerror(error));
        }
        destination_.commit();
        return bytes;
    }

  private:
    const CMuxJob &job_;
    COutputTarget target_;
    CMuxOutput destination_;
    COutputHandle handle_;
    CHostRecords records_;
    CPluginRun run_;
    int64_t offset_ms_;
};

bool is_cut_point(const CMuxJob &job, size_t track, const CInputPacket &packet, bool has_video)
{
    return !has_video ||
           (job.tracks[track].input->codec().media_type == HOST_MEDIA_VIDEO && packet.key);
}

bool has_video_track(const CMuxJob &job)
{
    for (const CMuxTrack &track : job.tracks) {
        if (track.input->codec().media_type == HOST_MEDIA_VIDEO) {
            return true;
        }
    }
    return false;
}

// The target of the next part: NAME-00N.EXT beside the output.
COutputTarget part_target(const CMuxJob &job, size_t part)
{
    COutputTarget target = resolve_output(part_name(job.output.name, part));
    if (target.stream) {
        throw CInputError(target.name + " exists and is not a regular file");
    }
    check_output_is_no_input(target, job.input_paths);
    return target;
}

} // namespace

std::vector<CSplitPacket> read_split_packets(const std::vector<CInputTrack *> &tracks,
                                             const std::vector<std::string> &names)
{
    bool has_video = false;
    for (const CInputTrack *track : tracks) {
        has_video = has_video || track->codec().media_type == HOST_MEDIA_VIDEO;
    }
    CInterleaver interleaver(tracks, names);
    std::vector<CSplitPacket> packets;
    CInputPacket packet;
    size_t track = 0;
    while (interleaver.next(packet, track)) {
        const bool video = tracks[track]->codec().media_type == HOST_MEDIA_VIDEO;
        packets.push_back(CSplitPacket{packet.pts_ms, packet.order_ms(), packet.size,
                                       !has_video || (video && packet.key)});
    }
    return packets;
}

void check_mux_header(const CMuxJob &job)
{
    check_descriptor(job.descriptor);
    check_header(job, 0);
}

CMuxSummary run_mux(const CMuxJob &job)
{
    check_descriptor(job.descriptor);
    CMuxSummary summary;
    // A part holds no more cue points than the whole.
    dry_run(job, summary);

    CProgressLine progress(job.show_progress);
    std::vector<CInputTrack *> inputs;
    std::vector<std::string> names;
    for (const CMuxTrack &track : job.tracks) {
        inputs.push_back(track.input);
        names.push_back(track.input_name);
    }
    CInterleaver interleaver(inputs, names);
    const bool split = job.split.mode != ESplitMode::none;
    const bool has_video = has_video_track(job);
    CSplitter splitter(job.split, job.chapters);
    if (job.has_cuts) {
        splitter.use_cuts(job.cuts);
    }

    std::unique_ptr<CPartWriter> part;
    // The part before a cut takes the packets of the other tracks that
    // start before the cut's key frame is shown; it ends at the first
    // packet decoded from then on.
    std::unique_ptr<CPartWriter> previous;
    int64_t cut_ms = 0;
    CInputPacket packet;
    size_t track = 0;
    for (int64_t index = 0; interleaver.next(packet, track); ++index) {
        if (previous && packet.order_ms() >= cut_ms) {
            summary.bytes += previous->finish();
            previous.reset();
        }
        const CSplitPacket seen{packet.pts_ms, packet.order_ms(), packet.size,
                                is_cut_point(job, track, packet, has_video)};
        if (split && splitter.cuts_before(seen, index, part ? part->size() : 0)) {
            if (previous) {
                summary.bytes += previous->finish();
            }
            previous = std::move(part);
            cut_ms = packet.pts_ms;
        }
        if (!part && split) {
            // A part's times start where its first key frame is shown (the
            // first part's where the whole's do).
            const int64_t offset = job.split.keep_times || index == 0 ? 0 : packet.pts_ms;
            const COutputTarget target = part_target(job, summary.parts.size() + 1);
            summary.parts.push_back(target.name);
            part = std::make_unique<CPartWriter>(job, target,
                                                 splitter.chapters_from(packet.pts_ms, offset),
                                                 offset, summary.reserved_space);
        } else if (!part) {
            part = std::make_unique<CPartWriter>(job, job.output, job.chapters, 0,
                                                 summary.reserved_space);
        }
        const bool before_cut = previous && !seen.cut_point && packet.pts_ms < cut_ms &&
                                job.tracks[track].input->codec().media_type != HOST_MEDIA_VIDEO;
        (before_cut ? previous : part)->write(packet, track);
        summary.duration_ms = std::max(summary.duration_ms, played_end_ms(job, track, packet));
        ++summary.packets;
        progress.update(interleaver.bytes_read(), interleaver.bytes_total(),
                        summary.bytes + part->size());
    }
    progress.finish();
    check_inputs_intact_at_end();
    if (previous) {
        summary.bytes += previous->finish();
    }
    if (part) {
        summary.bytes += part->finish();
    }
    return summary;
}
