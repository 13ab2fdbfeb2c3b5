/*
 * Holds one error value per thread, ERROR_SUCCESS until that thread sets another.
 */
#include "winsim/last_error.h"

namespace winsim {

namespace {

thread_local DWORD threadLastError = ERROR_SUCCESS;

} // namespace

DWORD lastError() {
    return threadLastError;
}

void setLastError(DWORD error) {
    threadLastError = error;
}

} // namespace winsim
