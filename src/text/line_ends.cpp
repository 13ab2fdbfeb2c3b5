#include "text/line_ends.h"

#include <cstring>

namespace {

// Where the next `c` stands at or after `from`, or text.size() when none does.
// memchr is the fastest scan the library offers; whole runs between line ends
// are then copied at once.
std::size_t findNext(std::string_view text, std::size_t from, char c) {
    if (from >= text.size()) {
        return text.size();
    }
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found == nullptr
               ? text.size()
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

} // namespace

std::string toEditorLineEnds(std::string_view fileText) {
    // Counting the line ends first sizes the result once: a note of short
    // lines is never copied again while it grows.
    std::size_t lineEnds = 0;
    for (std::size_t lf = findNext(fileText, 0, '\n'); lf < fileText.size();
         lf = findNext(fileText, lf + 1, '\n')) {
        ++lineEnds;
    }
    std::string out;
    out.reserve(fileText.size() + lineEnds);
    std::size_t start = 0;
    for (std::size_t lf = findNext(fileText, 0, '\n'); lf < fileText.size();
         lf = findNext(fileText, lf + 1, '\n')) {
        // Every LF, and every CR LF, becomes CR LF; a lone CR stays.
        const std::size_t end = lf > start && fileText[lf - 1] == '\r' ? lf - 1 : lf;
        out.append(fileText, start, end - start);
        out.append("\r\n");
        start = lf + 1;
    }
    out.append(fileText, start);
    return out;
}

std::string toFileLineEnds(std::string_view editorText) {
    std::string out;
    out.reserve(editorText.size());
    std::size_t start = 0;
    for (std::size_t cr = findNext(editorText, 0, '\r'); cr < editorText.size();
         cr = findNext(editorText, cr + 1, '\r')) {
        const bool lineBreak = cr + 1 < editorText.size() && editorText[cr + 1] == '\n';
        if (!lineBreak) {
            continue; // a lone CR is text
        }
        out.append(editorText, start, cr - start);
        // After a lone CR a bare LF would be read back as CR LF, swallowing
        // the CR; such a line break keeps its CR LF so the text survives.
        if (!out.empty() && out.back() == '\r') {
            out.push_back('\r');
        }
        out.push_back('\n');
        start = cr + 2;
        ++cr;
    }
    out.append(editorText, start);
    return out;
}
