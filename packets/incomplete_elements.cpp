/*
 * Looks depth-first for masters that lack mandatory children, and removes such masters from a
 * given parent, whose own completeness is not judged.
 */
#include "packets/incomplete_elements.h"

#include <cstddef>

using libebml::EbmlElement;
using libebml::EbmlMaster;

bool is_complete(const EbmlMaster &master) noexcept
{
    if (!master.CheckMandatory())
        return false;
    for (const EbmlElement *child : master) {
        if (child->IsMaster() && !is_complete(*static_cast<const EbmlMaster *>(child)))
            return false;
    }
    return true;
}

void drop_incomplete_children(EbmlMaster &master) noexcept
{
    // Runs from the last child to the first, so a removal shifts only entries already looked at.
    for (size_t index = master.ListSize(); index > 0; --index) {
        EbmlElement *child = master.GetElementList()[index - 1];
        if (!child->IsMaster() || is_complete(*static_cast<const EbmlMaster *>(child)))
            continue;
        master.Remove(index - 1);
        delete child;
    }
}
