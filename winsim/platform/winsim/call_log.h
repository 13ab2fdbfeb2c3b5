// Counts the program's calls into the simulated platform, per procedure.
// Only calls that come through the binding layer are counted: the platform's
// own internal use of a procedure is not the program calling it.
#pragma once

#include <string_view>

namespace winsim {

void recordCall(const char* procedure);
void clearCallLog();

// How often the program called a procedure through the binding layer.
int callCount(std::string_view procedure);

// Whether the program's own code runs now rather than the platform's: false
// inside a procedure the program called through the binding layer, true again
// inside the program's window procedure called back from there. A test that
// stages memory running out fails only the program's requests, since a system
// short of memory fails its calls and throws nothing into the program.
bool programCodeRunning();

// Says, while it lives, whose code runs; the previous answer comes back after.
struct CodeRunning {
    explicit CodeRunning(bool program);
    ~CodeRunning();
    CodeRunning(const CodeRunning&) = delete;
    CodeRunning& operator=(const CodeRunning&) = delete;

    bool previous;
};

} // namespace winsim
