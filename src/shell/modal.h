// Boxes and file dialogs run a loop of their own, which hands the window its
// messages (timers among them) in the middle of the flow that showed them.
// Work that must never run inside a flow asks whether one is showing.
#pragma once

// Whether a box or a file dialog of the program is showing.
bool boxOrDialogShowing();

// Counts as showing for as long as it lives.
struct ShowingModal {
    ShowingModal();
    ~ShowingModal();
    ShowingModal(const ShowingModal&) = delete;
    ShowingModal& operator=(const ShowingModal&) = delete;
};
