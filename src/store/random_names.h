// Names nobody else picks: for the files the program makes for a moment or
// for itself alone.
#pragma once

#include <string>

// Eight random hex digits. Safe to call from any thread.
std::string randomHex();
