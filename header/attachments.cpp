/*
 * Collects the attachment streams of an output and writes them as one Attachments element. The
 * constructor reads and checks each such stream and gives it a UID, so a bad one is refused before
 * write() is called. write() goes over the files twice: once to add up the sizes that the outer
 * head must state, once to put out the bytes. The size functions and the write functions therefore
 * have to change together. The records only point to the file bytes, so the host's buffers must
 * stay valid and unchanged until write() is done.
 */
#include "header/attachments.h"

#include <cstring>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "errors/base_exception.h"
#include "header/segment_uid.h"
#include "header/stream_metadata.h"
#include "header/text_conversion.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/metadata_keys.h"

namespace {

// The head of an AttachedFile and its elements before FileData, at most:
// IDs, 8-byte size fields and the FileUID's 8 value bytes.
constexpr size_t kMostHeadBytes = 64;
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

std::string stream_name(uint32_t index)
{
    return "Stream " + std::to_string(index);
}

// read_attachment relies on this not returning: after its checks it uses the file name and the
// data without testing them again.
[[noreturn]] void refuse(int32_t code, uint32_t index, const std::string &what)
{
    const std::string message = stream_name(index) + ": " + what;
    MKV_RAISE(code, message.c_str());
}

// An empty text fails, so a media type set to \"\" is refused, while a missing one gets the
// default. Bytes from 0x80 up fail whether char is signed or not: they are either below 0x20 or
// above 0x7E.
bool is_printable_ascii(const std::string &text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < kFirstPrintable || c > kLastPrintable) {
            return false;
        }
    }
    return true;
}

// A random FileUID other than those before it. Its top bit is set, so that
// it is never 0 and always takes 8 bytes: the file's layout does not depend
// on the draw.
constexpr uint64_t kUidTopBit = uint64_t{1} << 63;

uint64_t fresh_uid(const std::vector<CAttachment> &before)
{
    for (;;) {
        uint8_t random[kSegmentUidSize];
        make_segment_uid(random);
        uint64_t uid = 0;
        // Takes the first 8 random bytes; their order does not matter, as the number is only
        // compared and stored.
        std::memcpy(&uid, random, sizeof uid);
        uid |= kUidTopBit;
        bool taken = false;
        for (const CAttachment &file : before) {
            taken = taken || file.uid == uid;
        }
        if (!taken) {
            return uid;
        }
    }
}

CAttachment read_attachment(const HostStream &stream, uint32_t index, EDocKind kind)
{
    const char *name = metadata_value(stream, MKV_METADATA_FILENAME);
    // Comes before the name check, so the name may still be NULL here and is quoted only when
    // there is one.
    if (kind == EDocKind::webm) {
        const std::string file = name != nullptr ? " \"" + std::string(name) + "\"" : "";
        refuse(MKV_ERROR_UNSUPPORTED, index,
               "WebM carries no attachments; the attachment" + file + " cannot be written.");
    }
    if (name == nullptr || *name == '\0') {
        refuse(MKV_ERROR_WRITE, index,
               "an attachment needs its file name (metadata \"" MKV_METADATA_FILENAME "\").");
    }
    CAttachment file;
    // The trip through UTFstring makes the stored name, and the messages that quote it,
    // well-formed UTF-8.
    file.name = utf8_to_utfstring(name).GetUTF8();
    const std::string quoted = "attachment \"" + file.name + "\"";
    const char *media_type = metadata_value(stream, MKV_METADATA_MIMETYPE);
    file.media_type = media_type != nullptr ? media_type : MKV_DEFAULT_MIMETYPE;
    if (!is_printable_ascii(file.media_type)) {
        refuse(MKV_ERROR_WRITE, index,
               quoted +
                   ": metadata \"" MKV_METADATA_MIMETYPE
                   "\" must be a media type in printable ASCII such as \"font/ttf\", not \"" +
                   file.media_type + "\".");
    }
    if (const char *description = metadata_value(stream, MKV_METADATA_DESCRIPTION)) {
        file.description = utf8_to_utfstring(description).GetUTF8();
    }
    const HostCodecContext &codec = *stream.codec;
    // A negative size must stop here, since the cast below would turn -1 into 2^64 - 1. NULL with
    // size 0 passes: an empty file can be attached.
    if (codec.codec_config_size < 0 ||
        (codec.codec_config_size > 0 && codec.codec_config == nullptr)) {
        refuse(MKV_ERROR_BAD_POINTER, index,
               quoted + ": its bytes are missing (codec_config NULL or codec_config_size " +
                   std::to_string(codec.codec_config_size) + ").");
    }
    file.data = codec.codec_config;
    file.size = static_cast<uint64_t>(codec.codec_config_size);
    return file;
}

