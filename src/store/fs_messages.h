// The system's English messages for the Windows error codes the file-system
// layer can meet, shared by the backends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The message Windows gives for the code in US English, when the table knows it.
std::optional<std::string_view> standardMessage(std::uint32_t code);

// The text for a code the system has no message for: "winapi error #<code>".
std::string fallbackMessage(std::uint32_t code);
