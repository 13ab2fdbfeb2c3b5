/*
 * Tallies calls by procedure name for the whole process and holds one flag for whose code runs,
 * which CodeRunning sets and puts back.
 */
#include "winsim/call_log.h"

#include <map>
#include <string>

namespace winsim {

namespace {

// The program's main body runs first; the platform only when called.
bool programRuns = true;

// The transparent std::less<> lets a string_view be looked up without building a std::string.
std::map<std::string, int, std::less<>>& counts() {
    static std::map<std::string, int, std::less<>> perProcedure;
    return perProcedure;
}

} // namespace

void recordCall(const char* procedure) {
    auto found = counts().find(std::string_view(procedure));
    if (found == counts().end()) {
        counts().emplace(procedure, 1);
    } else {
        ++found->second;
    }
}

void clearCallLog() {
    counts().clear();
}

int callCount(std::string_view procedure) {
    auto found = counts().find(procedure);
    return found == counts().end() ? 0 : found->second;
}

bool programCodeRunning() {
    return programRuns;
}

CodeRunning::CodeRunning(bool program) : previous(programRuns) {
    programRuns = program;
}

// Nested guards must end in reverse order, since each restores only the value it found.
CodeRunning::~CodeRunning() {
    programRuns = previous;
}

} // namespace winsim
