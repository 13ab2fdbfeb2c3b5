// The main window's caption as the user reads it. It is written out here, apart
// from the program's own code, so that a test checks the caption instead of
// restating how the program builds it. The program's name in it is appName,
// the name on its boxes too; the first-start test states its words.
#pragma once

#include <string>
#include <string_view>

namespace scenario {

// Whether the caption marks text that is not saved yet.
enum class Mark { none, unsaved };

// "● " for unsaved text, the note's name and " — ", then the program's name.
std::string captionOf(std::string_view noteName, Mark mark = Mark::none);

// The caption while no note is open: no name, only the program's.
std::string untitledCaption(Mark mark = Mark::none);

} // namespace scenario
