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
    std::string text(editorText);
    toFileLineEndsInPlace(text);
    return text;
}

void toFileLineEndsInPlace(std::string& text) {
    // File text is never longer than editor text, so it is written over the
    // editor text from the front, a run between line breaks at a time.
    char* const bytes = text.data();
    std::size_t written = 0;
    std::size_t start = 0;
    for (std::size_t cr = findNext(text, 0, '\r'); cr < text.size();
         cr = findNext(text, cr + 1, '\r')) {
        const bool lineBreak = cr + 1 < text.size() && bytes[cr + 1] == '\n';
        if (!lineBreak) {
            continue; // a lone CR is text
        }
        std::memmove(bytes + written, bytes + start, cr - start);
        written += cr - start;
        // After a lone CR a bare LF would be read back as CR LF, swallowing
        // the CR; such a line break keeps its CR LF so the text survives.
        if (written > 0 && bytes[written - 1] == '\r') {
            bytes[written++] = '\r';
        }
        bytes[written++] = '\n';
        start = cr + 2;
        ++cr;
    }
    std::memmove(bytes + written, bytes + start, text.size() - start);
    text.resize(written + text.size() - start);
}
