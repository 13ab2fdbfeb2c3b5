// Whoever sits at the simulated desktop; in tests, the simulated user. The
// platform asks it at the moments a person at the screen would act: when the
// program waits for input, and when a box or dialog wants an answer. Without
// one, each such moment is reported as a failure and passes unanswered.
#pragma once

#include "winsim/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace winsim {

// What a person typed into a file dialog before pressing OK.
struct FileDialogAnswer {
    std::string nameOrPath;
    bool confirmOverwrite; // the answer to "replace it?" should the file exist
};

class Driver {
public:
    virtual ~Driver() = default;

    // The desktop was made anew: whatever was meant for the old one is forgotten.
    virtual void desktopReset() = 0;
    // The program waits for input and none is queued. False ends the run.
    virtual bool actWhileIdle() = 0;
    // The box is showing; the button pressed, or nothing to close it unanswered.
    virtual std::optional<int> answerMessageBox(MessageBoxRecord box) = 0;
    // The dialog is showing (again, after refusing an answer); the answer, or
    // nothing to cancel it.
    virtual std::optional<FileDialogAnswer> answerFileDialog(FileDialogRecord dialog) = 0;
    // The program has ended; `how` says in what way ("the program ended (WM_QUIT)").
    virtual void programEnded(std::string_view how) = 0;
};

// The driver from now on; null for none.
void setDriver(Driver* driver);
Driver& driver();

// ---- What a driver may do to the run ----

// Ends the run: GetMessageW answers 0 from now on, and boxes and dialogs
// close unseen.
void endRun();
bool runEnded();

// The next GetMessageW answers -1, once.
void failNextGetMessage();

} // namespace winsim
