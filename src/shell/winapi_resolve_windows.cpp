// Binds procedures from the real system libraries.
#include "shell/winapi.h"

#include <cstdlib>

// The loader's calls are declared here by hand: program code never includes
// the platform's headers, and kernel32 is linked into every Windows program.
extern "C" __declspec(dllimport) void* LoadLibraryW(const wchar_t* fileName);
extern "C" __declspec(dllimport) void* GetProcAddress(void* module, const char* procName);
extern "C" __declspec(dllimport) DWORD GetLastError();
extern "C" __declspec(dllimport) void SetLastError(DWORD errorCode);

namespace win {

void* resolveProcedure(const char* library, const char* procedure) {
    std::wstring wideLibrary(library, library + std::char_traits<char>::length(library));
    void* module = LoadLibraryW(wideLibrary.c_str());
    void* address = module != nullptr ? GetProcAddress(module, procedure) : nullptr;
    if (address == nullptr) {
        std::abort(); // a system library without its procedure: nothing sensible can follow
    }
    return address;
}

DWORD threadLastError() {
    return GetLastError();
}

void setThreadLastError(DWORD error) {
    SetLastError(error);
}

} // namespace win
