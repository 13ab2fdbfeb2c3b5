// The simulated user of the simulated desktop: the test driver of scenario
// tests, seated at the platform as its driver (winsim/driver.h). A test queues
// what the user will do and answer; the steps run one at a time whenever the
// program's message queue is idle, and the answers are consumed by the boxes
// and dialogs the program shows, in the same order.
//
//   user().clickListItem("Welcome.md");
//   user().type("hello");
//   user().expectCaption("● Welcome.md — Vintrel Notes");
//   user().press(ctrl('S'));
//   user().close();
//
// Every unmet expectation (an unexpected box, an answer the program never asks
// for, a missing list item, steps left over when the program ends) is reported
// (winsim/report.h; a test harness makes that fail the running test) with a
// message saying what was expected and what the program showed. After such a failure the story is
// abandoned: the remaining steps are dropped and the program's next GetMessageW answers 0, so one
// broken story gives one failure instead of a cascade.
#pragma once

#include "shell/winapi.h"
#include "winsim/records.h"
#include "winsim/system_constants.h" // the key and button values steps take

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winsim {

struct Key {
    WORD vk;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};
Key ctrl(char letter); // ctrl('S')
Key key(WORD vk);      // key(VK_DELETE)
Key alt(WORD vk);      // alt(VK_F4)
Key shift(WORD vk);    // shift(VK_LEFT)

enum class Focus { none, mainWindow, list, editor, other };

// Thrown through the program by User::killProgram. Not a std::exception, so
// that no handler of the program's mistakes it for a failure of its own.
struct ProgramKilled {};

// The answer a Save As dialog gets should it ask whether to replace a file.
enum class Overwrite { confirm, decline };

// What the program shows when a user who decides as things come is asked for
// an answer; its record is the last of messageBoxes() or fileDialogs().
enum class Showing { messageBox, openDialog, saveDialog };

// The control ids the program gives its note list and its editor; the user
// finds the two among the main window's children by them.
struct ControlIds {
    UINT_PTR list;
    UINT_PTR editor;
};

class User {
public:
    // Names the program's controls. Kept across resetDesktop, as they belong
    // to the program under test; until then the user sees no list or editor.
    void findControlsByIds(ControlIds ids);

    // ---- Steps, run in order whenever the program's queue is idle ----
    void clickListItem(std::string_view name); // fails the test if there is no such item
    void doubleClickListItem(std::string_view name);
    void clickEditor(); // focuses the editor; the caret stays where it was
    void clickList();   // focuses the list without changing the selection
    // Turns the mouse wheel over the editor, each notch three lines (up when
    // negative); the caret and the focus stay.
    void scrollEditor(int notchesDown);
    void scrollList(int notchesDown); // likewise over the list, the selection staying
    // Key strokes to the focused window: "\n" (or "\r\n") is Enter, "\t" Tab,
    // "\b" Backspace; every other character, emoji and lone surrogates
    // included, is typed as that character.
    void type(std::string_view utf8);
    void press(Key k); // key down and up, with its modifiers, through the queue
    // By text without '&' and without the "\tCtrl+X" part: chooseMenu("File", "Save As...").
    void chooseMenu(std::string_view menu, std::string_view item);
    void close(); // the close box
    // Windows asks whether the session may end (WM_QUERYENDSESSION, then
    // WM_ENDSESSION); when the program agrees it is ended as Windows ends it:
    // its windows vanish without WM_DESTROY and its GetMessageW answers 0.
    void endSession();
    // The user ends the session whatever the program answers: Windows asks
    // (the program may show its question, and its Cancel counts for
    // nothing), then sends WM_ENDSESSION (TRUE) and ends the program.
    void endSessionAnyway();
    // Windows ends the session while the program's own question about it is
    // still showing: this stands before that box's answer, sends
    // WM_ENDSESSION (TRUE) from inside it, then ends the process (as
    // killProgram does, ProgramKilled comes out of the program) without the
    // box ever being answered.
    void endSessionWhileAsked();
    void switchAwayAndBack(); // another program is activated, then this one again
    // The user does nothing for this long: the timers due meanwhile fire.
    void wait(unsigned milliseconds);
    // The program's process is killed (Task Manager, a crash, a power cut):
    // it ends where it stands, running none of its own code on the way out.
    // ProgramKilled comes out of the program's GetMessageW; runKilled in the
    // scenario harness catches it. Steps after it are dropped.
    void killProgram();
    void resize(int width, int height); // the window's outer size
    void minimize();
    void restore();
    // Any check or change at that point. Unlike the other steps it may also run
    // while a box or dialog is showing, when it stands before that box's answer
    // (to change files behind the program's back during a prompt).
    void step(std::function<void()> action);
    void expectCaption(std::string_view caption);
    void failNextGetMessage(); // the next GetMessageW answers -1 once

    // ---- Dialogs that stay while the user works (Find, Replace, Go To) ----
    // Steps like the others, acting on a showing dialog by what its controls
    // show, the newest dialog first: clicks the button, check box or radio
    // button labelled `label` without its "&" ("Find Next", "Match case").
    void clickButton(std::string_view label);
    // Puts the focus into the edit field whose label is `label` ("Find
    // what:"), its text selected, as Tab into it does; type() then replaces it.
    void selectField(std::string_view label);

    // ---- Answers to boxes and dialogs, consumed in step order ----
    void answerMessageBox(int button); // IDYES, IDNO, IDCANCEL, IDOK
    void expectMessageBox(std::string_view caption, std::string_view text, UINT flags,
                          int button); // checks the box, then answers it
    void answerOpenDialog(std::string_view nameOrPath);
    void answerSaveDialog(std::string_view nameOrPath, Overwrite overwrite = Overwrite::confirm);
    void cancelFileDialog();

    // ---- A user who decides as things come (a long random run) ----
    // `onBox` is asked when the program shows a box or dialog and no answer
    // for it stands next among the steps (also again when a dialog refused
    // the answer it got); `onIdle` when the program waits for input and no
    // step is left. What either queues is done next, ahead of any step
    // already queued. Without them (or when they queue nothing fitting) such a
    // moment fails the story as usual. resetDesktop forgets them.
    void respondAsThingsCome(std::function<void(Showing)> onBox, std::function<void()> onIdle);

    // ---- Reading the screen, at any time ----
    std::string caption() const; // the main window's caption
    std::vector<std::string> listItems() const;
    int listSelection() const; // -1 for none
    bool listRedraws() const;  // false while WM_SETREDRAW has switched drawing off
    std::string editorText() const;
    std::pair<int, int> editorSelection() const;
    int editorFirstVisibleLine() const;
    int listTopIndex() const;         // the first item the list shows
    std::size_t listFillings() const; // how often the program emptied the list to fill it
    Focus focus() const;
    // Popup texts with their (item text, id); separators as ("", 0). Texts as the program set them.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, UINT>>>> menuBar() const;
    LOGFONTW fontOf(Focus control) const; // all zero when the control has no font
    RECT rectOf(Focus control) const;     // left, top, left + width, top + height as last placed
    RECT clientRect() const;              // the main window's
    bool mainWindowExists() const;
    HWND mainWindow() const; // null when there is none
    const std::vector<MessageBoxRecord>& messageBoxes() const;
    const std::vector<FileDialogRecord>& fileDialogs() const;
    // The captions of the dialogs showing, oldest first.
    std::vector<std::string> dialogs() const;
    // The text of the field labelled `label` in the newest dialog that has one.
    std::string fieldText(std::string_view label) const;
    bool isChecked(std::string_view label) const;
    // Where the editor's caret was when the program last scrolled it into
    // view (EM_SCROLLCARET); -1 before it ever did.
    long long editorScrolledTo() const;
    std::string clipboard() const;
    void setClipboard(std::string_view utf8);
    long long editLimit() const; // the editor's current text limit
    bool endedBySession() const;
    std::vector<std::string> pendingSteps() const; // what the user has not done yet
};

User& user(); // the one simulated user of the desktop

} // namespace winsim
