/*
 * matroskaenc stand-in host: the API our own hosts (tests, the command-line
 * tool, benchmarks) use around the services the plug-in imports.
 *
 * libmatroskaenc_host defines the services of
 * "matroskaenc/host_services.h", GetVandrelException of
 * "matroskaenc/error_sink.h" and everything declared here. A process that
 * loads the plug-in links this library so the plug-in's undefined host_*
 * symbols resolve from it.
 *
 * Error values are errno numbers (<errno.h>). Functions returning int32_t
 * status return 0 on success; where an error is returned it is stated
 * whether it is the positive or the negated errno value.
 */
#ifndef MATROSKAENC_HOST_STAND_IN_HOST_H
#define MATROSKAENC_HOST_STAND_IN_HOST_H

#include <stdint.h>

#include "matroskaenc/host_records.h"
#include "matroskaenc/host_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Byte outputs
 *
 * A HostByteOutput has a position and a size, both in bytes. The size is the
 * end of the farthest byte written; seeking beyond it does not change it, a
 * write there extends it and the skipped bytes read as zero.
 *
 * host_write_bytes writes at the position and advances it; a length <= 0
 * does nothing. host_seek takes HOST_SEEK_SET (from 0), HOST_SEEK_CUR (from
 * the position) or HOST_SEEK_END (from the size) and returns the new
 * position, or -1 when the mode is unknown or the target is negative or
 * overflows (the position is then unchanged). host_flush hands buffered bytes
 * to the destination. None of the services reports failure to the plug-in:
 * every output records its FIRST write, seek or flush error (including a NULL
 * byte pointer with a positive length), which host_output_error and
 * host_output_close report. A failing write writes nothing and leaves the
 * position unchanged. Later calls still run after an error.
 *
 * One output is used by one thread at a time; different outputs are
 * independent.
 * ------------------------------------------------------------------------- */

/* Opens path for writing, creating or truncating it (mode 0666 before the
 * umask). Writes are collected in a 1 MiB buffer and reach the file when a
 * write is not contiguous with the buffered bytes and does not fall inside
 * them, when the buffer is full, and on host_flush and host_output_close;
 * host_flush does not sync the file to the disk. The destination must be
 * seekable (a regular file or a device such as /dev/null).
 * Returns the new output (release with host_output_close), or NULL with errno
 * set (EINVAL for a NULL path, ENOMEM, or the error of open(2)). */
HostByteOutput *host_output_open_file(const char *path);

/* Opens an output that writes in place to the open file descriptor fd of a
 * file that can seek (a regular file, such as a redirected standard output),
 * buffered as host_output_open_file's: position 0 of the output is the
 * descriptor's offset when it is opened, and the file's bytes before it are
 * left alone. host_output_close does not close fd; it leaves the
 * descriptor's offset at the end of the output, where a later writer of the
 * same descriptor goes on. Returns the new output, or NULL with errno set
 * (EBADF for a negative fd, ESPIPE when fd cannot seek, EINVAL when it is
 * open for appending, where writes land at the end whatever the position,
 * ENOMEM). */
HostByteOutput *host_output_open_descriptor(int fd);

/* Opens an output that writes to the open file descriptor fd in order, for
 * destinations that cannot seek (a pipe, a socket, a character device).
 * Writes are collected in a 64 KiB buffer and reach fd when it is full, on
 * host_flush and on host_output_close, which does not close fd. As on a
 * memory stream, host_seek reports the position (HOST_SEEK_CUR with offset
 * 0) and refuses every other seek with -1, not recorded as an error.
 * Returns the new output, or NULL with errno set (EBADF for a negative fd,
 * ENOMEM). */
HostByteOutput *host_output_open_stream(int fd);

/* Opens an output that keeps everything in a growable memory buffer.
 * Allocation failures are recorded as ENOMEM. Returns NULL (errno ENOMEM)
 * when the output itself cannot be allocated. */
HostByteOutput *host_output_open_memory(void);

/* Opens a memory output that behaves like a pipe: host_seek reports the
 * position (HOST_SEEK_CUR with offset 0) and refuses every other seek with
 * -1, which is not recorded as an error. Returns NULL (errno ENOMEM) when it
 * cannot be allocated. */
HostByteOutput *host_output_open_memory_stream(void);

/* Gives a memory output room for `bytes` in all, so that writes up to that
 * size do not grow it (other outputs need no room). Returns 0, -EINVAL for
 * NULL or a negative size, or -ENOMEM. */
