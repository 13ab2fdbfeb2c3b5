#include "shell/modal.h"

namespace {

int showing = 0; // boxes and dialogs open now, one inside another's flow included

} // namespace

bool boxOrDialogShowing() {
    return showing > 0;
}

ShowingModal::ShowingModal() {
    ++showing;
}

ShowingModal::~ShowingModal() {
    --showing;
}
