// The local time and date as the system writes them for the user.
#pragma once

#include <string>

// "time date" in the user's short formats, as Windows' own editor inserts
// them ("2:07 PM 3/5/2024" for English (United States)); what the system
// does not give is left out.
std::string localTimeAndDate();
