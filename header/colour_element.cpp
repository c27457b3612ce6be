/*
 * Turns the colour fields of a stream into libmatroska elements under its video track. add_colour
 * skips a colour without fields; otherwise it adds a Colour master, empties it and appends a child
 * for each field that holds a value. Mastering data goes into a nested master, made when primaries
 * or luminance are given.
 */
#include "header/colour_element.h"

#include <matroska/KaxSemantic.h>

#include "header/master_children.h"

using namespace libebml;
using namespace libmatroska;

namespace {

// An absent value adds no element, which keeps "not stated" apart from a stated 0.
template <typename TElement>
void add_field(EbmlMaster &master, const std::optional<uint64_t> &value)
{
    if (value) {
        AddNewChild<TElement>(master).SetValue(*value);
    }
}

void add_mastering(KaxVideoColour &colour, const std::optional<CMasteringPrimaries> &primaries,
                   const std::optional<CMasteringLuminance> &luminance)
{
    KaxVideoColourMasterMeta &mastering = AddNewChild<KaxVideoColourMasterMeta>(colour);
    // A new libebml master can start out with mandatory children; clearing first leaves just the
    // ones added below.
    clear_children(mastering);
    // The eight coordinates are one optional, so they are written together or not at all.
    if (primaries) {
        AddNewChild<KaxVideoRChromaX>(mastering).SetValue(primaries->red_x);
        AddNewChild<KaxVideoRChromaY>(mastering).SetValue(primaries->red_y);
        AddNewChild<KaxVideoGChromaX>(mastering).SetValue(primaries->green_x);
        AddNewChild<KaxVideoGChromaY>(mastering).SetValue(primaries->green_y);
        AddNewChild<KaxVideoBChromaX>(mastering).SetValue(primaries->blue_x);
        AddNewChild<KaxVideoBChromaY>(mastering).SetValue(primaries->blue_y);
        AddNewChild<KaxVideoWhitePointChromaX>(mastering).SetValue(primaries->white_x);
        AddNewChild<KaxVideoWhitePointChromaY>(mastering).SetValue(primaries->white_y);
    }
    if (luminance) {
        AddNewChild<KaxVideoLuminanceMax>(mastering).SetValue(luminance->max);
        AddNewChild<KaxVideoLuminanceMin>(mastering).SetValue(luminance->min);
    }
}

} // namespace

void add_colour(KaxTrackVideo &video, const CVideoColour &fields)
{
    if (fields.empty()) {
        return;
    }
    KaxVideoColour &colour = AddNewChild<KaxVideoColour>(video);
    clear_children(colour);
    // In the order the format lists them.
    add_field<KaxVideoColourMatrix>(colour, fields.matrix_coefficients);
    add_field<KaxVideoBitsPerChannel>(colour, fields.bits_per_channel);
    add_field<KaxVideoChromaSubsampHorz>(colour, fields.chroma_subsampling_horz);
    add_field<KaxVideoChromaSubsampVert>(colour, fields.chroma_subsampling_vert);
    add_field<KaxVideoChromaSitHorz>(colour, fields.chroma_siting_horz);
    add_field<KaxVideoChromaSitVert>(colour, fields.chroma_siting_vert);
    add_field<KaxVideoColourRange>(colour, fields.range);
    add_field<KaxVideoColourTransferCharacter>(colour, fields.transfer_characteristics);
    add_field<KaxVideoColourPrimaries>(colour, fields.primaries);
    add_field<KaxVideoColourMaxCLL>(colour, fields.max_cll);
    add_field<KaxVideoColourMaxFALL>(colour, fields.max_fall);
    // Either half is enough for the nested master; add_mastering leaves out the half that is
    // absent.
    if (fields.mastering_primaries || fields.mastering_luminance) {
        add_mastering(colour, fields.mastering_primaries, fields.mastering_luminance);
    }
}
