/*
 * Passes on the tags already parsed from an input's comments, after warning of what was lost or
 * left out; damage does not stop the import.
 */
#include "tools/mkvmux/inputs/comment_tags.h"

#include <string>

#include "tools/mkvmux/report.h"

std::vector<CTrackTag> comment_tags(const CVorbisComments &comments, const char *where)
{
    if (comments.truncated) {
        report_warning(std::string(where) +
                       " is cut short: the comments after the last whole one are lost");
    }
    // Warned of separately from truncation, so one input can give both warnings.
    warn_of_pictures(comments.pictures);
    return comments.tags;
}

std::vector<CTrackTag> comment_tags(const CId3v2Text &text)
{
    if (text.damaged) {
        report_warning("the ID3v2 tag is damaged: the text frames after the last whole one "
                       "are lost");
    }
    warn_of_pictures(text.pictures);
    return text.tags;
}

void warn_of_pictures(size_t pictures)
{
    // Callers pass their count unchecked; zero stays silent.
    if (pictures == 0) {
        return;
    }
    report_warning(std::to_string(pictures) +
                   (pictures == 1 ? " cover picture is" : " cover pictures are") +
                   " left out (--attach attaches a picture file)");
}
