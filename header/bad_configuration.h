// A codec configuration that the codec-private builders cannot turn into
// the track's CodecPrivate. The builders know what is wrong with the bytes;
// write_codec_private, which knows the stream, reports it.
#ifndef MATROSKAENC_HEADER_BAD_CONFIGURATION_H
#define MATROSKAENC_HEADER_BAD_CONFIGURATION_H

struct CBadConfiguration {
    const char *what; // a constant text: "Vorbis configuration is missing."
};

[[noreturn]] inline void raise_bad_configuration(const char *what)
{
    throw CBadConfiguration{what};
}

#endif
