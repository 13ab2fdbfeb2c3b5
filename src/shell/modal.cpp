#include "shell/modal.h"

namespace {

int modalsShowing = 0; // boxes and dialogs open now, one inside another's flow included

} // namespace

bool boxOrDialogShowing() {
    return modalsShowing > 0;
}

ShowingModal::ShowingModal() {
    ++modalsShowing;
}

ShowingModal::~ShowingModal() {
    --modalsShowing;
}
