// The wrapper of one block in the open cluster. Once the cluster has been
// rendered, the cluster's child list owns the block; the wrapper then lets
// go of it so that nothing is freed twice.
#ifndef MATROSKAENC_PACKETS_BLOCK_BLOB_H
#define MATROSKAENC_PACKETS_BLOCK_BLOB_H

#include <matroska/KaxBlock.h>

class CMkvBlockBlob : public libmatroska::KaxBlockBlob {
  public:
    explicit CMkvBlockBlob(libmatroska::BlockBlobType kind) : KaxBlockBlob(kind) {}

    // Makes block the wrapper's block (the wrapper owns it until detached).
    void attach(libmatroska::KaxSimpleBlock *block) { Block.simpleblock = block; }
    void attach(libmatroska::KaxBlockGroup *group) { Block.group = group; }

    // The block element, whichever kind it is.
    const libebml::EbmlElement *block_element() const
    {
        if (bUseSimpleBlock)
            return Block.simpleblock;
        return Block.group;
    }

    // Lets go of the block without deleting it.
    void detach() { Block.group = nullptr; }
};

#endif
