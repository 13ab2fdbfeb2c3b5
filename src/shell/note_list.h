// The note list on the left: filled with note names, read for the chosen one.
// Names are UTF-8 here; the list holds them as UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Replaces the list's items with `names`, in that order; nothing is selected.
void fillNoteList(const std::vector<std::string>& names);

// The name of the selected item; std::nullopt when nothing is selected (or
// the item cannot be read).
std::optional<std::string> selectedNoteName();

// Selects the item named exactly `name`, when there is one, without telling
// the program (no selection change arrives); false when there is none.
bool selectNoteInList(std::string_view name);
