// The note list on the left: filled with note names, read for the chosen one.
// Names are UTF-8 here; the list holds them as UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Replaces the list's items with `names`, in that order; nothing is selected.
void fillNoteList(const std::vector<std::string>& names);

// As fillNoteList, for a list refilled while the user looks at it: the item
// named `selected` stays selected when it is among `names`, and the item
// shown first stays first (by its name, else by its place). Nothing is told
// to the program, and the focus stays where it is.
void refillNoteList(const std::vector<std::string>& names, std::string_view selected);

// The name of the selected item; std::nullopt when nothing is selected (or
// the item cannot be read).
std::optional<std::string> selectedNoteName();

// Selects the item named exactly `name`, when there is one, without telling
// the program (no selection change arrives); false when there is none.
bool selectNoteInList(std::string_view name);
