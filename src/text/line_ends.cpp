#include "text/line_ends.h"

namespace {

// Every LF, and every CR LF, becomes `lineEnd`; a lone CR stays.
std::string normaliseLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            continue;
        }
        std::size_t end = i;
        if (end > start && text[end - 1] == '\r') {
            --end;
        }
        out.append(text.substr(start, end - start));
        out.append(lineEnd);
        start = i + 1;
    }
    out.append(text.substr(start));
    return out;
}

} // namespace

std::string toEditorLineEnds(std::string_view fileText) {
    return normaliseLineEnds(fileText, "\r\n");
}

std::string toFileLineEnds(std::string_view editorText) {
    std::string out;
    out.reserve(editorText.size());
    for (std::size_t i = 0; i < editorText.size(); ++i) {
        const bool lineBreak =
            editorText[i] == '\r' && i + 1 < editorText.size() && editorText[i + 1] == '\n';
        if (!lineBreak) {
            out.push_back(editorText[i]);
            continue;
        }
        // After a lone CR a bare LF would be read back as CR LF, swallowing
        // the CR; such a line break keeps its CR LF so the text survives.
        if (!out.empty() && out.back() == '\r') {
            out.push_back('\r');
        }
        out.push_back('\n');
        ++i;
    }
    return out;
}
