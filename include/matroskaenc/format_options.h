/*
 * matroskaenc: options for a whole output.
 *
 * A host passes them through the optional service host_format_options
 * (host_services.h): a dictionary read with host_metadata_get, as stream
 * metadata is. A host that does not define the service passes none, and
 * every output is written as it is without options; no record changes for
 * them. Values are decimal or plain texts as each option says; a value that
 * is not one of them fails write_header with a report naming the option,
 * before anything is written.
 */
#ifndef MATROSKAENC_FORMAT_OPTIONS_H
#define MATROSKAENC_FORMAT_OPTIONS_H

/* Bytes reserved for the main seek head and, when they fit, the Cues: the
 * first 4096 behind the segment header, for the seek head and Cues that fit
 * there; the rest as a room right before the first cluster (behind Info,
 * Tracks and the head's other elements, which so stay within the file's
 * first few KiB, where players look for them). The trailer writes the Cues
 * into the first of the two they fit, with a Void for the rest; Cues that
 * fit neither follow the last cluster. From 4096, the
 * default, to MKV_MAX_RESERVED_SPACE. A host that knows its cue points
 * ahead (see MKV_CUE_POINT_SIZE) can reserve enough for them all. */
#define MKV_OPTION_RESERVED_SPACE "reserved_space"
#define MKV_MIN_RESERVED_SPACE 4096
#define MKV_MAX_RESERVED_SPACE 67108864
/* Bytes a cue point takes in the Cues at most (a subtitle cue point with
 * its CueDuration and CueRelativePosition), bytes of the Cues element's own
 * head, and of the smallest Void that fills what they leave: reserving
 * MKV_RESERVED_SPACE_FOR(n) is always enough for n cue points. */
#define MKV_CUE_POINT_SIZE 48
#define MKV_CUES_HEAD_SIZE 12
#define MKV_SMALLEST_VOID_SIZE 2
#define MKV_RESERVED_SPACE_FOR(cue_points)                                                         \
    (MKV_MIN_RESERVED_SPACE + MKV_CUES_HEAD_SIZE + MKV_SMALLEST_VOID_SIZE +                        \
     (cue_points)*MKV_CUE_POINT_SIZE)

/* The segment's DateUTC, in seconds since 1970-01-01 00:00:00 UTC, from 0
 * to 253402300799 (9999-12-31 23:59:59); the clock's time without it.
 * Files played together (the renditions of one presentation) share one. */
#define MKV_OPTION_DATE_UTC "date_utc"
#define MKV_MAX_DATE_UTC 253402300799

/* Which blocks the Cues index:
 * "key_frames" (the default): every video key frame, each pointing at its
 *     cluster (and at the block inside it when it is not the cluster's
 *     first); in an output without video, the first audio block of every
 *     cluster; and every WebVTT cue, with its CueDuration;
 * "clusters": only the key frame that opens a cluster by the key-frame rule
 *     (a key frame of the first video track at least a second after the
 *     last such cluster; not a cluster the 5 MiB or 5 s limit opened, so
 *     that renditions at other bit rates are indexed alike) and the first
 *     cluster's first key frame (in an output without video, the first
 *     audio block of every cluster), and no WebVTT cue: one cue point per
 *     indexed cluster, as a segment index of adaptive streaming needs. */
#define MKV_OPTION_CUE_POINTS "cue_points"
#define MKV_CUE_POINTS_KEY_FRAMES "key_frames"
#define MKV_CUE_POINTS_CLUSTERS "clusters"

/* The segment's title (Info's Title), UTF-8; none without it or when empty. */
#define MKV_OPTION_TITLE "title"

/* The file's global tags: the entries "tag:1", "tag:2", ... of
 * metadata_keys.h (MKV_TAG_KEY_PREFIX), each "NAME=VALUE". */

#endif
