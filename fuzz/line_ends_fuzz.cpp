// Line ends: a note loaded, saved and loaded again shows the same editor text,
// and both directions agree with the rules written a byte at a time.
#include "text/line_ends.h"

#include "line_end_rules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string editor = toEditorLineEnds(file);
    const std::string saved = toFileLineEnds(editor);
    if (toEditorLineEnds(saved) != editor || editor != editorByTheRules(file) ||
        saved != fileByTheRules(editor) || toFileLineEnds(file) != fileByTheRules(file)) {
        std::abort();
    }
    // The editor shows every line break as CR LF: no LF stands alone.
    for (std::size_t i = editor.find('\n'); i != std::string::npos; i = editor.find('\n', i + 1)) {
        if (i == 0 || editor[i - 1] != '\r') {
            std::abort();
        }
    }
    return 0;
}
