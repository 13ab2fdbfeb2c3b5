// What the stress run's user may do when the program is idle, and how often.
#include "editing/document.h"
#include "editing/recovery.h"
#include "stress_run.h"

namespace scenario {

namespace {

using winsim::ctrl;
using winsim::key;

// Words, accented letters, emoji (surrogate pairs, one with a skin tone), a
// lone surrogate (its three-byte form), a combining mark, right-to-left text,
// Enter, Tab and Backspace.
const std::vector<std::string> typedPieces{"a",
                                           "note",
                                           "Hello",
                                           " ",
                                           "x1",
                                           "\u00E9",
                                           "\u00F1",
                                           "\u00FC",
                                           "\n",
                                           "\t",
                                           "\b",
                                           "\b",
                                           "e\u0301",
                                           "\U0001F600",
                                           "\U0001F44D\U0001F3FD",
                                           "\xED\xB0\x80",
                                           "\u05E9\u05DC\u05D5\u05DD"};

} // namespace

const std::vector<StressRun::Action>& StressRun::actions() {
    static const std::vector<Action> table{
        {"click a list item", 18, &StressRun::clickItem},
        {"double-click a list item", 4, &StressRun::doubleClickItem},
        {"click the editor", 14, &StressRun::clickEditor},
        {"click the list", 4, &StressRun::clickList},
        {"type", 44, &StressRun::typeSomething},
        {"press a key", 10, &StressRun::pressKey},
        {"Ctrl+X/C/V", 6, &StressRun::editorClipboardKey},
        {"Ctrl+S", 10, &StressRun::shortcutSave},
        {"Ctrl+N", 3, &StressRun::shortcutNew},
        {"Ctrl+O", 4, &StressRun::shortcutOpen},
        {"Ctrl+Z", 4, &StressRun::shortcutUndo},
        {"Ctrl+A", 3, &StressRun::shortcutSelectAll},
        {"File > New, Open, About", 4, &StressRun::menuFile},
        {"File > Save", 5, &StressRun::menuSave},
        {"File > Save As", 6, &StressRun::menuSaveAs},
        {"File > New Note in Folder", 6, &StressRun::menuNewNote},
        {"File > Delete Current Note", 6, &StressRun::menuDelete},
        {"Edit menu", 8, &StressRun::menuEdit},
        {"change files behind the program", 16, &StressRun::changeFiles},
        {"another program copies", 2, &StressRun::anotherProgramCopies},
        {"switch away and back", 2, &StressRun::switchAway},
        {"close the window", 1, &StressRun::closeWindow},
        {"end the session", 1, &StressRun::endSession},
        {"pause a moment", 4, &StressRun::pause},
        {"the program dies and starts again", 2, &StressRun::killTheProgram},
    };
    return table;
}

void StressRun::clickItem() {
    const std::vector<std::string> items = user_.listItems();
    if (items.empty()) {
        begin("click the empty list", Editing::none);
        user_.clickList();
        return;
    }
    const std::string& item = dice_.pick(items);
    begin("click the list item \"" + item + "\"", Editing::none);
    clickedNote_ = item;
    user_.clickListItem(item);
}

void StressRun::doubleClickItem() {
    const std::vector<std::string> items = user_.listItems();
    if (items.empty()) {
        begin("click the empty list", Editing::none);
        user_.clickList();
        return;
    }
    const std::string& item = dice_.pick(items);
    // The second click lands on whatever the first one's flow left under the
    // pointer (a save during the prompt refills the list), so which note it
    // loads is not checked.
    begin("double-click the list item \"" + item + "\"", Editing::none);
    user_.doubleClickListItem(item);
}

void StressRun::clickEditor() {
    begin("click the editor", Editing::none);
    user_.clickEditor();
}

void StressRun::clickList() {
    begin("click the list", Editing::none);
    user_.clickList();
}

// Typing into the list selects notes by their first letter, which loads them.
void StressRun::typeSomething() {
    std::string text;
    for (std::size_t pieces = 1 + dice_.below(4); pieces > 0; --pieces) {
        text += dice_.pick(typedPieces);
    }
    const bool intoEditor = user_.focus() == winsim::Focus::editor;
    begin("type " + std::to_string(text.size()) + " bytes into the " +
              (intoEditor ? "editor" : "focused window"),
          intoEditor ? Editing::byUser : Editing::none);
    user_.type(text);
}

// In the editor these move the caret or delete; in the list they choose notes.
void StressRun::pressKey() {
    const winsim::Key pressed =
        dice_.pick({key(VK_LEFT), key(VK_RIGHT), key(VK_UP), key(VK_DOWN), key(VK_HOME),
                    key(VK_END), winsim::shift(VK_LEFT), winsim::shift(VK_HOME), key(VK_DELETE)});
    const bool intoEditor = user_.focus() == winsim::Focus::editor;
    begin("press the key " + std::to_string(pressed.vk) + (pressed.shift ? " with Shift" : ""),
          intoEditor ? Editing::byUser : Editing::none);
    user_.press(pressed);
}

void StressRun::editorClipboardKey() {
    const char letter = dice_.pick({'X', 'C', 'V', 'V'});
    const bool intoEditor = user_.focus() == winsim::Focus::editor;
    begin(std::string("press Ctrl+") + letter, intoEditor ? Editing::byUser : Editing::none);
    user_.press(ctrl(letter));
}

void StressRun::shortcutSave() {
    begin("press Ctrl+S", Editing::none);
    startSave();
    user_.press(ctrl('S'));
}

void StressRun::shortcutNew() {
    begin("press Ctrl+N", Editing::none);
    user_.press(ctrl('N'));
}

void StressRun::shortcutOpen() {
    begin("press Ctrl+O", Editing::none);
    user_.press(ctrl('O'));
}

void StressRun::shortcutUndo() {
    begin("press Ctrl+Z", Editing::byUser);
    user_.press(ctrl('Z'));
}

void StressRun::shortcutSelectAll() {
    begin("press Ctrl+A", Editing::none);
    user_.press(ctrl('A'));
}

void StressRun::menuFile() {
    const std::string item = dice_.pick({"New", "Open...", "Open...", "About Vintrel Notes"});
    begin("choose " + item, Editing::none);
    user_.chooseMenu(item == "About Vintrel Notes" ? "Help" : "File", item);
}

void StressRun::menuSave() {
    begin("choose File > Save", Editing::none);
    startSave();
    user_.chooseMenu("File", "Save");
}

void StressRun::menuSaveAs() {
    begin("choose File > Save As...", Editing::none);
    startSaveAs();
    user_.chooseMenu("File", "Save As...");
}

void StressRun::menuNewNote() {
    begin("choose File > New Note in Folder", Editing::none);
    user_.chooseMenu("File", "New Note in Folder");
}

void StressRun::menuDelete() {
    begin("choose File > Delete Current Note", Editing::none);
    user_.chooseMenu("File", "Delete Current Note");
}

// These reach the editor whichever control has the focus.
void StressRun::menuEdit() {
    const std::string item = dice_.pick({"Undo", "Cut", "Copy", "Paste", "Paste", "Select All"});
    begin("choose Edit > " + item, Editing::byUser);
    user_.chooseMenu("Edit", item);
}

void StressRun::changeFiles() {
    begin("change files behind the program", Editing::none);
    changeFilesNow();
    user_.step([] {}); // the program has nothing to do; the next action follows
}

void StressRun::anotherProgramCopies() {
    const std::string& text = dice_.pick(oddContents());
    begin("another program copies " + std::to_string(text.size()) + " bytes", Editing::none);
    if (text.find('\0') == std::string::npos) { // a clipboard text ends at a zero
        user_.setClipboard(text);
    }
    user_.step([] {});
}

void StressRun::switchAway() {
    begin("switch to another program and back", Editing::none);
    user_.switchAwayAndBack();
}

// The close box, Alt+F4 and File > Exit all take the road of the save prompt.
void StressRun::closeWindow() {
    switch (dice_.below(3)) {
    case 0:
        begin("close the window", Editing::none);
        user_.close();
        break;
    case 1:
        begin("press Alt+F4", Editing::none);
        user_.press(winsim::alt(VK_F4));
        break;
    default:
        begin("choose File > Exit", Editing::none);
        user_.chooseMenu("File", "Exit");
        break;
    }
}

void StressRun::endSession() {
    begin("end the session", Editing::none);
    user_.endSession();
}

// Long enough, now and then, for the unsaved text to be kept.
void StressRun::pause() {
    const unsigned milliseconds = dice_.pick({200u, 1200u, 2500u});
    begin("pause " + std::to_string(milliseconds) + " ms", Editing::none);
    user_.wait(milliseconds);
}

// Task Manager, a crash or a power cut: the program ends where it stands.
// What the next start gives back is the text of the last record written.
void StressRun::killTheProgram() {
    begin("the program dies", Editing::none);
    if (dice_.percent(60)) {
        user_.wait(1500); // most often after the text was kept
    }
    user_.step([this] {
        waitForRecoveryWrites();
        afterKill_ = expectedAfterKill();
    });
    user_.killProgram();
}

} // namespace scenario
