// What one record of unsaved text costs, printed the same way by the native
// and the Windows typing bench: the window's thread taking the editor's text,
// and the writer's thread storing it.
#pragma once

namespace typing_bench {

// Prints "record snapshot <median_ns>" and "record write <median_ns>" for
// the editor's text as it stands; false, with a line on stderr, when the
// recovery folder cannot be made.
bool printRecordCosts();

} // namespace typing_bench
