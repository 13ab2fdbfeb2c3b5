// The line-end rules a byte at a time, as plainly as they can be written: the
// reference the word-at-a-time conversions (in the text tests and the fuzzer)
// and the files the stress run's saves write are checked against.
#pragma once

#include <string>
#include <string_view>

// Every LF, and every CR LF, becomes CR LF; a lone CR stays.
inline std::string editorByTheRules(std::string_view file) {
    std::string out;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) {
            out += '\r';
        }
        out += file[i];
    }
    return out;
}

// The CR of a CR LF goes, unless a lone CR comes right before it.
inline std::string fileByTheRules(std::string_view editor) {
    std::string out;
    for (std::size_t i = 0; i < editor.size(); ++i) {
        const bool lineBreak = editor[i] == '\r' && i + 1 < editor.size() && editor[i + 1] == '\n';
        if (lineBreak && !(i > 0 && editor[i - 1] == '\r')) {
            continue;
        }
        out += editor[i];
    }
    return out;
}
