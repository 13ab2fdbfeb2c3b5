/*
 * Hands out the installed driver, or a fallback that reports a failure whenever the program needs
 * a person. The end of the run and the one-time GetMessageW failure are flags on the desktop, so a
 * new desktop starts without them.
 */
#include "winsim/driver.h"

#include "winsim/desktop.h"
#include "winsim/report.h"

namespace winsim {

namespace {

// Nobody at the desktop: nothing can answer, so the first moment that needs
// a person fails the run.
class NoDriver final : public Driver {
public:
    void desktopReset() override {}
    bool actWhileIdle() override {
        reportFailure("The program waits for input, but nobody drives the simulated desktop.");
        // A box or dialog can simply pass unanswered, but nobody will ever end an idle wait, so
        // here the run ends too.
        endRun();
        return false;
    }
    std::optional<int> answerMessageBox(MessageBoxRecord box) override {
        reportFailure("The program showed " + describe(box) +
                      ", but nobody drives the simulated desktop.");
        return std::nullopt;
    }
    std::optional<FileDialogAnswer> answerFileDialog(FileDialogRecord dialog) override {
        reportFailure("The program showed " + describe(dialog) +
                      ", but nobody drives the simulated desktop.");
        return std::nullopt;
    }
    void programEnded(std::string_view) override {}
};

Driver*& installed() {
    static Driver* current = nullptr;
    return current;
}

} // namespace

// The pointer is not owned: a driver has to be replaced or set to null here before it is
// destroyed.
void setDriver(Driver* driver) {
    installed() = driver;
}

Driver& driver() {
    static NoDriver nobody;
    return installed() != nullptr ? *installed() : nobody;
}

void endRun() {
    desktop().runEnded = true;
}

bool runEnded() {
    return desktop().runEnded;
}

void failNextGetMessage() {
    desktop().failNextGetMessage = true;
}

} // namespace winsim
