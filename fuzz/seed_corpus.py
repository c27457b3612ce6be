#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are our own: small hand-made configurations and packets, and for
the whole-plug-in target inputs spelled in the byte layout that
plugin_fuzzer.cpp reads (see FuzzPlan below). Run it again after changing a
target's input layout.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Host codec identifiers and media types (include/matroskaenc/host_constants.h).
VIDEO, AUDIO, SUBTITLE, ATTACHMENT = 0, 1, 3, 4
MEDIA_INDEX = {VIDEO: 0, AUDIO: 1, SUBTITLE: 2, ATTACHMENT: 7}
NONE = 0
H263, MPEG4, MSMPEG4V3, SVQ3, H264, THEORA, VP8 = 5, 13, 17, 24, 28, 31, 129
VP9, HEVC, AV1, OPUS = 130, 131, 132, 86100
PCM_S16LE, ADPCM_IMA_WAV, MP3, AAC, VORBIS, FLAC = 65536, 69633, 86017, 86018, 86021, 86030
DVD_SUBTITLE, TEXT, SSA, WEBVTT = 94208, 94210, 94212, 94220
KEY = 1

SPS = bytes([0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00, 0xA0, 0x47, 0xFE, 0xC8])
PPS = bytes([0x68, 0xCE, 0x38, 0x80])
ANNEX_B_CONFIG = b"\x00\x00\x00\x01" + SPS + b"\x00\x00\x00\x01" + PPS


