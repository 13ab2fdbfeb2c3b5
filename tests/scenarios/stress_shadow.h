// The stress run's shadow of what the user has at stake, and the invariants
// checked after every action:
//  - nothing the user typed is lost unless they let it go in one of the
//    ways of `waysToLetGo`: the text they last produced in the editor is
//    still in the editor, or on disk in the file it was last saved to;
//  - a text they let go never comes back as unsaved text after a kill
//    (unless the editor showed it again since);
//  - the caption says what the document state says.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

// The caption for the program's document state: the file's base name, marked
// when modified.
std::string captionForState(std::string_view currentFile, bool modified);

// A Windows path as the native build reaches it (backslashes become slashes).
std::string posixFormOf(std::string_view windowsPath);

// A file's bytes by its Windows path; nothing when it cannot be read.
std::optional<std::string> bytesAt(std::string_view windowsPath);

// The ways the user lets a text go, the only ways it may leave the editor
// unsaved, each with the words the run's problems and summary use.
enum class LetGo { noAtTheSavePrompt, yesToDelete };
struct WayToLetGo {
    LetGo way;
    const char* words;
};
inline constexpr WayToLetGo waysToLetGo[] = {
    {LetGo::noAtTheSavePrompt, "No to a save prompt"},
    {LetGo::yesToDelete, "Yes to Delete"},
};
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(waysToLetGo); ++i) {
            if (static_cast<std::size_t>(waysToLetGo[i].way) != i) {
                return false;
            }
        }
        return true;
    }(),
    "waysToLetGo lists each way once, in the order of LetGo");

// Whether an action may change the editor's text as the user: it types or
// edits in the editor, so a change of the text is the user's own.
enum class Editing { none, byUser };

// What the screen and the program's document state say at an idle moment.
struct Observed {
    std::string editorText;
    bool editorTextReplaced; // the program put a whole text in since the last look
    bool fileLoaded;         // of which one by setting the editor's text: a file opened
    std::string caption;
    std::string currentFile;
    bool modified;
};

class Shadow {
public:
    // The program starts with an empty editor and nothing at stake.
    void programStarted();
    void actionStarts(Editing editing);

    // A save of `editorText` begins: straight to `file`, or through Save As.
    void saveStarts(std::string editorText, std::string file);
    void saveAsStarts(std::string editorText);
    // The Save As dialog of the save in progress shows as fileDialogs()[index].
    void saveDialogShown(std::size_t index);
    // The program showed "Could not save file:".
    void saveFailed();
    // The file the save in progress writes: the straight save's file, or the
    // path chosen in its Save As dialog; "" when none.
    std::string pendingSaveFile() const;
    // The user declined to write over bytes that are not UTF-8, or over
    // another program's text: nothing may have been written.
    void saveDeclined();
    // The save in progress found another program's text in its file, and
    // the user chose to save under another name: a Save As dialog follows.
    void saveGoesThroughDialog();
    // A save that showed no failure has ended: it must have written the text.
    void settleSave();

    void userLetsGo(LetGo way);
    // The program was killed: what was at stake is lost but for what its
    // record kept, which the next start must give back (checked there).
    void programKilled();
    // The start put back `editorText`, unsaved: it is at stake now.
    void textRestored(const std::string& editorText);
    // Whether the user let go of this editor text, and the editor has not
    // shown it again since.
    bool wasLetGo(const std::string& editorText) const;
    void filesChangedBehindTheProgram();

    void checkAfterAction(const Observed& now);
    void checkAfterProgramEnded();

    // What went wrong since the last call, one line each.
    std::vector<std::string> takeProblems();

    bool hasUnsavedText() const { return stake_.has_value() && !savedAt_.has_value(); }

    // How often each check had something to check, for the run's summary.
    struct Tally {
        int savesVerified = 0;      // written files compared with the editor text
        int failedSavesChecked = 0; // old contents compared after a failure box
        int textsLeftSaved = 0;     // the user's text left the editor, found on disk
        std::array<int, std::size(waysToLetGo)> textsLetGo{}; // ... after each way to let go
        int savesDeclined = 0; // files compared after a declined save over invalid bytes
    };
    const Tally& tally() const { return tally_; }

private:
    struct PendingSave {
        std::string text;
        std::optional<std::string> file;        // known for a straight save
        std::optional<std::string> bytesBefore; // the file's bytes before it
        std::optional<std::size_t> dialog;      // for Save As, once shown
        bool throughDialog = false;
    };

    bool stillSafeOnDisk() const;
    // The editor shows `editorText` again: it may come back after a kill.
    void heldAgain(const std::string& editorText);
    void problem(std::string text) { problems_.push_back(std::move(text)); }

    std::optional<std::string> stake_;   // the text the user last produced, while at stake
    std::optional<std::string> savedAt_; // the file it was last written to
    std::optional<PendingSave> pending_;
    std::string editorBefore_;
    bool userMayEdit_ = false;
    std::optional<LetGo> letGo_; // how the user let the text go in this action
    // Texts let go of and not shown since, as the bytes a save writes
    // (and a record keeps): the editor's line ends do not tell them apart.
    std::vector<std::string> letGoTexts_;
    std::vector<std::string> problems_;
    Tally tally_;
};

} // namespace scenario
