// Finding a free name in a folder from a sequence of names ("Untitled.md",
// "Untitled 1.md", ...), and creating a file under it even when another
// program takes the name first. Any sequence of names is found and created
// the same way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The names to try in turn: the name at place 0, 1, 2, ...; std::nullopt past
// the last one.
using NameSequence = std::function<std::optional<std::string>(int place)>;

// The first name of `names` free in `folder`: not among the folder's entries
// as Windows matches names (ASCII letters in any case), and probed free, so
// the file system's own matching has the last word. std::nullopt when the
// sequence ends, or when the folder cannot be probed and the search gave up.
std::optional<std::string> firstFreeName(std::string_view folder, const NameSequence& names);

// Creates the file `name` (found free by firstFreeName) in `folder` with
// `bytes`, never over anything that stands there. Should another program take
// the name first, the next free name of `names` is created instead. Gives the
// name the file has: the one created, or the one tried when creating failed
// another way (the caller meets that failure when it next writes the file);
// std::nullopt when no free name was found.
std::optional<std::string> createUnderFreeName(std::string_view folder, const NameSequence& names,
                                               std::string name, std::string_view bytes);
