// What the Windows store tests build and inspect through the system itself:
// exact names in the extended path form, and symbolic links.
#pragma once

#include "store_fixture.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store_test {

// The extended form of a full path, which the system takes at any length and
// with any last element.
std::wstring systemForm(std::string_view path);

// The file's bytes as the system reads them; std::nullopt when it cannot.
std::optional<std::string> systemBytes(std::string_view path);
// The same for a path in the system's form, whoever else holds the file.
std::optional<std::string> bytesAt(const std::wstring& path);
// The same through a handle open for reading, from the file's start.
std::optional<std::string> bytesThrough(HANDLE file);

// Makes `link` a symbolic link to `target` (a full path, or one relative to
// the link's folder); false when the system made none. Under Wine, whose
// CreateSymbolicLinkW reports success without making a link, the link is made
// by Linux's ln, which Wine starts like any program.
bool makeSymbolicLink(const fs::path& link, const std::string& target);

// Puts a staged call in one of the store's seams for the life of a test
// fixture, and the system's own back afterwards.
template <class Call> class StagedSeam {
public:
    StagedSeam(Call& seam, Call staged) : seam_(seam), system_(seam) { seam_ = staged; }
    ~StagedSeam() { seam_ = system_; }
    StagedSeam(const StagedSeam&) = delete;
    StagedSeam& operator=(const StagedSeam&) = delete;

private:
    Call& seam_;
    Call system_;
};

// The path of the file an open handle reaches, as the system tells it.
std::wstring finalPathOf(HANDLE file);

// The SID of the user running the test, as bytes; empty when the system
// does not tell.
std::vector<BYTE> currentUserSid();

} // namespace store_test
