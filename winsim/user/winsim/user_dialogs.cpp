// What the simulated user does in and reads off the dialogs that stay open
// while they work: the buttons they click and the fields they type into, each
// found by the label it shows.
#include "winsim/report.h"
#include "winsim/steps.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/user_text.h"

namespace winsim {

namespace {

// The list keeps the order of desktop().windows, oldest first, so dialogsText and User::dialogs
// read it forwards while findControl reads it backwards. The pointers are borrowed from the
// desktop, so callers build a fresh list instead of keeping one.
std::vector<Window*> showingDialogs() {
    std::vector<Window*> dialogs;
    for (const auto& window : desktop().windows) {
        if (!window->destroyed && window->visible && window->dialog) {
            dialogs.push_back(window.get());
        }
    }
    return dialogs;
}

// The newest dialog's control for which `fits` holds.
template <class Fits> Window* findControl(Fits fits) {
    const std::vector<Window*> dialogs = showingDialogs();
    for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog) {
        const std::vector<Window*>& children = (*dialog)->children;
        // `fits` gets the siblings and an index rather than a single control, because a field is
        // recognised by the control before it.
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (Window* found = fits(children, i)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The match is exact on what labelOf leaves of the text, so "Match case" finds a button whose text
// is "Match &case". Destroyed children can still stand among the siblings, hence the check.
Window* buttonLabelled(std::u16string_view label) {
    return findControl([&](const std::vector<Window*>& children, std::size_t i) {
        Window* child = children[i];
        return child->button && !child->destroyed && labelOf(child->text) == label ? child
                                                                                   : nullptr;
    });
}

// An edit field is labelled by the static text just before it.
Window* fieldLabelled(std::u16string_view label) {
    return findControl([&](const std::vector<Window*>& children, std::size_t i) {
        Window* child = children[i];
        // The first child has nothing before it, so `i > 0` must be tested first or the index
        // would wrap around. An edit field or a button in front is not taken for a label, even
        // when its text matches.
        const bool labelled = i > 0 && !children[i - 1]->edit && !children[i - 1]->button &&
                              labelOf(children[i - 1]->text) == label;
        return child->edit && !child->destroyed && labelled ? child : nullptr;
    });
}

std::string dialogsText() {
    std::string captions;
    for (const Window* dialog : showingDialogs()) {
        captions += (captions.empty() ? "" : ", ") + quoted(toUtf8(dialog->text));
    }
    return captions.empty() ? "no dialog" : "the dialogs " + captions;
}

void bringForward(Window* control) {
    Window* dialog = topLevelOf(control);
    if (desktop().active != dialog) {
        activate(dialog, WA_CLICKACTIVE);
    }
}

} // namespace

// The label is copied because the view may not outlive this call. The button is looked up only
// when the step runs, so an earlier step may be the one that opens the dialog.
void User::clickButton(std::string_view label) {
    queueStep(userAction("clickButton(" + quoted(label) + ")", [label = std::string(label)] {
        Window* button = buttonLabelled(fromUtf8(label));
        if (button == nullptr || button->disabled) {
            abandonStory("The simulated user meant to click " + quoted(label) + ", but " +
                         (button == nullptr ? "no dialog showing has it (" + dialogsText() + ")"
                                            : std::string("it is disabled")) +
                         ".");
            return;
        }
        bringForward(button);
        postInput(button, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(4, 4));
        postInput(button, WM_LBUTTONUP, 0, makeLParam(4, 4));
    }));
}

void User::selectField(std::string_view label) {
    queueStep(userAction("selectField(" + quoted(label) + ")", [label = std::string(label)] {
        Window* field = fieldLabelled(fromUtf8(label));
        if (field == nullptr) {
            abandonStory("The simulated user meant to type into the field " + quoted(label) +
                         ", but no dialog showing has it (" + dialogsText() + ").");
            return;
        }
        // Focus and selection are set directly rather than posted, so both are in place when this
        // step ends and a following type() replaces the old text. The focus comes after the
        // activation, which may move it.
        bringForward(field);
        setFocus(field);
        send(field, EM_SETSEL, 0, -1);
    }));
}

std::vector<std::string> User::dialogs() const {
    std::vector<std::string> captions;
    for (const Window* dialog : showingDialogs()) {
        captions.push_back(toUtf8(dialog->text));
    }
    return captions;
}

// A missing field gives the same empty string as an empty field, and reports no failure.
std::string User::fieldText(std::string_view label) const {
    const Window* field = fieldLabelled(fromUtf8(label));
    return field != nullptr ? toUtf8(field->edit->text) : std::string();
}

// Also false when no showing dialog has such a button.
bool User::isChecked(std::string_view label) const {
    const Window* button = buttonLabelled(fromUtf8(label));
    return button != nullptr && button->button->checked;
}

long long User::editorScrolledTo() const {
    const Window* editor = editorWindow();
    // The sentinel is sorted out before the cast, so callers see -1 and not its raw value.
    if (editor == nullptr || editor->edit->caretScrolledTo == EditState::neverScrolled) {
        return -1;
    }
    return static_cast<long long>(editor->edit->caretScrolledTo);
}

} // namespace winsim
