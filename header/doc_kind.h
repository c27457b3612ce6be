// The two kinds of file the plug-in writes.
#ifndef MATROSKAENC_HEADER_DOC_KIND_H
#define MATROSKAENC_HEADER_DOC_KIND_H

enum class EDocKind {
    matroska, // doc type "matroska": every codec of the tables, chapters, a cluster seek head
    webm,     // doc type "webm": the web's codecs only, no chapters, no cluster seek head
};

#endif
