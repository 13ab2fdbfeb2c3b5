/*
 * Passes each report to the one installed hook, or to standard error while there is none.
 */
#include "winsim/report.h"

#include <cstdio>

namespace winsim {

namespace {

// Being local, the static is ready even for calls made during start-up.
FailureHook& installedHook() {
    static FailureHook hook = nullptr;
    return hook;
}

} // namespace

void setFailureHook(FailureHook hook) {
    installedHook() = hook;
}

void reportFailure(const std::string& message) {
    if (installedHook() == nullptr) {
        std::fprintf(stderr, "winsim: %s\n", message.c_str());
        return;
    }
    installedHook()(message);
}

} // namespace winsim