int32_t host_output_reserve(HostByteOutput *output, int64_t bytes);

/* Opens an output that discards its bytes but keeps position and size as a
 * real output would. Returns NULL (errno ENOMEM) when it cannot be
 * allocated. */
HostByteOutput *host_output_open_discard(void);

/* Makes a discarding output keep, from now on, the bytes written at or
 * after position (bytes between position and a later write read as zero):
 * what the end of a file holds (its Cues, say) can then be read without
 * keeping the file. host_output_memory_data gives them, from position on.
 * Returns 0, or -EINVAL for NULL, a negative position or an output that is
 * not discarding. A write the kept bytes cannot grow for is recorded as
 * ENOMEM. */
int32_t host_output_keep_from(HostByteOutput *output, int64_t position);

/* The bytes of a memory output (of a discarding output, those it keeps)
 * and, through size (may be NULL), their count. The pointer belongs to the
 * output and stays valid until its next write or its close. Returns NULL
 * (and size 0) for an empty memory output, for other kinds of output and
 * for NULL. */
const uint8_t *host_output_memory_data(const HostByteOutput *output, int64_t *size);

/* The output's size in bytes (buffered bytes included); -1 for NULL. */
int64_t host_output_size(const HostByteOutput *output);

/* The first recorded write, seek or flush error as a positive errno value,
 * 0 when there was none or output is NULL. */
int32_t host_output_error(const HostByteOutput *output);

/* Flushes, closes and frees the output (NULL does nothing and returns 0).
 * Returns 0, or the first recorded error including one of the final flush
 * or of closing the file, as a positive errno value. */
int32_t host_output_close(HostByteOutput *output);

/* The three functions below are the fault hooks. The benchmark links a build
 * of this library without them (libmatroskaenc_bench_host): its outputs do
 * not count writes or check for a fault, and these are not defined there.
 *
 * Fault injection: write calls (those with a length > 0) are counted from
 * the output's opening, starting at 1; from call number nth_write on, every
 * write fails with EIO, which is recorded. nth_write <= 0 removes the hook. */
void host_output_fail_writes_after(HostByteOutput *output, int64_t nth_write);

/* The write calls (those with a length > 0) made so far; -1 for NULL. */
int64_t host_output_write_count(const HostByteOutput *output);

/* Fault injection: at write call number nth_write (counted as above), the
 * output first hands what it buffered to its destination and then kills
 * the process with SIGKILL, as a host dying at that moment would leave the
 * destination. nth_write <= 0 removes the hook. */
void host_output_kill_at_write(HostByteOutput *output, int64_t nth_write);

/* ---------------------------------------------------------------------------
 * Metadata dictionaries
 *
 * Keys are unique and compared case-sensitively. host_metadata_get(dict,
 * key, prev, flags) returns the entry with exactly that key, NULL when it is
 * absent, when dict or key is NULL, or when prev is not NULL (keys are
 * unique, so no entry follows a match); flags is ignored. The returned
 * HostMetadataTag and its texts stay valid until the dictionary is changed
 * or freed. Reading does not allocate.
 * ------------------------------------------------------------------------- */

/* A new empty dictionary (release with host_dictionary_free), NULL when it
 * cannot be allocated. */
HostDictionary *host_dictionary_create(void);

/* Sets key to value, both copied; replaces the value of an existing key.
 * Returns 0, -EINVAL when an argument is NULL, or -ENOMEM (the dictionary is
 * then unchanged). */
int32_t host_dictionary_set(HostDictionary *dictionary, const char *key, const char *value);

/* Frees the dictionary and its entries; NULL does nothing. */
void host_dictionary_free(HostDictionary *dictionary);

/* ---------------------------------------------------------------------------
 * Stream time bases
 *
 * host_set_stream_time_base(stream, bits, num, den) records, in a
 * process-wide table keyed by the stream's address and guarded by a mutex,
 * the timestamp width in bits and the time base num/den seconds (a NULL
 * stream is ignored; when the table cannot grow the call records nothing).
 * Any thread may set, read or forget entries.
 * ------------------------------------------------------------------------- */

/* Stores the stream's recorded time base through bits, num and den (each
 * may be NULL). Returns 1 when one was recorded, 0 otherwise (the outputs
 * are then left alone). */
