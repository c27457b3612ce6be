// What a WebM file carries, as a refusal of any other codec says it: the
// plug-in's report ("Stream 1: WebM cannot carry H.264 video; only … are
// supported for WebM.") and the hosts that tell it in their own words.
#ifndef MATROSKAENC_CODECS_WEBM_CODECS_H
#define MATROSKAENC_CODECS_WEBM_CODECS_H

// The codecs of the rows the codec table marks for WebM, by kind.
constexpr char kWebmCodecList[] =
    "VP8, VP9 and AV1 video, Vorbis and Opus audio and WebVTT subtitles";

// The refusal: kWebmRefusalStart, the codec and its kind ("H.264 video"),
// then "; only ", kWebmCodecList and kWebmRefusalEnd.
constexpr char kWebmRefusalStart[] = "WebM cannot carry ";
constexpr char kWebmRefusalOnly[] = "; only ";
constexpr char kWebmRefusalEnd[] = " are supported for WebM.";

#endif
