// Masters built child by child: the library creates a master with its
// mandatory children at their defaults; these go first, so that a master
// holds exactly the children added to it, in the order they are added.
#ifndef MATROSKAENC_HEADER_MASTER_CHILDREN_H
#define MATROSKAENC_HEADER_MASTER_CHILDREN_H

#include <ebml/EbmlMaster.h>

inline void clear_children(libebml::EbmlMaster &master)
{
    for (libebml::EbmlElement *child : master.GetElementList()) {
        delete child;
    }
    master.RemoveAll();
}

#endif
