/*
 * matroskaenc: the muxer plug-in's exported boundary.
 *
 * A host loads libmatroskaenc.so, calls GetMatroskaMuxer() or GetWebmMuxer()
 * and drives one output through the descriptor's three callbacks:
 * write_header once, write_packet zero or more times, write_trailer once.
 * Every callback returns 0 on success and a negative value on failure; the
 * cause of a failure inside the plug-in is reported into the host's error
 * sink (GetVandrelException, see error_sink.h) exactly once. A call that
 * finds no muxer context (no context or private area given, or write_packet
 * or write_trailer after write_trailer) returns -1 without a report.
 * write_packet returns 0 when only a packet's cue point was refused (that is
 * reported); every other reported packet failure returns -1. A second
 * write_header for a private area that holds a muxer context is refused
 * (-1, reported) and leaves that context as it was; the private area must
 * be zeroed before the first write_header. write_trailer after a failed
 * write_header releases the context and returns -1 without a report of its
 * own: the header's report stays the last one.
 *
 * Every block is handed to the byte output during its write_packet. An
 * output whose host_seek cannot return to the current position (a pipe) is
 * written as a live file: nothing is rewritten later, clusters and the
 * segment keep the "unknown" size, Info has no Duration and nothing follows
 * the last cluster.
 */
#ifndef MATROSKAENC_MUXER_H
#define MATROSKAENC_MUXER_H

#include <stdint.h>

#include "matroskaenc/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MATROSKAENC_API __attribute__((visibility("default")))
#else
#define MATROSKAENC_API
#endif

/* The descriptors' names; a host picks the output format by them. */
#define MUXER_NAME_MATROSKA "lib_matroska"
#define MUXER_NAME_WEBM "webm"

/* Number of reserved words at the end of a descriptor (all zero). */
#define MUXER_DESCRIPTOR_RESERVED_WORDS 6

/*
 * The constant record each export returns. The host reads it and never
 * writes it.
 */
struct MuxerDescriptor {
    const char *name;        /* MUXER_NAME_MATROSKA or MUXER_NAME_WEBM (WebM output) */
    const char *description; /* human-readable format name */
    const char *mime_type;   /* "video/x-matroska" or "video/webm" */
    const char *extensions;  /* "mkv" or "webm" */
    /* Bytes the host allocates per output and hands over as muxer_slot.
     * The plug-in keeps its per-output context reference in the first
     * word, so this is the size of a pointer. */
    int32_t private_size;
    int32_t default_audio_codec; /* host codec identifier offered for audio */
    int32_t default_video_codec; /* host codec identifier offered for video */
    int32_t (*write_header)(HostFormatContext *context);
    int32_t (*write_packet)(HostFormatContext *context, HostPacket *packet);
    int32_t (*write_trailer)(HostFormatContext *context);
    int32_t flags; /* handed to the host unchanged */
    int32_t reserved[MUXER_DESCRIPTOR_RESERVED_WORDS];
};

/* The descriptor of Matroska output (name "lib_matroska"). */
MATROSKAENC_API const MuxerDescriptor *GetMatroskaMuxer(void);
/* The descriptor of WebM output (name "webm"). */
MATROSKAENC_API const MuxerDescriptor *GetWebmMuxer(void);

/* Signature of both exports, for hosts that look them up with dlsym. */
typedef const MuxerDescriptor *(*GetMuxerFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
