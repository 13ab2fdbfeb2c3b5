// The export table, made from the binding layer's procedure list: each entry
// is the simulated procedure cast to the exact signature the list declares (so
// a mismatch does not compile), wrapped so that the call is logged.
#include "winsim/exports.h"

#include "winsim/call_log.h"
#include "winsim/last_error.h"
#include "winsim/procedures.h"
#include "winsim/units.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace winsim {

namespace {

template <class Signature> struct Logged;

template <class Result, class... Args> struct Logged<Result(Args...)> {
    template <Result (*Procedure)(Args...), const char* Name> static Result call(Args... args) {
        recordCall(Name);
        const CodeRunning platform(false);
        return Procedure(args...);
    }
};

#define VN_WINSIM_NAME(library, name, signature) constexpr char name##Name[] = #name;
VN_WIN32_PROCEDURES(VN_WINSIM_NAME)
#undef VN_WINSIM_NAME

struct Export {
    const char* library;
    const char* procedure;
    void* address;
};

#define VN_WINSIM_EXPORT(library, name, signature)                                                 \
    Export{#library ".dll", #name,                                                                 \
           reinterpret_cast<void*>(                                                                \
               &Logged<signature>::call<static_cast<std::add_pointer_t<signature>>(&winsim::name), \
                                        name##Name>)},
const Export exportTable[] = {VN_WIN32_PROCEDURES(VN_WINSIM_EXPORT)};
#undef VN_WINSIM_EXPORT

std::vector<std::u16string>& loadedLibraries() {
    static std::vector<std::u16string> libraries;
    return libraries;
}

// Loading a library runs its start-up code, which may leave a value of its own
// in the thread's last error: Wine's first load of comdlg32 leaves 0.
void loadLibrary(const std::u16string& library) {
    auto& loaded = loadedLibraries();
    const auto same = [&](const std::u16string& name) {
        return equalIgnoringAsciiCase(name, library);
    };
    if (std::none_of(loaded.begin(), loaded.end(), same)) {
        loaded.push_back(library);
        setLastError(ERROR_SUCCESS);
    }
}

} // namespace

void* findExport(const char* library, const char* procedure) {
    if (library == nullptr || procedure == nullptr) {
        return nullptr;
    }
    const std::u16string wantedLibrary = fromUtf8(library);
    for (const Export& entry : exportTable) {
        if (std::strcmp(entry.procedure, procedure) == 0 &&
            equalIgnoringAsciiCase(fromUtf8(entry.library), wantedLibrary)) {
            loadLibrary(wantedLibrary);
            return entry.address;
        }
    }
    return nullptr;
}

void forgetLoadedLibraries() {
    loadedLibraries().clear();
}

} // namespace winsim