int32_t host_stream_time_base(const HostStream *stream, int32_t *bits, int32_t *num, int32_t *den);

/* Drops the stream's entry, if any; call it before the stream is freed or
 * its address is reused. */
void host_stream_forget(const HostStream *stream);

/* ---------------------------------------------------------------------------
 * Format-level options
 *
 * host_format_options(context) returns the dictionary last given for the
 * context's address, from a process-wide table guarded by a mutex; NULL
 * when none was given. The dictionary stays the caller's: it must stay
 * valid until write_header has returned.
 * ------------------------------------------------------------------------- */
/* Gives the output of `context` these options; NULL drops its entry (call
 * that before the context is freed or its address reused). Returns 0,
 * -EINVAL for a NULL context, or -ENOMEM (nothing changed then). */
int32_t host_format_options_set(const HostFormatContext *context, const HostDictionary *options);

/* ---------------------------------------------------------------------------
 * AVC conversion: host_avc_to_length_prefixed(in, &out, &size)
 *
 * Splits Annex-B input of *size bytes at its start codes (00 00 01, also as
 * the tail of 00 00 00 01). Bytes before the first start code belong to no
 * NAL unit; zero bytes at the end of a NAL unit (before the next start code
 * or at the end of the input) are trailing_zero bytes and are dropped; NAL
 * units that are left empty are dropped. Each remaining NAL unit is written
 * preceded by its length as a 4-byte big-endian number into a new buffer
 * from malloc, stored in *out; *size receives the output length.
 * An input with no NAL unit after its start codes succeeds with *size 0 and
 * a valid (1-byte) allocation, so host_free is always right.
 * Returns 0 on success, or on failure, with *out set to NULL (when out is not
 * NULL), *size unchanged and nothing allocated:
 *   -EINVAL     in, out or size is NULL, or *size is negative
 *   -EBADMSG    the input holds no start code
 *   -EOVERFLOW  the output would be longer than INT32_MAX bytes
 *   -ENOMEM     the buffer cannot be allocated
 * host_free(buffer) is free(buffer).
 * ------------------------------------------------------------------------- */

/* ---------------------------------------------------------------------------
 * Rescaling: host_rescale(value, num1, den1, num2, den2)
 *
 * Converts value from units of num1/den1 to units of num2/den2, that is
 * value * num1 * den2 / (den1 * num2), computed exactly in 128 bits and
 * rounded to the nearest integer, halves away from zero. A result outside the
 * int64_t range saturates to INT64_MIN or INT64_MAX. A zero divisor
 * (den1 * num2 == 0) returns INT64_MIN.
 * ------------------------------------------------------------------------- */

/* ---------------------------------------------------------------------------
 * Codec queries
 *
 * host_codec_bits_per_sample: 16 for PCM S16LE/S16BE, 8 for PCM U8, mu-law
 * and A-law, 24 for PCM S24LE/S24BE, 32 for PCM S32LE/S32BE and F32LE, 64 for
 * PCM F64LE, 0 for every other identifier.
 * host_sample_format_bits: HOST_SAMPLE_FORMAT_U8 8, _S16 16, _S32 32, _FLT
 * 32, _DBL 64, -1 for any other code.
 * ------------------------------------------------------------------------- */

/* ---------------------------------------------------------------------------
 * Error sink
 *
 * GetVandrelException() returns this thread's sink (one per thread, never
 * NULL, never to be released). It behaves as the plug-in's CBaseException:
 * SetError stores code, description, line and file (NULL texts store empty
 * ones); ClearError sets code 0 and empties the description, keeping line and
 * file; CopyError from the sink itself or from NULL does nothing, from another
 * record copies its location (file and line), description and code, asked in
 * this order. Texts are kept in fixed arrays of HOST_ERROR_TEXT_SIZE bytes
 * (longer ones are cut at a UTF-8 character boundary); the sink never
 * allocates and never throws. A host reads it through GetCode,
 * GetDescription and GetLocation.
 * ------------------------------------------------------------------------- */

/* Room for a text in the error sink, terminating zero included. */
#define HOST_ERROR_TEXT_SIZE 1024

/* Zeroes code, description, line and file of this thread's sink and its
 * report count. */
void host_error_reset(void);

/* Number of SetError and effective CopyError calls on this thread's sink
 * since the thread started or since host_error_reset. */
int32_t host_error_report_count(void);

#ifdef __cplusplus
}
#endif

#endif
