// The files attached to an output: its streams of media type
// HOST_MEDIA_ATTACHMENT, each an AttachedFile (FileName, FileMediaType,
// FileDescription when given, FileData, FileUID) of one Attachments element
// written before the clusters. The element is rendered by hand, so that the
// file's bytes go from the host's buffer to the output without a copy.
#ifndef MATROSKAENC_HEADER_ATTACHMENTS_H
#define MATROSKAENC_HEADER_ATTACHMENTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <ebml/IOCallback.h>

#include "header/doc_kind.h"
#include "matroskaenc/host_records.h"

struct CAttachment {
    std::string name;        // FileName, UTF-8
    std::string media_type;  // FileMediaType, printable ASCII
    std::string description; // FileDescription, UTF-8; empty: not written
    const uint8_t *data = nullptr;
    uint64_t size = 0;
    uint64_t uid = 0; // FileUID, never 0
};

class CAttachments {
  public:
    // Reads every attachment stream before anything is written. Raises,
    // naming the stream and its file, in a WebM output, for an attachment
    // without a file name, with a media type that is not printable ASCII,
    // or whose bytes are missing.
    CAttachments(const HostFormatContext &context, EDocKind kind);

    bool empty() const { return files_.empty(); }
    const std::vector<CAttachment> &files() const { return files_; }

    // Writes the Attachments element at the output's position and returns
    // where it starts; nothing without attachments.
    std::optional<uint64_t> write(libebml::IOCallback &io) const;

  private:
    std::vector<CAttachment> files_;
};

#endif
