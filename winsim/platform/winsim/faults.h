// Failures a test stages where Windows may fail for want of resources:
// memory for a control's text, or a window that cannot be made. Each holds
// until resetDesktop.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

namespace winsim {

struct Faults {
    // An EDIT control refuses (WM_SETTEXT answers FALSE and it is left
    // empty) any text longer than this many units, as when its memory runs out.
    std::size_t editTextCapacity = std::numeric_limits<std::size_t>::max();
    // GetWindowTextW hands back nothing, as for a window that cannot copy out.
    bool windowTextUnreadable = false;
    // A multi-line EDIT control lends no buffer (EM_GETHANDLE answers 0), as
    // one whose memory is not a local handle: the program must copy the text.
    bool editBufferNotLent = false;
    // CreateWindowExW fails for every top-level window.
    bool topLevelWindowsRefused = false;
    // The file dialogs find every chosen path too long for the caller's
    // buffer (no path on this system is as long as the largest buffer).
    bool chosenPathsTooLong = false;
    // Called each time an EDIT control has taken a whole new text: the
    // moment a test stages what strikes right after (memory running out in
    // the program, say).
    std::function<void()> afterEditTextSet;
};

Faults& faults();

} // namespace winsim