def xiph_laced(headers):
    out = bytearray([2])
    for header in headers[:2]:
        length = len(header)
        out += b"\xff" * (length // 255) + bytes([length % 255])
    for header in headers:
        out += header
    return bytes(out)


VORBIS_HEADERS = [b"\x01vorbis" + bytes(23), b"\x03vorbis" + b"comments", b"\x05vorbis" + bytes(40)]
VORBIS_CONFIG = xiph_laced(VORBIS_HEADERS)
VORBIS_PREFIXED = b"".join(struct.pack(">H", len(h)) + h for h in VORBIS_HEADERS)
STREAMINFO = bytes([0x10, 0x00, 0x10, 0x00]) + bytes(6) + bytes([0x0A, 0xC4, 0x42, 0xF0]) + bytes(20)
FLAC_HEAD = b"fLaC" + bytes([0x80, 0x00, 0x00, 0x22]) + STREAMINFO
SSA_LINES = (b"Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello\r\n"
             b"Dialogue: 1,0:00:02.00,0:00:01.00,Default,,0,0,0,,backwards\n"
             b"Comment: no timing here")


def dvd_unit():
    """A subpicture unit with a visible area shown from date 0 to date 100."""
    pixels = bytes([0x11, 0x22, 0x33, 0x44])
    first = 4 + len(pixels)
    area = bytes([0x05, 0x00, 0x02, 0xCF, 0x00, 0x01, 0xDF])
    offsets = bytes([0x06, 0x00, 0x04, 0x00, 0x06])
    first_commands = bytes([0x01]) + area + offsets + bytes([0xFF])
    second = first + 4 + len(first_commands)
    first_sequence = struct.pack(">HH", 0, second) + first_commands
    second_sequence = struct.pack(">HH", 100, second) + bytes([0x02, 0xFF])
    body = pixels + first_sequence + second_sequence
    return struct.pack(">HH", 4 + len(body), first) + body


class FuzzPlan:
    """An input of plugin_fuzzer.cpp, built field by field in its order."""

    def __init__(self, descriptor=0, fail_writes_after=None):
        self.out = bytearray([descriptor])
        if fail_writes_after is None:
            self.out.append(1)
        else:
            self.out.append(0)
            self.u16(fail_writes_after - 1)
        self.out.append(1)  # no allocation fails
        self.webm = descriptor in (3, 4, 5)

    def byte(self, value):
        self.out.append(value & 0xFF)

    def u16(self, value):
        self.out += struct.pack(">H", value & 0xFFFF)

    def u32(self, value):
        self.out += struct.pack(">I", value & 0xFFFFFFFF)

    def int32(self, value):
        self.byte(0x80)
        self.u32(value)

    def int64(self, value):
        self.byte(0x80)
        self.out += struct.pack(">Q", value & 0xFFFFFFFFFFFFFFFF)

    def text(self, value):
        self.byte(len(value))
        self.out += value

    def streams(self, streams):
        self.byte(len(streams))
        for s in streams:
            self.byte(MEDIA_INDEX[s["media"]])
            self.byte(0)  # the codec identifier follows as a number
            self.u32(s["codec"])
            if self.webm:
                self.byte(0)
            for field in ("width", "height", "sample_rate", "channels", "sample_format",
                          "frame_size", "bit_rate"):
                self.int32(s.get(field, 0))
            self.u32(s.get("coding_flags", 0))
            if "tag" in s:
                self.byte(1)
                self.u32(s["tag"])
            else:
                self.byte(0)
            self.int32(s.get("block_align", 0))
            self.int32(s.get("bit_depth", 0))
            self.byte(s.get("track_flags", 0))
            self.int32(s.get("aspect_num", 0))
            self.int32(s.get("aspect_den", 0))
            config = s.get("config", b"")
            self.u16(len(config))
            self.out += config
            texts = [s.get(key) for key in ("language", "name", "tag1", "tag2", "filename",
                                               "mimetype")]
            self.byte(sum(1 << i for i, text in enumerate(texts) if text is not None))
            for text in texts:
                if text is not None:
                    self.text(text)

    def chapters(self, chapters, title_option=None, tags=()):
        """The chapters, then the file's title and up to two tags."""
        self.byte(len(chapters))
        for uid, start_ms, title in chapters:
            self.int32(uid)
            self.int32(1)
            self.int32(1000)
            self.int64(start_ms)
            self.byte(1 if title else 0)
            if title:
                self.text(title)
        self.format_options(title_option, tags)

    def format_options(self, title, tags):
        texts = [title] + list(tags) + [None] * (2 - len(tags))
        self.byte(sum(1 << i for i, text in enumerate(texts) if text is not None))
        for text in texts:
            if text is not None:
                self.text(text)

    def packet(self, stream, pts, payload=b"", flags=0, duration=0, subtitle_duration=0,
               run=None):
        self.byte(stream)
        self.byte(2)  # the pts follows as a number
        self.int64(pts)
        if flags == KEY:
            self.byte(1)
        else:
            self.byte(0)
            self.u32(flags)
        self.int32(duration)
        self.int64(subtitle_duration)
        if run is not None:
            self.byte(2)
            self.u16(run[0])
            self.byte(run[1])
        elif payload:
            self.byte(0)
            self.u16(len(payload))
            self.out += payload
        else:
            self.byte(3)

    def bytes(self):
        return bytes(self.out)


def every_kind_of_stream():
    plan = FuzzPlan(descriptor=0)
    plan.streams([
        {"media": VIDEO, "codec": H264, "width": 640, "height": 360, "config": ANNEX_B_CONFIG,
         "aspect_num": 4, "aspect_den": 3, "language": b"eng", "name": b"camera"},
        {"media": AUDIO, "codec": VORBIS, "sample_rate": 48000, "channels": 2,
         "config": VORBIS_CONFIG},
        {"media": SUBTITLE, "codec": TEXT, "language": b"ger"},
        {"media": SUBTITLE, "codec": SSA, "config": b"[Script Info]\n"},
        {"media": SUBTITLE, "codec": DVD_SUBTITLE},
    ])
    plan.chapters([(0, 0, b"Start"), (1, 6000, b"Kapitel \xc3\xbc")])
    nal = b"\x00\x00\x00\x01\x65" + bytes(range(40))
    for time in (0, 5001, 10002):
        plan.packet(0, time, nal, flags=KEY, duration=40)
        plan.packet(0, time + 40, b"\x00\x00\x01\x41" + bytes(30), duration=40)
        plan.packet(1, time + 10, bytes(range(100)), flags=KEY, duration=20)
    plan.packet(2, 500, b"first line", subtitle_duration=1500)
    plan.packet(3, 1000, SSA_LINES)
    plan.packet(4, 2000, dvd_unit())
    plan.packet(2, 3000)  # an empty subtitle packet
    return plan.bytes()


def webm_pair():
    plan = FuzzPlan(descriptor=3)
    plan.streams([
        {"media": VIDEO, "codec": VP8, "width": 320, "height": 240},
        {"media": AUDIO, "codec": VORBIS, "sample_rate": 44100, "channels": 1,
         "config": VORBIS_PREFIXED},
    ])
    plan.chapters([])
    for i in range(6):
        plan.packet(0, i * 33, bytes([0x90 + i]) * 50, flags=KEY if i % 3 == 0 else 0,
                    duration=33)
        plan.packet(1, i * 33 + 5, bytes([i]) * 20, duration=23)
    return plan.bytes()


def webm_of_today():
    plan = FuzzPlan(descriptor=3)
    plan.streams([
        {"media": VIDEO, "codec": VP9, "width": 320, "height": 240,
         "config": bytes([1, 1, 0, 3, 1, 8])},
        {"media": VIDEO, "codec": AV1, "width": 1920, "height": 1080,
         "config": AV1_TD + av1_sequence_header_obu(AV1_MAIN)},
        {"media": AUDIO, "codec": OPUS, "sample_rate": 48000, "channels": 2,
         "config": opus_head(2)},
    ])
    plan.chapters([])
    for i in range(4):
        key = KEY if i == 0 else 0
        plan.packet(0, i * 40, bytes([0x82, 0x49, 0x83, 0x42, 0x00]) + bytes([i]) * 30, flags=key,
                    duration=40)
        av1_unit = AV1_TD + (av1_sequence_header_obu(AV1_MAIN) if i == 0 else b"") + AV1_FRAME
        plan.packet(1, i * 40, av1_unit, flags=key, duration=40)
        plan.packet(2, i * 20, bytes([0xFC]) + bytes([i]) * 40, duration=20)
    return plan.bytes()


def webvtt(descriptor):
    """VP8 and a WebVTT track: cues with identifiers, settings, NOTE blocks and
    timestamps in their text, one out of order, one malformed."""
    plan = FuzzPlan(descriptor=descriptor)
    plan.streams([
        {"media": VIDEO, "codec": VP8, "width": 320, "height": 240},
        {"media": SUBTITLE, "codec": WEBVTT,
         "config": b"WEBVTT\n\nSTYLE\n::cue { color: lime }\n\nNOTE header\n"},
    ])
    plan.chapters([(0, 0, b"Start")])
    plan.packet(0, 0, bytes([0x90]) * 40, flags=KEY, duration=40)
    plan.packet(1, 100, b"\n\nplain", subtitle_duration=900)
    plan.packet(1, 1000, b"NOTE one\ntwo\n\nid\nline:0 align:start\nA <00:01.500>b",
                subtitle_duration=1000)
    plan.packet(0, 1040, bytes([0x91]) * 40, duration=40)
    plan.packet(1, 900, b"\n\nbefore the last", subtitle_duration=100)
    plan.packet(1, 2000, b"no lines", subtitle_duration=100)
    plan.packet(1, 70000, b"late\n\n<01:10:00.000>far", subtitle_duration=5000)
    return plan.bytes()


def matroska_hevc():
    plan = FuzzPlan(descriptor=0)
    plan.streams([{"media": VIDEO, "codec": HEVC, "width": 1280, "height": 720,
                   "config": HEVC_ANNEX_B}])
    plan.chapters([])
    plan.packet(0, 0, b"\x00\x00\x00\x01\x26\x01\xaf\x1c" + bytes(20), flags=KEY, duration=40)
    plan.packet(0, 40, b"\x00\x00\x01\x02\x01\xd0" + bytes(10), duration=40)
    return plan.bytes()


def tagged_audio_and_video():
    plan = FuzzPlan(descriptor=0)
    plan.streams([
        {"media": VIDEO, "codec": H263, "width": 176, "height": 144, "bit_depth": 12},
        {"media": VIDEO, "codec": SVQ3, "width": 160, "height": 120, "config": b"SMI " + bytes(8)},
        {"media": VIDEO, "codec": MSMPEG4V3, "width": 320, "height": 240,
         "coding_flags": 0x00040000},
        {"media": AUDIO, "codec": AAC, "sample_rate": 24000, "channels": 2,
         "config": bytes([0x13, 0x10, 0x56, 0xE5, 0x98])},
        {"media": AUDIO, "codec": FLAC, "sample_rate": 44100, "channels": 2, "config": FLAC_HEAD},
        {"media": AUDIO, "codec": PCM_S16LE, "sample_rate": 8000, "channels": 1},
        {"media": AUDIO, "codec": ADPCM_IMA_WAV, "sample_rate": 22050, "channels": 2,
         "block_align": 1024, "frame_size": 2041},
        {"media": AUDIO, "codec": MP3, "sample_rate": 44100, "channels": 2, "track_flags": 2},
    ])
    plan.chapters([(7, 250, None)])
    for stream in range(8):
        plan.packet(stream, stream * 7, bytes([stream]) * 64, flags=KEY, duration=10)
    plan.packet(3, 40000, run=(60000, 0x55), duration=20)  # far ahead: a new cluster
    plan.packet(4, 100, bytes(8), duration=20)  # far behind that cluster
    plan.packet(5, -20, bytes(8))  # just before the start
    return plan.bytes()


def attachments_and_tags(descriptor):
    plan = FuzzPlan(descriptor=descriptor)
    plan.streams([
        {"media": ATTACHMENT, "codec": NONE, "config": b"\x00\x01\x00\x00" + bytes(40),
         "filename": "font.ttf".encode(), "mimetype": b"font/ttf"},
        {"media": VIDEO, "codec": VP8, "width": 320, "height": 240,
         "tag1": "TITLE=Bars \u00c6r\u00f8".encode(), "tag2": b"COMMENT=a=b"},
        {"media": ATTACHMENT, "codec": NONE, "filename": b"empty.txt"},
        {"media": AUDIO, "codec": PCM_S16LE, "sample_rate": 48000, "channels": 2,
         "tag1": b"BPS=1"},
    ])
    plan.chapters([], title_option="T\u00eftle".encode(), tags=(b"ARTIST=Someone", b"EMPTY="))
    for i in range(3):
        plan.packet(1, i * 40, b"\x10\x02\x00" + bytes(20), flags=KEY if i == 0 else 0,
                    duration=40)
        plan.packet(3, i * 40, bytes(64), duration=40)
    plan.packet(0, 0, bytes(4))  # an attachment takes no packet
    return plan.bytes()


def failing_output():
    plan = FuzzPlan(descriptor=0, fail_writes_after=60)
    plan.streams([{"media": VIDEO, "codec": MPEG4, "width": 320, "height": 240}])
    plan.chapters([(0, 0, b"one")])
    for i in range(4):
        plan.packet(0, i * 3000, bytes(200), flags=KEY, duration=40)
    return plan.bytes()


def refused_header():
    plan = FuzzPlan(descriptor=3)
    plan.streams([{"media": VIDEO, "codec": H264, "width": 320, "height": 240,
                   "config": ANNEX_B_CONFIG}])
    plan.chapters([])
    plan.packet(0, 0, bytes(10), flags=KEY)
    plan.packet(1, 0, bytes(10))
    return plan.bytes()


def opus_head(channels, pre_skip=312, family=0, version=1, streams=None, coupled=None, table=b""):
    head = b"OpusHead" + struct.pack("<BBHIhB", version, channels, pre_skip, 48000, 0, family)
    if family != 0:
        head += bytes([streams, coupled]) + table
    return head


def with_trailing_bits(fields):
    """Bytes from a string of 0 and 1 (spaces ignored), closed with the trailing bits."""
    bits = fields.replace(" ", "") + "1"
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


# AV1 sequence headers: main profile 1920x1080 8-bit 4:2:0 level 8, and
# professional profile 12-bit with timing, a decoder model and two
# operating points (the cases of tests/av1_config_test.cpp).
AV1_MAIN = with_trailing_bits(
    "000 0 0 0 0 00000 000000000000 01000 0 1010 1010 11101111111 10000110111 0 0 1 1"
    " 1 1 1 1 1 1 1 1 1 110 0 1 1 0 0 0 0 00 0 0")
AV1_PROFESSIONAL = with_trailing_bits(
    "010 0 0 1 00000000000000000000001111101001 00000000000000001110101001100000 1 1"
    " 1 01001 00000000000000000000001111101001 11111 01111 1 00001"
    " 000100000011 01100 1 1 0000000001 0000000010 1 1 0011 000000000001 01001 0 0 0"
    " 1111 1111 0000000001111111 0000000000111111 1 0011 010 1 0 0 0 0 0 0 0 0 0 1 0 1"
    " 1 1 0 1 00001001 00010000 00001001 1 1 1 10 1 1")
AV1_TD = bytes([0x12, 0x00])
AV1_FRAME = bytes([0x32, 0x04, 0x10, 0x20, 0x30, 0x40])


def av1_sequence_header_obu(payload):
    return bytes([0x0A, len(payload)]) + payload


# HEVC parameter sets of tests/hevc_config_test.cpp: Main profile 1280x720.
HEVC_VPS = bytes.fromhex("40010C01FFFF01600000030090000003000003005D970240")
HEVC_SPS = bytes.fromhex("42010101600000030090000003000003005DA00280802D1659792449AC80")
HEVC_PPS = bytes.fromhex("4401C0718112")
HEVC_SEI = bytes.fromhex("4E010510") + bytes(range(0x11, 0x21)) + b"\x80"
HEVC_ANNEX_B = b"".join(b"\x00\x00\x00\x01" + unit for unit in (HEVC_VPS, HEVC_SPS, HEVC_PPS))


def hevc_record(units):
    out = bytearray(bytes.fromhex("0101600000009000000000005DF000FCFDF8F800000F"))
    out.append(len(units))
    for unit_type, unit in units:
        out += bytes([unit_type]) + struct.pack(">HH", 1, len(unit)) + unit
    return bytes(out)


def ssa_packets(packets):
    out = bytearray()
    for pts, payload in packets:
        out += struct.pack(">HH", pts, len(payload)) + payload
    return bytes(out)


def wave_bitmap_seed(media, codec, tag, config=b"", bit_rate=0, width=0, height=0,
                     sample_rate=0, channels=0, frame_size=0, block_align=0, bit_depth=0):
    """A codec context in the order wave_bitmap_fuzzer.cpp reads it."""
    out = bytearray([media, 0]) + struct.pack(">I", codec)
    out += (bytes([1]) + struct.pack(">I", tag)) if tag is not None else bytes([0, 0, 0])
    out += bytes([0x80]) + struct.pack(">I", bit_rate)
    out += struct.pack(">I", 0)  # coding_flags
    for value in (width, height, sample_rate, channels, 0, frame_size, block_align, bit_depth):
        out += bytes([0x80]) + struct.pack(">I", value & 0xFFFFFFFF)
    out += bytes([0])  # not QuickTime
    return bytes(out) + config


# ---------------------------------------------------------------------------
# mkvmux's input files (the first byte of a seed picks the reader, see
# mkvmux_input_fuzzer.cpp; of mkvmux_annex_b_fuzzer.cpp the codec, of
# mkvmux_frame_headers_fuzzer.cpp the parser).
MKVMUX_KIND = {"content": 0, "ivf": 1, "h264": 2, "hevc": 3, "obu": 4, "aac": 5, "mp3": 6,
               "ac3": 7, "flac": 8, "ogg": 9, "wav": 10, "srt": 11, "ssa": 12, "vtt": 13, "mkv": 14}
FRAME_PARSER = {"vp9": 0, "av1": 1, "obu-stream": 2, "opus": 3, "mp3-tag": 4, "audio-headers": 5}


def annex_b(*units):
    return b"".join(b"\x00\x00\x00\x01" + unit for unit in units)


def bits_of(fields):
    """Bytes from a string of 0 and 1 (spaces ignored), zero-padded."""
    bits = fields.replace(" ", "")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


# H.264 slices of the Baseline SPS above (frame_num 4 bits, order count type
# 0 is not that SPS's: it has type 2): an IDR picture and P pictures, one
# slice each, with a few bytes of slice data.
H264_IDR = bytes([0x65]) + bits_of("1 0001000 1 0000 1 0 0") + bytes([0xAB, 0xCD])
H264_P = [bytes([0x41]) + bits_of("1 00110 1 " + format(n, "04b") + " 0 0 0") + bytes([0x11 * n])
          for n in range(1, 4)]
H264_STREAM = annex_b(SPS, PPS, H264_IDR, *H264_P)
# HEVC pictures of the VPS/SPS/PPS above: an IDR picture (type 19), trailing
# pictures (type 1) with order counts, a CRA picture (21) and a RASL picture (8).
HEVC_IDR = bytes([0x26, 0x01]) + bits_of("1 0 1 1 011") + bytes([0x55] * 4)
HEVC_TRAIL = [bytes([0x02, 0x01]) + bits_of("1 1 1 " + format(n, "08b")) + bytes([0x66] * 4)
              for n in (4, 2, 8, 6)]
HEVC_CRA = bytes([0x2A, 0x01]) + bits_of("1 0 1 1 011 00001100") + bytes([0x77] * 4)
HEVC_RASL = bytes([0x10, 0x01]) + bits_of("1 1 1 00001010") + bytes([0x88] * 4)
HEVC_STREAM = (b"\x00\x00\x00\x01\x46\x01\x50" + HEVC_ANNEX_B
               + annex_b(HEVC_IDR, *HEVC_TRAIL, HEVC_CRA, HEVC_RASL))

# A VP9 key frame of 64x48 (profile 0), an inter frame, and both in a
# superframe with its index.
VP9_KEY = bits_of("10 0 0 0 0 1 0 010010011000001101000010 000 0 0000000000111111"
                  " 0000000000101111") + bytes([0x3C] * 8)
VP9_INTER = bits_of("10 0 0 0 1 1 0") + bytes([0x21] * 6)
VP9_SUPERFRAME = (VP9_KEY + VP9_INTER
                  + bytes([0xC9, len(VP9_KEY), len(VP9_INTER), 0xC9]))


def ivf(fourcc, frames):
    out = b"DKIF" + struct.pack("<HH4sHHIIII", 0, 32, fourcc, 64, 48, 30, 1, len(frames), 0)
    for pts, frame in enumerate(frames):
        out += struct.pack("<IQ", len(frame), pts) + frame
    return out


# AV1 temporal units: a key frame with its sequence header, then frames.
AV1_KEY_FRAME = bytes([0x32, 0x03]) + bits_of("0 00 1 1 0") + bytes([0x40, 0x41])
AV1_UNITS = [AV1_TD + av1_sequence_header_obu(AV1_MAIN) + AV1_KEY_FRAME,
             AV1_TD + AV1_FRAME, AV1_TD + AV1_FRAME]


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_page(serial, sequence, granule, packets, first=False, last=False):
    lacing = b""
    for packet in packets:
        lacing += b"\xff" * (len(packet) // 255) + bytes([len(packet) % 255])
    flags = (0x02 if first else 0) | (0x04 if last else 0)
    header = struct.pack("<4sBBqIIIB", b"OggS", 0, flags, granule, serial, sequence, 0,
                         len(lacing)) + lacing
    page = bytearray(header + b"".join(packets))
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page)


def ogg_opus(serial=7, pages=4, skip_page=None):
    # CELT 20 ms packets (TOC 0xFC), two per page.
    out = ogg_page(serial, 0, 0, [opus_head(2)], first=True)
    out += ogg_page(serial, 1, 0, [b"OpusTags" + struct.pack("<I", 3) + b"fuz" + bytes(4)])
    for n in range(pages):
        packets = [bytes([0xFC]) + bytes([n * 2 + i] * 20) for i in range(2)]
        granule = (n + 1) * 1920 - (700 if n == pages - 1 else 0)
        if n != skip_page:
            out += ogg_page(serial, n + 2, granule, packets, last=n == pages - 1)
    return out


def flac_crc8(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def flac_crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac_frame(number, value):
    """A frame of 192 samples (block size code 1) of two constant channels,
    16 bits at 44.1 kHz, fixed block size."""
    header = bytes([0xFF, 0xF8, 0x19, 0x18, number])
    header += bytes([flac_crc8(header)])
    subframe = bytes([0x00]) + struct.pack(">h", value)
    frame = header + subframe + subframe
    return frame + struct.pack(">H", flac_crc16(frame))


FLAC_STREAMINFO_192 = (struct.pack(">HH", 192, 192) + bytes(6)
                       + bytes([0x0A, 0xC4, 0x42, 0xF0]) + bytes(20))
FLAC_FILE = (b"fLaC" + bytes([0x80, 0x00, 0x00, 0x22]) + FLAC_STREAMINFO_192
             + b"".join(flac_frame(n, 100 * n) for n in range(6)))
FLAC_DAMAGED = bytearray(FLAC_FILE)
FLAC_DAMAGED[42 + 2 * 13 + 3] ^= 0xFF  # a sample of the third frame: its CRC-16 fails

MP3_FRAME = bytes([0xFF, 0xFB, 0x90, 0x44]) + bytes(413)


def vorbis_comments(entries):
    out = struct.pack("<I", 6) + b"vendor" + struct.pack("<I", len(entries))
    for entry in entries:
        out += struct.pack("<I", len(entry)) + entry
    return out


# A FLAC file whose VORBIS_COMMENT block follows STREAMINFO.
FLAC_COMMENTS = vorbis_comments([b"TITLE=\xc3\x86r\xc3\xb8", b"artist=Someone", b"no equals",
                                 b"METADATA_BLOCK_PICTURE=AAAA"])
FLAC_TAGGED = (b"fLaC" + bytes([0x00, 0x00, 0x00, 0x22]) + FLAC_STREAMINFO_192
               + bytes([0x84]) + struct.pack(">I", len(FLAC_COMMENTS))[1:] + FLAC_COMMENTS
               + b"".join(flac_frame(n, 100 * n) for n in range(3)))


def id3v2_tag(version, frames):
    """An ID3v2 tag of text frames (id, encoding byte, text)."""
    body = b""
    for frame_id, encoding, text in frames:
        data = bytes([encoding]) + text
        if version == 2:
            body += frame_id + struct.pack(">I", len(data))[1:] + data
        else:
            size = len(data)
            field = (bytes([size >> 21 & 0x7F, size >> 14 & 0x7F, size >> 7 & 0x7F, size & 0x7F])
                     if version == 4 else struct.pack(">I", size))
            body += frame_id + field + b"\x00\x00" + data
    size = len(body)
    return (b"ID3" + bytes([version, 0, 0])
            + bytes([size >> 21 & 0x7F, size >> 14 & 0x7F, size >> 7 & 0x7F, size & 0x7F]) + body)


def mp3_info_frame(delay, padding):
    frame = bytearray(MP3_FRAME)
    fields = b"Info" + struct.pack(">III", 0x0F, 4, 4 * 417) + bytes(104)
    fields += b"LAME3.100" + bytes(12) + struct.pack(">I", (delay << 12 | padding) << 8)[:3]
    frame[36:36 + len(fields)] = fields
    return bytes(frame)


ADTS_FRAME = bytes([0xFF, 0xF1, 0x4C, 0x80, 0x10, 0x1F, 0xFC]) + bytes(121)
AC3_FRAME = bytes([0x0B, 0x77, 0x00, 0x00, 0x10, 0x40, 0x40, 0x00]) + bytes(504)


def wav(samples):
    data = bytes(range(256)) * (samples * 4 // 256 + 1)
    data = data[:samples * 4]
    fmt = struct.pack("<HHIIHH", 1, 2, 48000, 192000, 4, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVEfmt "
            + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def ebml_id(value):
    return value.to_bytes((value.bit_length() + 7) // 8, "big")


def ebml(value_id, payload, unknown=False):
    if unknown:
        size = b"\x01\xff\xff\xff\xff\xff\xff\xff"
    else:
        length = 1
        while len(payload) >= (1 << (7 * length)) - 1:
            length += 1
        size = (len(payload) | (1 << (7 * length))).to_bytes(length, "big")
    return ebml_id(value_id) + size + payload


def ebml_uint(value_id, value):
    return ebml(value_id, value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big"))


def matroska(unknown_sizes):
    """A Matroska file of the features other writers use: Xiph and EBML
    lacing, BlockGroups with BlockDuration, ReferenceBlock and
    DiscardPadding, header stripping, an SSA track and a 0.1 ms timestamp
    scale."""
    head = ebml(0x1A45DFA3, ebml(0x4282, b"matroska"))
    info = ebml(0x1549A966, ebml_uint(0x2AD7B1, 100000))
    video = ebml(0xAE, ebml_uint(0xD7, 1) + ebml_uint(0x83, 1) + ebml(0x86, b"V_VP8")
                 + ebml(0xE0, ebml_uint(0xB0, 64) + ebml_uint(0xBA, 48))
                 + ebml(0x6D80, ebml(0x6240, ebml(0x5034, ebml_uint(0x4254, 3)
                                                  + ebml(0x4255, b"\x9d\x01")))))
    audio = ebml(0xAE, ebml_uint(0xD7, 2) + ebml_uint(0x83, 2) + ebml(0x86, b"A_MPEG/L3")
                 + ebml_uint(0x23E383, 24000000)
                 + ebml(0xE1, ebml(0xB5, struct.pack(">d", 48000.0)) + ebml_uint(0x9F, 2)))
    text = ebml(0xAE, ebml_uint(0xD7, 3) + ebml_uint(0x83, 0x11) + ebml(0x86, b"S_TEXT/ASS")
                + ebml(0x63A2, b"[Script Info]\n[Events]\nFormat: Layer, Start, End, Text\n"))
    tracks = ebml(0x1654AE6B, video + audio + text)
    xiph = bytes([0x82, 0, 0, 0x82, 2, 10, 20]) + bytes(range(40))
    ebml_laced = bytes([0x82, 0x02, 0xD0, 0x86, 2, 0x8A, 0x5F, 0xFF]) + bytes(range(50))
    cluster = (ebml_uint(0xE7, 0)
               + ebml(0xA0, ebml(0xA1, bytes([0x81, 0, 0, 0]) + b"frame") + ebml_uint(0x9B, 400))
               + ebml(0xA3, xiph)
               + ebml(0xA0, ebml(0xA1, bytes([0x81, 1, 0x90, 0]) + b"inter")
                      + ebml(0xFB, b"\xfe\x70") + ebml(0x75A2, b"\x10"))
               + ebml(0xA3, ebml_laced)
               + ebml(0xA0, ebml(0xA1, bytes([0x83, 0, 100, 0]) + b"0,0,Default,,0,0,0,,Hi")
                      + ebml_uint(0x9B, 15000)))
    clusters = ebml(0x1F43B675, cluster, unknown_sizes) + ebml(
        0x1F43B675, ebml_uint(0xE7, 800) + ebml(0xA3, bytes([0x81, 0, 0, 0x80]) + b"key"),
        unknown_sizes)
    return head + ebml(0x18538067, info + tracks + clusters, unknown_sizes)


def kind(name, data):
    return bytes([MKVMUX_KIND[name]]) + data


def parser(name, data):
    return bytes([FRAME_PARSER[name]]) + data


SEEDS = {
    "utf8_to_utfstring": {
        "ascii": b"plain text",
        "mixed": "Gr\u00fc\u00dfe \u20ac \U0001F600".encode(),
        "invalid": b"a\xffb\xc3\x28\xe2\x82\xed\xa0\x80\xf8\x88\x80\x80\x80z",
        "zero-inside": b"before\x00after",
    },
    "xiph_private": {
        "vorbis-laced": b"\x01" + VORBIS_CONFIG,
        "vorbis-prefixed": b"\x01" + VORBIS_PREFIXED,
        "theora-laced": b"\x00" + xiph_laced([b"\x80theora" + bytes(35), b"\x81theora", b"\x82theora" + bytes(300)]),
    },
    "avc_config": {
        "annex-b": ANNEX_B_CONFIG,
        "annex-b-3-byte": b"\x00\x00\x01" + SPS + b"\x00\x00\x01" + PPS + b"\x00\x00",
        "record": bytes([1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, len(SPS)]) + SPS + bytes([1, 0, len(PPS)]) + PPS,
        "no-pps": b"\x00\x00\x00\x01" + SPS,
    },
    "flac_private": {
        "stream-head": FLAC_HEAD,
        "streaminfo": STREAMINFO,
        "short": b"fLaC" + bytes(31),
    },
    "wave_bitmap": {
        "ima-adpcm": wave_bitmap_seed(AUDIO, ADPCM_IMA_WAV, None, sample_rate=44100, channels=2,
                                      block_align=2048, frame_size=4089),
        "pcm-config": wave_bitmap_seed(AUDIO, PCM_S16LE, 1, b"\x01\x02\x03", sample_rate=8000,
                                       channels=1, bit_rate=128000),
        "h263": wave_bitmap_seed(VIDEO, H263, None, b"\x00\x01", width=176, height=144,
                                 bit_depth=12),
    },
    "ssa_packet": {
        "two-packets": ssa_packets([(1000, SSA_LINES), (2500, b"Dialogue: 0,0:00:03.00,0:00:04.00,,,0,0,0,,x")]),
        "no-dialogue": ssa_packets([(0, b"just text without commas\n\n")]),
    },
    "dvd_subtitle_duration": {
        "shown-1137ms": dvd_unit(),
        "long-offsets": bytes([0, 0, 0, 20, 0, 0, 0, 10]) + bytes([0, 0, 0, 0, 0, 10, 1, 2, 0xFF]) + bytes(4),
    },
    "opus_head": {
        "stereo": bytes([2]) + opus_head(2),
        "surround-5.1": bytes([6]) + opus_head(6, 3840, 1, streams=4, coupled=2,
                                               table=bytes([0, 4, 1, 2, 3, 5])),
        "ambisonics-matrix": bytes([4]) + opus_head(4, 0, 3, streams=2, coupled=2,
                                                    table=bytes(32)),
        "channels-disagree": bytes([1]) + opus_head(2),
    },
    "av1_config": {
        "sequence-header": av1_sequence_header_obu(AV1_MAIN),
        "first-temporal-unit": AV1_TD + av1_sequence_header_obu(AV1_PROFESSIONAL) + AV1_FRAME,
        "unsized": bytes([0x08]) + AV1_MAIN,
        "record": bytes([0x81, 0x08, 0x0C, 0x00]) + av1_sequence_header_obu(AV1_MAIN),
    },
    "av1_temporal_unit": {
        "key-frame": AV1_TD + av1_sequence_header_obu(AV1_MAIN) + AV1_FRAME,
        "no-delimiter": AV1_FRAME + bytes([0x2A, 0x01, 0x05]),
        "late-delimiters": AV1_TD + AV1_FRAME + AV1_TD + bytes([0x30, 0x01, 0x02]),
    },
    "hevc_config": {
        "annex-b": HEVC_ANNEX_B,
        "annex-b-with-sei": b"\x00\x00\x01" + HEVC_SEI + HEVC_ANNEX_B + b"\x00\x00\x01\x46\x01\x50",
        "record": hevc_record([(32, HEVC_VPS), (33, HEVC_SPS), (34, HEVC_PPS)]),
        "no-pps": b"\x00\x00\x00\x01" + HEVC_VPS + b"\x00\x00\x00\x01" + HEVC_SPS,
    },
    "vp9_features": {
        "profile-0": bytes([1, 1, 0, 2, 1, 31, 3, 1, 8, 4, 1, 1]),
        "profile-3": bytes([4, 1, 2, 1, 1, 3, 3, 1, 12]),
        "record": bytes([1, 0, 0, 0, 2, 40, 0xA2, 9, 16, 9, 0, 0]),
    },
    "mkvmux_input": {
        "ivf-vp9": kind("ivf", ivf(b"VP90", [VP9_KEY, VP9_INTER, VP9_SUPERFRAME])),
        "ivf-av1": kind("ivf", ivf(b"AV01", AV1_UNITS)),
        "ivf-cut-header": kind("ivf", ivf(b"VP80", [b"\x10" * 30, b"\x11" * 30])[:-35]),
        "obu": kind("obu", b"".join(AV1_UNITS)),
        "obu-by-content": kind("content", b"".join(AV1_UNITS)),
        "h264": kind("h264", H264_STREAM),
        "h264-cut-before-idr": kind("h264", annex_b(*H264_P[:1]) + H264_STREAM),
        "hevc": kind("hevc", HEVC_STREAM),
        "hevc-by-content": kind("content", HEVC_STREAM),
        "opus": kind("ogg", ogg_opus()),
        "opus-with-a-gap": kind("ogg", ogg_opus(pages=5, skip_page=2)),
        "opus-truncated": kind("ogg", ogg_opus()[:-15]),
        "flac": kind("flac", FLAC_FILE),
        "flac-damaged": kind("flac", bytes(FLAC_DAMAGED)),
        "flac-tagged": kind("flac", FLAC_TAGGED),
        "mp3-id3v24": kind("mp3", id3v2_tag(4, [(b"TIT2", 3, b"Title"),
                                                (b"TPE1", 3, b"One\x00Two"),
                                                (b"APIC", 0, bytes(20))]) + MP3_FRAME * 3),
        "mp3-id3v23-utf16": kind("mp3", id3v2_tag(3, [(b"TIT2", 1, b"\xff\xfeT\x00i\x00"),
                                                      (b"TYER", 0, b"1999")]) + MP3_FRAME * 3),
        "mp3-id3v22": kind("mp3", id3v2_tag(2, [(b"TT2", 0, b"\xc6r\xf8")]) + MP3_FRAME * 3),
        "mp3-lame": kind("mp3", mp3_info_frame(576, 200) + MP3_FRAME * 4),
        "mp3-damaged": kind("mp3", MP3_FRAME * 3 + bytes([0x5A] * 300) + MP3_FRAME * 3),
        "adts": kind("aac", ADTS_FRAME * 4),
        "ac3": kind("ac3", AC3_FRAME * 3),
        "wav": kind("wav", wav(3000)),
        "srt": kind("srt", b"1\n00:00:00,500 --> 00:00:01,000\nHello\n"),
        "matroska": kind("mkv", matroska(False)),
        "matroska-unknown-sizes-by-content": kind("content", matroska(True)),
        "matroska-cut": kind("mkv", matroska(True)[:-9]),
        "vtt": kind("vtt", b"WEBVTT\n\nSTYLE\n::cue { color: lime }\n\nid\n"
                           b"00:00.500 --> 00:01.000 line:0\nHello <00:00.750>you\n\n"
                           b"NOTE between\n\n01:00:00.000 --> 01:00:01.000\nlater\n\n"
                           b"00:05.000 --> 00:04.000\nreversed\n"),
        "vtt-by-content": kind("content", b"WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n"),
    },
    "mkvmux_annex_b": {
        "h264": bytes([0]) + H264_STREAM,
        "hevc": bytes([1]) + HEVC_STREAM,
    },
    "mkvmux_frame_headers": {
        "vp9-key": parser("vp9", VP9_KEY),
        "vp9-superframe": parser("vp9", VP9_SUPERFRAME),
        "av1-unit": parser("av1", AV1_UNITS[0]),
        "obu-stream": parser("obu-stream", b"".join(AV1_UNITS)),
        "opus-head": parser("opus", opus_head(6, family=1, streams=4, coupled=2,
                                              table=bytes([0, 4, 1, 2, 3, 5]))),
        "opus-packet": parser("opus", bytes([0xFF, 0x03]) + bytes(30)),
        "mp3-info": parser("mp3-tag", mp3_info_frame(576, 936)),
        "audio-headers": parser("audio-headers", ADTS_FRAME + MP3_FRAME + AC3_FRAME),
    },
    "plugin": {
        "every-kind-of-stream": every_kind_of_stream(),
        "webm-pair": webm_pair(),
        "tagged-audio-and-video": tagged_audio_and_video(),
        "failing-output": failing_output(),
        "refused-header": refused_header(),
        "webm-of-today": webm_of_today(),
        "matroska-hevc": matroska_hevc(),
        "webvtt-matroska": webvtt(0),
        "webvtt-webm": webvtt(3),
        "attachments-and-tags": attachments_and_tags(0),
        "attachments-in-webm": attachments_and_tags(3),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as seed:
                seed.write(data)


if __name__ == "__main__":
    main()
