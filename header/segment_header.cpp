// The file's head up to and including Info.
#include "header/segment_header.h"

#include <algorithm>
#include <ctime>
#include <string>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVersion.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxVersion.h>

#include "codecs/codec_table.h"
#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "header/binary_copy.h"
#include "header/reserved_space.h"
#include "header/segment_uid.h"
#include "header/text_conversion.h"
#include "header/track_entries.h"
#include "header/track_values.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

using namespace libebml;
using namespace libmatroska;

namespace {

// The DocTypeVersion the track entries need: what each codec's row says,
// and 4 for a stream whose host states a codec delay (CodecDelay). (An
// output of more streams than a file can carry is refused with its tracks.)
uint64_t tracks_doc_type_version(const HostFormatContext &context)
{
    uint64_t version = kDocTypeVersion;
    if (context.streams == nullptr || context.stream_count > kMaxTrackCount) {
        return version;
    }
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream *stream = context.streams[i];
        if (stream == nullptr || stream->codec == nullptr) {
            continue;
        }
        if (const CCodecRow *row = find_codec(stream->codec->codec_id)) {
            version = std::max(version, row->doc_type_version);
        }
        if (host_metadata_get(stream->metadata, kMetadataCodecDelay, nullptr, 0) != nullptr) {
            version = std::max(version, kDocTypeVersion4);
        }
    }
    return version;
}

// The version is that of the newest element the file holds; readers of
// version 2 read it all the same. Elements of version 4 that only the
// packets bring raise it in the trailer, in place.
void write_ebml_head(IOCallback &io, EDocKind kind, uint64_t doc_type_version,
                     CSegmentLayout &layout)
{
    EbmlHead head;
    GetChild<EDocType>(head).SetValue(kind == EDocKind::webm ? kDocTypeWebm : kDocTypeMatroska);
    EDocTypeVersion &version = GetChild<EDocTypeVersion>(head);
    layout.doc_type_version = doc_type_version;
    version.SetValue(layout.doc_type_version);
    GetChild<EDocTypeReadVersion>(head).SetValue(kDocTypeReadVersion);
    head.Render(io, true, false, false);
    // One value byte follows the element's head.
    layout.doc_type_version_position = version.GetElementPosition() + version.HeadSize();
}

// The segment's ID and a 5-byte size field holding "unknown": a file cut
// short before the trailer still reads to its end.
void write_segment_head(IOCallback &io)
{
    uint8_t bytes[kMaxIdLength + kSegmentSizeLength];
    CByteCursor cursor(bytes);
    cursor.put_id(kIdSegment);
    cursor.put_size(kSegmentUnknownSize, kSegmentSizeLength);
    io.write(bytes, cursor.written());
}

std::string muxing_app()
{
    return "libebml v" + EbmlCodeVersion + " + libmatroska v" + KaxCodeVersion;
}

void fill_info(KaxInfo &info, EDocKind kind, bool with_duration, const CHeadOptions &options)
{
    GetChild<KaxTimecodeScale>(info).SetValue(kTimecodeScaleNs);
    GetChild<KaxMuxingApp>(info).SetValue(utf8_to_utfstring(muxing_app().c_str()));
    GetChild<KaxWritingApp>(info).SetValue(utf8_to_utfstring(kWritingApp));
    if (with_duration) {
        GetChild<KaxDuration>(info).SetValue(0.0);
    }
    // Seconds since 1970 in 64 bits, so dates after 2038 stay right.
    GetChild<KaxDateUTC>(info).SetEpochDate(
        static_cast<int64>(options.date_utc ? *options.date_utc : std::time(nullptr)));
    if (!options.title.empty()) {
        GetChild<KaxTitle>(info).SetValue(utf8_to_utfstring(options.title.c_str()));
    }
    // WebM has no SegmentUID.
    if (kind == EDocKind::webm) {
        return;
    }
    uint8_t uid[kSegmentUidSize];
    make_segment_uid(uid);
    set_binary_copy(GetChild<KaxSegmentUID>(info), uid, kSegmentUidSize);
}

} // namespace

void write_file_head(IOCallback &io, const HostFormatContext &context, EDocKind kind, bool seekable,
                     const CHeadOptions &options, CSegmentLayout &layout)
{
    // A LanguageBCP47 and a Colour are elements of version 4 too.
    const uint64_t version = languages_need_version_4(context, kind) || options.colour
                                 ? std::max(tracks_doc_type_version(context), kDocTypeVersion4)
                                 : tracks_doc_type_version(context);
    write_ebml_head(io, kind, version, layout);

    // Info is complete before the segment header is written: a failure
    // while building it leaves only the EBML head.
    KaxInfo info;
    fill_info(info, kind, seekable, options);

    layout.segment_position = io.getFilePointer();
    write_segment_head(io);
    layout.data_start = io.getFilePointer();
    write_head_space(io, options.reserved_space, layout);

    info.Render(io, true, false, false);
    layout.info_position = info.GetElementPosition();
    if (const KaxDuration *duration = FindChild<KaxDuration>(info)) {
        layout.duration_position = duration->GetElementPosition();
    }
}
