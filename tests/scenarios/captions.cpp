/*
 * Joins the caption's parts in one string; an empty name drops its dash too, leaving the mark and
 * appName.
 */
#include "captions.h"

#include "shell/globals.h"

namespace scenario {

std::string captionOf(std::string_view noteName, Mark mark) {
    std::string caption = mark == Mark::unsaved ? "\u25CF " : "";
    if (!noteName.empty()) {
        caption.append(noteName).append(" \u2014 ");
    }
    return caption.append(appName);
}

std::string untitledCaption(Mark mark) {
    return captionOf("", mark);
}

} // namespace scenario
