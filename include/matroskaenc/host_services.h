/*
 * matroskaenc: the services the host provides to the plug-in.
 *
 * The plug-in imports these by name and leaves them undefined; they are
 * resolved from the process that loads it. All but host_format_options are
 * required. The stand-in host library
 * (libmatroskaenc_host) provides all of them.
 */
#ifndef MATROSKAENC_HOST_SERVICES_H
#define MATROSKAENC_HOST_SERVICES_H

#include <stdint.h>

#include "matroskaenc/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes length bytes at the output's current position, which advances. */
void host_write_bytes(HostByteOutput *output, const uint8_t *bytes, int32_t length);
/* Makes everything written so far reach the output's destination. */
void host_flush(HostByteOutput *output);
/* Moves the position (mode HOST_SEEK_SET/CUR/END) and returns the new one;
 * offset 0 with HOST_SEEK_CUR only reports it. Negative on failure. */
int64_t host_seek(HostByteOutput *output, int64_t offset, int32_t mode);
/* Bits per sample of a PCM-like codec, 0 when it has no fixed sample size. */
int32_t host_codec_bits_per_sample(uint32_t codec_id);
/* Bits per sample of a sample-format code, -1 for an unknown code. */
int32_t host_sample_format_bits(int32_t sample_format);
/* The entry with that key, or NULL. prev and flags are always NULL and 0. */
const HostMetadataTag *host_metadata_get(const HostDictionary *dictionary, const char *key,
                                         const HostMetadataTag *prev, int32_t flags);
/* Switches a stream's timestamps to bits-wide values in units of num/den s. */
void host_set_stream_time_base(HostStream *stream, int32_t bits, int32_t num, int32_t den);
/* Annex-B input to NAL units each preceded by a 4-byte big-endian length, in
 * a new buffer released with host_free. *size: input length in, output
 * length out. Negative on failure (nothing allocated then). */
int32_t host_avc_to_length_prefixed(const uint8_t *in, uint8_t **out, int32_t *size);
/* value * (num1/den1) / (num2/den2), rounded to nearest. */
int64_t host_rescale(int64_t value, int32_t num1, int32_t den1, int32_t num2, int32_t den2);
/* Releases a buffer that host_avc_to_length_prefixed returned. */
void host_free(void *buffer);

/* Optional: a host may leave it undefined (the plug-in imports it weakly,
 * and a process without it loads the plug-in as before). The format-level
 * options of the output (format_options.h), read with host_metadata_get;
 * NULL for none. Called once, in write_header. */
const HostDictionary *host_format_options(const HostFormatContext *context);

#ifdef __cplusplus
}
#endif

#endif
