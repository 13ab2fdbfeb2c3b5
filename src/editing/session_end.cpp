#include "editing/session_end.h"

#include "editing/document.h"
#include "editing/menu_commands.h"
#include "editing/recovery.h"

#include <utility>

namespace {

// What the user answered when this session's end was last asked about.
enum class Answer { notYet, letGo, keep };
Answer answered = Answer::notYet;

} // namespace

bool mayEndSession(HWND owner) {
    answered = Answer::notYet; // until the question is answered
    const bool agreed = confirmSave(owner);
    // Agreed with the text still unsaved: the user answered No.
    answered = !agreed ? Answer::keep : modified ? Answer::letGo : Answer::notYet;
    return agreed;
}

void sessionEnds(bool ending) {
    const Answer answer = std::exchange(answered, Answer::notYet);
    if (!ending) {
        return;
    }
    if (!modified || answer == Answer::letGo) {
        endRecovery();
        return;
    }
    keepUnsavedTextForNextStart();
}
