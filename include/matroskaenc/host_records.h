/*
 * matroskaenc: the host's records, as the plug-in reads them.
 *
 * The host owns every record: it fills them before write_header and keeps
 * them valid and unchanged until write_trailer has returned, except for the
 * three fields the plug-in writes (HostStream.frame_counter,
 * HostCodecContext.label and HostCodecContext.codec_tag). A host may append
 * fields of its own after the listed ones; the plug-in touches only these.
 * All timestamps and durations the host hands over after write_header are
 * milliseconds (the plug-in switches every stream to a 1/1000 time base).
 */
#ifndef MATROSKAENC_HOST_RECORDS_H
#define MATROSKAENC_HOST_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MuxerDescriptor MuxerDescriptor;
/* Opaque to the plug-in: handed only to the host's byte services. */
typedef struct HostByteOutput HostByteOutput;
/* Opaque to the plug-in: read only with host_metadata_get. */
typedef struct HostDictionary HostDictionary;

/* Size of HostCodecContext.label, terminating zero included. */
#define HOST_LABEL_SIZE 32

/* Codec parameters of one stream. */
typedef struct HostCodecContext {
    int32_t bit_rate;            /* average bits per second */
    uint32_t coding_flags;       /* HOST_CODING_FLAG_* bits */
    const uint8_t *codec_config; /* configuration bytes, may be NULL */
    int32_t codec_config_size;   /* bytes in codec_config, 0 when none */
    int32_t width;               /* pixels */
    int32_t height;              /* pixels */
    int32_t sample_rate;         /* samples per second */
    int32_t channels;            /* audio channel count */
    int32_t sample_format;       /* host sample-format code (HOST_SAMPLE_FORMAT_*) */
    int32_t frame_size;          /* samples per audio frame */
    char label[HOST_LABEL_SIZE]; /* written: language of a text subtitle stream */
    int32_t media_type;          /* HOST_MEDIA_* */
    uint32_t codec_id;           /* host codec identifier (HOST_CODEC_*) */
    uint32_t codec_tag;          /* FourCC or format tag, 0 = not given; may be written */
    int32_t block_align;         /* bytes per audio block, 0 = derive */
    int32_t coded_bit_depth;     /* bits per coded sample, 0 = not given */
} HostCodecContext;

/* One stream of an output. */
typedef struct HostStream {
    HostCodecContext *codec;
    int64_t frame_counter;    /* read order of the next SSA/ASS line; written */
    uint32_t track_flags;     /* 0 = not given; otherwise bit 0 is the enabled flag */
    int32_t pixel_aspect_num; /* 0 = not given */
    int32_t pixel_aspect_den;
    /* Keys the plug-in reads (metadata_keys.h): "description" (track name), "language",
     * "default" and "forced" ("0" or "1": FlagDefault, written 1 without
     * the key, and FlagForced, written 0 without it), "default_duration"
     * (decimal nanoseconds per frame or audio block of a constant-rate
     * stream: the track's DefaultDuration, written only with the key),
     * "codec_delay" and the track's tags "tag:1", "tag:2", ... ("NAME=VALUE").
     * A stream of media type HOST_MEDIA_ATTACHMENT is a file attached to
     * the output, not a track: its codec_config holds the file's bytes and
     * its metadata "filename", "mimetype" and "description" name it. */
    HostDictionary *metadata;
} HostStream;

/* One chapter. */
typedef struct HostChapter {
    int32_t id;            /* chapter UID written is id + 1 */
    int32_t time_base_num; /* time base of start */
    int32_t time_base_den;
    int64_t start;            /* in time-base units */
    HostDictionary *metadata; /* key "title" */
} HostChapter;

/* One compressed packet, valid for one write_packet call. */
typedef struct HostPacket {
    int64_t pts;               /* milliseconds */
    const uint8_t *data;       /* payload, may be NULL */
    int32_t size;              /* payload bytes */
    int32_t stream_index;      /* below HostFormatContext.stream_count */
    uint32_t flags;            /* HOST_PACKET_FLAG_KEY */
    int32_t duration;          /* milliseconds, audio and video */
    int64_t subtitle_duration; /* milliseconds, subtitles; low 32 bits used */
} HostPacket;

/* One output. */
typedef struct HostFormatContext {
    const MuxerDescriptor *descriptor; /* the descriptor chosen; its name selects the format */
    void *muxer_slot;                  /* host-allocated area of private_size bytes */
    HostByteOutput *output;            /* where the file's bytes go */
    uint32_t stream_count;
    HostStream **streams; /* stream_count entries */
    uint32_t chapter_count;
    HostChapter **chapters; /* chapter_count entries, host order */
} HostFormatContext;

/* One dictionary entry, as host_metadata_get returns it. */
typedef struct HostMetadataTag {
    const char *key;
    const char *value; /* UTF-8 */
} HostMetadataTag;

#ifdef __cplusplus
}
#endif

#endif
