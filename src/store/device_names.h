// The names Windows reserves for devices. A file of such a name can exist
// (made by another system, or through the extended path form), but most
// Windows programs reach the device instead, so the store never makes one.
#pragma once

#include <string_view>

// Whether a file name (the last element of a path) is a device's: its part
// before the first dot, trailing blanks dropped, is CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9 or COM/LPT with a superscript 1, 2
// or 3, in any case.
bool isDeviceName(std::string_view name);

// Whether the store refuses to make a new file at `path`: its last element is
// a device's name or ends in a dot or a blank, which the ordinary path form
// other Windows programs use would turn into a device or another name, so
// they could neither open nor remove the file. A file of such a name that is
// already there is reached like any other.
bool refusesNewName(std::string_view path);
