// Marks a definition of the stand-in host library as exported with C
// linkage; the library builds with hidden visibility by default.
#ifndef MATROSKAENC_HOST_HOST_API_H
#define MATROSKAENC_HOST_HOST_API_H

#define HOST_API extern "C" __attribute__((visibility("default")))

#endif
