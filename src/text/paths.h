// Windows paths as text: joining and taking them apart with the backslash.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Joins the elements with a backslash, dropping empty ones; the result has no
// doubled separators and no trailing separator.
std::string joinPath(std::initializer_list<std::string_view> elements);

// The last element: the part after the last backslash or slash.
std::string_view baseName(std::string_view path);

// The path as people write it: without the extended-length prefix the
// system is handed ("\\?\C:\..." is "C:\...", "\\?\UNC\server\..." is
// "\\server\..."); any other path as it is.
std::string readablePath(std::string_view path);
