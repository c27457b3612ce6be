/*
 * matroskaenc: the keys the plug-in reads from the host's dictionaries
 * (HostStream.metadata, HostChapter.metadata and the format-level options of
 * format_options.h), and the form of the tags a host hands over.
 * Values are UTF-8 texts.
 */
#ifndef MATROSKAENC_METADATA_KEYS_H
#define MATROSKAENC_METADATA_KEYS_H

/* Stream metadata of a track. */
#define MKV_METADATA_LANGUAGE "language"
#define MKV_METADATA_DESCRIPTION "description"           /* the track's Name */
#define MKV_METADATA_DEFAULT "default"                   /* FlagDefault, "0" or "1" */
#define MKV_METADATA_FORCED "forced"                     /* FlagForced, "0" or "1" */
#define MKV_METADATA_DEFAULT_DURATION "default_duration" /* nanoseconds */
#define MKV_METADATA_CODEC_DELAY "codec_delay"           /* nanoseconds */
/* A WebVTT stream's kind: "subtitles" (the default), "captions",
 * "descriptions" or "metadata" (host_constants.h, HOST_CODEC_WEBVTT). */
#define MKV_METADATA_WEBVTT_KIND "webvtt_kind"

/* Chapter metadata. */
#define MKV_METADATA_TITLE "title"

/* Stream metadata of an attachment (HOST_MEDIA_ATTACHMENT): the file's name
 * (FileName, required, not empty), its media type (FileMediaType, printable
 * ASCII such as "font/ttf"; "application/octet-stream" without the key) and
 * MKV_METADATA_DESCRIPTION (FileDescription, optional). */
#define MKV_METADATA_FILENAME "filename"
#define MKV_METADATA_MIMETYPE "mimetype"
#define MKV_DEFAULT_MIMETYPE "application/octet-stream"

/*
 * Tags. The format-level options hold the tags of the whole file and a
 * track's stream metadata the tags of that track (both written with
 * TargetTypeValue 50, a track's also with its TagTrackUID), in entries
 * "tag:1", "tag:2", ... numbered from 1 (dictionaries are read by exact
 * key, so the plug-in takes them in order up to the first number missing,
 * at most MKV_MAX_TAGS), each "NAME=VALUE": the tag's name (not empty, up
 * to the first '=') and its value (the rest, may be empty), written as a
 * SimpleTag's TagName and TagString in their order. A name may come several
 * times. Names are by convention upper case ("TITLE", "ARTIST", "DATE").
 * An entry without '=' or with an empty name fails write_header with a
 * report naming the entry.
 *
 */
#define MKV_TAG_KEY_PREFIX "tag:"
#define MKV_TAG_NAME_END '='
#define MKV_MAX_TAGS 4096

/*
 * The statistics the trailer of a file that can be finished (not a live
 * one) adds to every track, in a Tag of their own: the track's average bit
 * rate in bits per second, its duration as "HH:MM:SS.nnnnnnnnn" (from where
 * its first block starts, or from the segment's start when that is later,
 * to where its last block ends, both less the track's CodecDelay), its
 * blocks and their payload bytes, in decimal, and which program wrote them
 * when (the file's WritingApp; "YYYY-MM-DD HH:MM:SS", UTC) and which tags
 * they are. A track's tags of these names from the host are left out,
 * as they would describe another file.
 */
#define MKV_TAG_BPS "BPS"
#define MKV_TAG_DURATION "DURATION"
#define MKV_TAG_NUMBER_OF_FRAMES "NUMBER_OF_FRAMES"
#define MKV_TAG_NUMBER_OF_BYTES "NUMBER_OF_BYTES"
#define MKV_TAG_STATISTICS_WRITING_APP "_STATISTICS_WRITING_APP"
#define MKV_TAG_STATISTICS_WRITING_DATE_UTC "_STATISTICS_WRITING_DATE_UTC"
#define MKV_TAG_STATISTICS_TAGS "_STATISTICS_TAGS"
/* The value of _STATISTICS_TAGS. */
#define MKV_STATISTICS_TAG_NAMES                                                                   \
    MKV_TAG_BPS " " MKV_TAG_DURATION " " MKV_TAG_NUMBER_OF_FRAMES " " MKV_TAG_NUMBER_OF_BYTES

#endif