uint64_t text_size(uint32_t id, const std::string &text)
{
    return element_size(id, text.size());
}

// Must count exactly the elements that write_attached_file puts out, under the same condition for
// the description. Otherwise the stated size is wrong and a reader looks for the next element in
// the wrong place.
uint64_t attached_file_data_size(const CAttachment &file)
{
    uint64_t size = text_size(kIdFileName, file.name) +
                    text_size(kIdFileMediaType, file.media_type) +
                    element_size(kIdFileData, file.size) + uint_element_size(kIdFileUid, file.uid);
    if (!file.description.empty()) {
        size += text_size(kIdFileDescription, file.description);
    }
    return size;
}

void write_text(libebml::IOCallback &io, uint32_t id, const std::string &text)
{
    uint8_t head[kMaxIdLength + kMaxSizeLength];
    CByteCursor cursor(head);
    cursor.put_head(id, text.size());
    // The head goes out for an empty text too, because text_size counts it.
    io.write(head, cursor.written());
    if (!text.empty()) {
        io.write(text.data(), text.size());
    }
}

void write_attached_file(libebml::IOCallback &io, const CAttachment &file)
{
    uint8_t head[kMostHeadBytes];
    CByteCursor cursor(head);
    cursor.put_head(kIdAttachedFile, attached_file_data_size(file));
    cursor.put_uint_element(kIdFileUid, file.uid);
    io.write(head, cursor.written());
    write_text(io, kIdFileName, file.name);
    write_text(io, kIdFileMediaType, file.media_type);
    if (!file.description.empty()) {
        write_text(io, kIdFileDescription, file.description);
    }
    // The head buffer can be used again, since its earlier bytes are already written; the new
    // cursor starts at its front.
    CByteCursor data_head(head);
    data_head.put_head(kIdFileData, file.size);
    io.write(head, data_head.written());
    if (file.size > 0) {
        io.write(file.data, file.size);
    }
}

} // namespace

CAttachments::CAttachments(const HostFormatContext &context, EDocKind kind)
{
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream &stream = *context.streams[i];
        // A stream without a codec record has no media type to read and is passed over.
        if (stream.codec == nullptr || stream.codec->media_type != HOST_MEDIA_ATTACHMENT) {
            continue;
        }
        CAttachment file = read_attachment(stream, i, kind);
        // The draw comes before push_back, so files_ holds only the earlier files whose UIDs must
        // be avoided.
        file.uid = fresh_uid(files_);
        files_.push_back(std::move(file));
    }
}

std::optional<uint64_t> CAttachments::write(libebml::IOCallback &io) const
{
    if (files_.empty()) {
        return std::nullopt;
    }
    // Taken before the first write, so it is the offset of the element's ID.
    const uint64_t position = io.getFilePointer();
    uint64_t data_size = 0;
    for (const CAttachment &file : files_) {
        // element_size adds each file's own ID and size field to its data, as they are all content
        // of Attachments.
        data_size += element_size(kIdAttachedFile, attached_file_data_size(file));
    }
    uint8_t head[kMaxIdLength + kMaxSizeLength];
    CByteCursor cursor(head);
    cursor.put_head(kIdAttachments, data_size);
    io.write(head, cursor.written());
    for (const CAttachment &file : files_) {
        write_attached_file(io, file);
    }
    return position;
}
