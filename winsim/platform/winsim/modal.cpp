/*
 * Makes a system window active for the object's lifetime, then hands activation back before
 * destroying it; a return window destroyed meanwhile is passed over.
 */
#include "winsim/modal.h"

#include "winsim/system_constants.h"

namespace winsim {

ModalWindow::ModalWindow(Window* owner)
    : box_(createSystemWindow(owner)),
      returnTo_(owner != nullptr ? topLevelOf(owner) : desktop().active) {
    activate(box_, WA_ACTIVE);
}

ModalWindow::~ModalWindow() {
    Window* returnTo = returnTo_ != nullptr && !returnTo_->destroyed ? returnTo_ : nullptr;
    activate(returnTo, WA_ACTIVE);
    destroyWindow(box_);
}

} // namespace winsim
