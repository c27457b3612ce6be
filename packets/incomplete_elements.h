// Masters that a library call left half built when it failed part way (an
// allocation that failed while a cue point or a seek entry was being
// filled in). The library asserts that every master it renders holds its
// mandatory children, so such a master must go before anything is written.
#ifndef MATROSKAENC_PACKETS_INCOMPLETE_ELEMENTS_H
#define MATROSKAENC_PACKETS_INCOMPLETE_ELEMENTS_H

#include <ebml/EbmlMaster.h>

// True when the master and every master inside it hold their mandatory
// children.
bool is_complete(const libebml::EbmlMaster &master) noexcept;

// Deletes the children of `master` that are incomplete masters. Allocates
// nothing, so it can run while a failure is being handled.
void drop_incomplete_children(libebml::EbmlMaster &master) noexcept;

#endif
