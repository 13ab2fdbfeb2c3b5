// What the stress run's user may do when the program is idle, and how often:
// each action is one entry of the table, its name, its weight and what the
// user queues.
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

// What Replace All looks for and puts in: no Enter, Tab or Backspace, which
// the dialog's fields take as its keys.
const std::vector<std::string> searchedPieces{"a",      "e",  "note",      "Hello",
                                              "\u00E9", "x1", "\U0001F600"};
const std::vector<std::string> replacementPieces{"", "A", "note", "\u00F1", "\U0001F44D\U0001F3FD"};

} // namespace

// What the keys and menu items reach depends on the focus: typing into the
// list selects notes by their first letter (which loads them), the arrow
// keys there choose notes, and only in the editor do they edit.
Editing StressRun::editingByFocus() const {
    return user_.focus() == winsim::Focus::editor ? Editing::byUser : Editing::none;
}

const std::vector<StressRun::Action>& StressRun::actions() {
    static const std::vector<Action> table{
        {"click a list item", 18,
         [](StressRun& run) {
             if (const std::optional<std::string> item = run.pickListItem("click")) {
                 run.clickedNote_ = *item;
                 run.user_.clickListItem(*item);
             }
         }},
        // The second click lands on whatever the first one's flow left under
        // the pointer (a save during the prompt refills the list), so which
        // note it loads is not checked.
        {"double-click a list item", 4,
         [](StressRun& run) {
             if (const std::optional<std::string> item = run.pickListItem("double-click")) {
                 run.user_.doubleClickListItem(*item);
             }
         }},
        {"click the editor", 14,
         [](StressRun& run) {
             run.begin("click the editor", Editing::none);
             run.user_.clickEditor();
         }},
        {"click the list", 4,
         [](StressRun& run) {
             run.begin("click the list", Editing::none);
             run.user_.clickList();
         }},
        {"type", 44,
         [](StressRun& run) {
             std::string text;
             for (std::size_t pieces = 1 + run.dice_.below(4); pieces > 0; --pieces) {
                 text += run.dice_.pick(typedPieces);
             }
             const Editing editing = run.editingByFocus();
             run.begin("type " + std::to_string(text.size()) + " bytes into the " +
                           (editing == Editing::byUser ? "editor" : "focused window"),
                       editing);
             run.user_.type(text);
         }},
        {"press a key", 10,
         [](StressRun& run) {
             const winsim::Key pressed = run.dice_.pick(
                 {key(VK_LEFT), key(VK_RIGHT), key(VK_UP), key(VK_DOWN), key(VK_HOME), key(VK_END),
                  winsim::shift(VK_LEFT), winsim::shift(VK_HOME), key(VK_DELETE)});
             run.begin("press the key " + std::to_string(pressed.vk) +
                           (pressed.shift ? " with Shift" : ""),
                       run.editingByFocus());
             run.user_.press(pressed);
         }},
        {"Ctrl+X/C/V", 6,
         [](StressRun& run) {
             const char letter = run.dice_.pick({'X', 'C', 'V', 'V'});
             run.begin(std::string("press Ctrl+") + letter, run.editingByFocus());
             run.user_.press(ctrl(letter));
         }},
        {"Ctrl+S", 10,
         [](StressRun& run) {
             run.begin("press Ctrl+S", Editing::none);
             run.startSave();
             run.user_.press(ctrl('S'));
         }},
        {"Ctrl+N", 3,
         [](StressRun& run) {
             run.begin("press Ctrl+N", Editing::none);
             run.user_.press(ctrl('N'));
         }},
        {"Ctrl+O", 4,
         [](StressRun& run) {
             run.begin("press Ctrl+O", Editing::none);
             run.user_.press(ctrl('O'));
         }},
        {"Ctrl+Z", 4,
         [](StressRun& run) {
             run.begin("press Ctrl+Z", Editing::byUser);
             run.user_.press(ctrl('Z'));
         }},
        {"Ctrl+A", 3,
         [](StressRun& run) {
             run.begin("press Ctrl+A", Editing::none);
             run.user_.press(ctrl('A'));
         }},
        {"File > New, Open, About", 4,
         [](StressRun& run) {
             const std::string item =
                 run.dice_.pick({"New", "Open...", "Open...", "About Vintrel Notes"});
             run.begin("choose " + item, Editing::none);
             run.user_.chooseMenu(item == "About Vintrel Notes" ? "Help" : "File", item);
         }},
        {"File > Save", 5,
         [](StressRun& run) {
             run.begin("choose File > Save", Editing::none);
             run.startSave();
             run.user_.chooseMenu("File", "Save");
         }},
        {"File > Save As", 6,
         [](StressRun& run) {
             run.begin("choose File > Save As...", Editing::none);
             run.startSaveAs();
             run.user_.chooseMenu("File", "Save As...");
         }},
        {"File > New Note in Folder", 6,
         [](StressRun& run) {
             run.begin("choose File > New Note in Folder", Editing::none);
             run.user_.chooseMenu("File", "New Note in Folder");
         }},
        {"File > Delete Current Note", 6,
         [](StressRun& run) {
             run.begin("choose File > Delete Current Note", Editing::none);
             run.user_.chooseMenu("File", "Delete Current Note");
         }},
        // These reach the editor whichever control has the focus.
        {"Edit menu", 8,
         [](StressRun& run) {
             const std::string item =
                 run.dice_.pick({"Undo", "Cut", "Copy", "Paste", "Paste", "Select All"});
             run.begin("choose Edit > " + item, Editing::byUser);
             run.user_.chooseMenu("Edit", item);
         }},
        // Ctrl+H and Replace All, which changes the text in one step (or,
        // with nothing to replace, says so), then the dialog closed again.
        {"Replace All", 3,
         [](StressRun& run) {
             const std::string& searched = run.dice_.pick(searchedPieces);
             const std::string& replacement = run.dice_.pick(replacementPieces);
             run.begin("replace all \"" + searched + "\" by \"" + replacement + "\"",
                       Editing::byUser);
             run.user_.press(ctrl('H'));
             run.user_.selectField("Find what:");
             run.user_.type(searched);
             run.user_.selectField("Replace with:");
             if (!replacement.empty()) {
                 run.user_.type(replacement);
             } else {
                 run.user_.press(key(VK_DELETE)); // the field's text selected, now gone
             }
             run.user_.clickButton("Replace All");
             run.user_.clickButton("Cancel");
         }},
        // The time and date typed at the caret, by F5 or the menu.
        {"Time/Date", 3,
         [](StressRun& run) {
             run.begin("insert the time and date", Editing::byUser);
             if (run.dice_.percent(50)) {
                 run.user_.press(key(VK_F5));
             } else {
                 run.user_.chooseMenu("Edit", "Time/Date");
             }
         }},
        {"change files behind the program", 16,
         [](StressRun& run) {
             run.begin("change files behind the program", Editing::none);
             run.changeFilesNow();
             run.user_.step([] {}); // the program has nothing to do; the next action follows
         }},
        // Another window, a sync client or an editor writes the very note
        // that is open, so the program must follow it or ask before a save.
        {"another program writes the open note", 4,
         [](StressRun& run) {
             const std::string file =
                 ::currentFile.empty() ? std::string() : posixFormOf(::currentFile);
             run.begin("another program writes the open note", Editing::none);
             if (!file.empty()) {
                 ++run.counts_["behind the program"];
                 run.log("  behind the program: " + run.world_.writeInto(file));
                 run.takeTheirChanges();
             }
             run.user_.step([] {});
         }},
        {"another program copies", 2,
         [](StressRun& run) {
             const std::string& text = run.dice_.pick(oddContents());
             run.begin("another program copies " + std::to_string(text.size()) + " bytes",
                       Editing::none);
             if (text.find('\0') == std::string::npos) { // a clipboard text ends at a zero
                 run.user_.setClipboard(text);
             }
             run.user_.step([] {});
         }},
        {"switch away and back", 2,
         [](StressRun& run) {
             run.begin("switch to another program and back", Editing::none);
             run.user_.switchAwayAndBack();
         }},
        // The close box, Alt+F4 and File > Exit all take the road of the save
        // prompt.
        {"close the window", 1,
         [](StressRun& run) {
             switch (run.dice_.below(3)) {
             case 0:
                 run.begin("close the window", Editing::none);
                 run.user_.close();
                 break;
             case 1:
                 run.begin("press Alt+F4", Editing::none);
                 run.user_.press(winsim::alt(VK_F4));
                 break;
             default:
                 run.begin("choose File > Exit", Editing::none);
                 run.user_.chooseMenu("File", "Exit");
                 break;
             }
         }},
        {"end the session", 1,
         [](StressRun& run) {
             run.begin("end the session", Editing::none);
             run.user_.endSession();
         }},
        // Long enough, now and then, for the unsaved text to be kept.
        {"pause a moment", 4,
         [](StressRun& run) {
             const unsigned milliseconds = run.dice_.pick({200u, 1200u, 2500u});
             run.begin("pause " + std::to_string(milliseconds) + " ms", Editing::none);
             run.user_.wait(milliseconds);
         }},
        // Task Manager, a crash or a power cut: the program ends where it
        // stands. What the next start gives back is the text of the last
        // record written.
        {"the program dies and starts again", 2,
         [](StressRun& run) {
             run.begin("the program dies", Editing::none);
             if (run.dice_.percent(60)) {
                 run.user_.wait(1500); // most often after the text was kept
             }
             // What the next start must give back is read once the program
             // is dead: a box that came up meanwhile (the open note changed
             // elsewhere, say) may have let another record be written.
             run.user_.killProgram();
         }},
    };
    return table;
}

// A list item chosen by chance and the action begun; nothing, and a click on
// the empty list, when it holds none.
std::optional<std::string> StressRun::pickListItem(const std::string& verb) {
    const std::vector<std::string> items = user_.listItems();
    if (items.empty()) {
        begin("click the empty list", Editing::none);
        user_.clickList();
        return std::nullopt;
    }
    const std::string& item = dice_.pick(items);
    begin(verb + " the list item \"" + item + "\"", Editing::none);
    return item;
}

} // namespace scenario
