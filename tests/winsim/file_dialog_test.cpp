// The Open and Save As dialogs: what they record of the request, and how they
// turn the user's answers into a result.
#include "test_program.h"
#include "text/utf.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace testprogram;
using winsim::Refusal;
using winsim::user;

namespace fs = std::filesystem;

// A folder holding "exists.md" and a subfolder "sub", as the dialog's initial folder.
class FileDialogs : public testing::Test {
protected:
    void SetUp() override {
        start();
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/winsim-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a dialog looks for it.
        std::ofstream(folder + "/exists.md") << "x";
        fs::create_directory(folder + "/sub");
    }
    void TearDown() override {
        winsim::resetDesktop(); // also puts the working directory back
        fs::remove_all(folder);
    }

    // Runs one dialog when the user presses Ctrl+S; answers its result and buffer.
    struct Outcome {
        // Neither success nor failure, so a command that never reached the dialog call is not
        // mistaken for a cancelled dialog, which gives 0.
        BOOL result = -1;
        std::string buffer;
    };
    // Installs the command handler, queues Ctrl+S, lets the caller queue its answers, then queues
    // the close and runs the program. The order matters: the answers must follow the key that
    // opens the dialog and precede the close. The handler refers to locals of this call, so run()
    // has to finish before the function returns.
    Outcome runDialog(bool save, DWORD flags, const char16_t* defExt, DWORD maxFile,
                      const std::function<void()>& answers) {
        Outcome outcome;
        program().onCommand = [&](WORD id, WORD) {
            if (id != IDM_SAVE) {
                return;
            }
            // All zeros, so the dialog starts without a proposed file name. Its size matches
            // nMaxFile, which is what the dialog may write.
            std::u16string file(maxFile, u'\0');
            // A named variable, because the structure keeps just a pointer that must stay valid
            // during the call.
            const std::u16string initialDir = utf16str(folder);
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = program().main;
            dialog.lpstrFile = file.data();
            dialog.nMaxFile = maxFile;
            dialog.lpstrInitialDir = initialDir.c_str();
            dialog.Flags = flags;
            dialog.lpstrDefExt = defExt;
            outcome.result = save ? win::GetSaveFileNameW(&dialog) : win::GetOpenFileNameW(&dialog);
            outcome.buffer = utf16ToUtf8(file);
        };
        user().press(winsim::ctrl('S'));
        answers();
        user().close();
        EXPECT_EQ(run(), 0);
        return outcome;
    }

    std::string folder;
};

struct DialogCase {
    const char* name;
    bool save;
    DWORD flags;
    const char16_t* defExt;
    // Buffer size in UTF-16 units; a small value provokes the failure for a path that is too long.
    DWORD maxFile;
    std::function<void()> answers;
    BOOL result;
    const char* chosen; // relative to the folder; "" when the call fails
    // The answers turned down, in order, as paths relative to the folder. They include the default
    // extension, as it is added before the checks.
    std::vector<std::pair<const char*, Refusal>> refused;
};

// Opening demands an existing folder and file. Saving demands the folder alone, and asks before
// replacing a file.
constexpr DWORD openFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr DWORD saveFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;

TEST_F(FileDialogs, ADecidingUserIsAskedAgainAfterARefusedAnswer) {
    std::vector<std::size_t> refusalsSeen;
    // Instead of queueing answers ahead, the test decides whenever a dialog waits for one. A
    // refusal leaves the dialog open, so the callback is asked a second time.
    user().respondAsThingsCome(
        [&](winsim::Showing showing) {
            EXPECT_EQ(showing, winsim::Showing::openDialog);
            const winsim::FileDialogRecord& dialog = user().fileDialogs().back();
            refusalsSeen.push_back(dialog.refused.size());
            // The record of the open dialog already lists earlier refusals: with none it answers
            // with the missing file, and after one with the existing file.
            user().answerOpenDialog(dialog.refused.empty() ? "missing.md" : "exists.md");
        },
        nullptr);
    // No answers are queued here, since the callback supplies them.
    const Outcome outcome = runDialog(false, openFlags, nullptr, 260, [] {});
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.buffer, folder + "\\exists.md");
    // Two calls, the first before any refusal and the second after exactly one.
    EXPECT_EQ(refusalsSeen, (std::vector<std::size_t>{0, 1}));
}

class FileDialogAnswers : public FileDialogs, public testing::WithParamInterface<DialogCase> {};

TEST_P(FileDialogAnswers, BecomeTheChosenPath) {
    const DialogCase& c = GetParam();
    const Outcome outcome = runDialog(c.save, c.flags, c.defExt, c.maxFile, c.answers);
    EXPECT_EQ(outcome.result, c.result);
    // Stops the test here, because the next line would otherwise index an empty list. A refused
    // answer must not add a second record: the dialog stays the same one.
    ASSERT_EQ(user().fileDialogs().size(), 1u);
    const winsim::FileDialogRecord& record = user().fileDialogs()[0];
    // The dialog joins with a backslash even though the folder itself is written with slashes, so
    // the expected path mixes both.
    const std::string expected = *c.chosen == '\0' ? "" : folder + "\\" + c.chosen;
    EXPECT_EQ(record.result, expected);
    // After a failure the buffer is no path: when the path is too long it holds the needed size
    // instead.
    if (c.result != 0) {
        EXPECT_EQ(outcome.buffer, expected);
    }
    // The sizes must match before the loop, which indexes both lists together.
    ASSERT_EQ(record.refused.size(), c.refused.size());
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
        EXPECT_EQ(record.refused[i].path, folder + "\\" + c.refused[i].first);
        EXPECT_EQ(record.refused[i].reason, c.refused[i].second);
    }
}

// Each case gives the request, the user's answers and what must come of them. A refused answer
// keeps the dialog open, so those cases queue another answer or a cancel. A path that does not fit
// is different: the dialog accepts it, nothing is listed as refused, and the call itself fails.
// The case without OFN_OVERWRITEPROMPT passes a decline on purpose; it still succeeds because the
// question is never asked.
INSTANTIATE_TEST_SUITE_P(
    Table, FileDialogAnswers,
    testing::Values(
        DialogCase{"defaultExtensionAdded",
                   true,
                   saveFlags,
                   u"md",
                   260,
                   [] { user().answerSaveDialog("plan"); },
                   1,
                   "plan.md",
                   {}},
        DialogCase{"typedExtensionKept",
                   true,
                   saveFlags,
                   u"md",
                   260,
                   [] { user().answerSaveDialog("plan.txt"); },
                   1,
                   "plan.txt",
                   {}},
        DialogCase{"noDefaultExtensionNothingAdded",
                   true,
                   saveFlags,
                   nullptr,
                   260,
                   [] { user().answerSaveDialog("plan"); },
                   1,
                   "plan",
                   {}},
        DialogCase{"relativeFolderIsInTheInitialFolder",
                   true,
                   saveFlags,
                   u"md",
                   260,
                   [] { user().answerSaveDialog("sub\\deep"); },
                   1,
                   "sub\\deep.md",
                   {}},
        DialogCase{"openExistingFile",
                   false,
                   openFlags,
                   nullptr,
                   260,
                   [] { user().answerOpenDialog("exists.md"); },
                   1,
                   "exists.md",
                   {}},
        DialogCase{"missingFileRefusedThenCancelled",
                   false,
                   openFlags,
                   nullptr,
                   260,
                   [] {
                       user().answerOpenDialog("missing.md");
                       // Needed to end the dialog, which the refused answer left open.
                       user().cancelFileDialog();
                   },
                   0,
                   "",
                   {{"missing.md", Refusal::fileMissing}}},
        DialogCase{"missingFileRefusedThenAnotherTaken",
                   false,
                   openFlags,
                   nullptr,
                   260,
                   [] {
                       user().answerOpenDialog("missing.md");
                       user().answerOpenDialog("exists.md");
                   },
                   1,
                   "exists.md",
                   {{"missing.md", Refusal::fileMissing}}},
        DialogCase{"missingFolderRefused",
                   true,
                   saveFlags,
                   u"md",
                   260,
                   [] {
                       // The missing folder is noticed after the extension is added, so the
                       // refusal names "nowhere\plan.md".
                       user().answerSaveDialog("nowhere\\plan");
                       user().cancelFileDialog();
                   },
                   0,
                   "",
                   {{"nowhere\\plan.md", Refusal::folderMissing}}},
        DialogCase{"folderIsOpenedNotChosen",
                   false,
                   openFlags,
                   nullptr,
                   260,
                   [] {
                       // An existing folder is not a file to open, so this is recorded as isFolder
                       // and not as a missing file.
                       user().answerOpenDialog("sub");
                       user().cancelFileDialog();
                   },
                   0,
                   "",
                   {{"sub", Refusal::isFolder}}},
        DialogCase{"overwriteDeclinedKeepsTheDialogOpen",
                   true,
                   saveFlags,
                   u"md",
                   260,
                   [] {
                       // "exists" becomes "exists.md" before the check for an existing file, so
                       // the question comes up. Declining is recorded as a refusal, and the same
                       // name is then accepted once confirmed.
                       user().answerSaveDialog("exists", winsim::Overwrite::decline);
                       user().answerSaveDialog("exists", winsim::Overwrite::confirm);
                   },
                   1,
                   "exists.md",
                   {{"exists.md", Refusal::replaceDeclined}}},
        DialogCase{"noOverwritePromptWithoutTheFlag",
                   true,
                   OFN_PATHMUSTEXIST,
                   u"md",
                   260,
                   [] { user().answerSaveDialog("exists", winsim::Overwrite::decline); },
                   1,
                   "exists.md",
                   {}},
        DialogCase{
            "cancelled", true, saveFlags, u"md", 260, [] { user().cancelFileDialog(); }, 0, "", {}},
        DialogCase{"tooLongForTheBufferFails",
                   true,
                   saveFlags,
                   u"md",
                   12,
                   [] { user().answerSaveDialog("plan"); },
                   0,
                   "",
                   {}}),
    [](const testing::TestParamInfo<DialogCase>& testCase) { return testCase.param.name; });

TEST_F(FileDialogs, AbsolutePathIsTakenAsIs) {
    // Starts at the root, so it must not be joined to the initial folder; the default extension is
    // still added.
    const std::string elsewhere = folder + "/sub";
    const Outcome outcome =
        runDialog(true, saveFlags, u"md", 260, [&] { user().answerSaveDialog(elsewhere + "\\x"); });
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.buffer, elsewhere + "\\x.md");
}

TEST_F(FileDialogs, TooLongPathLeavesTheNeededSizeInTheBuffer) {
    // The folder has 26 characters and "\plan.md" adds 8, so the path of 34 units cannot fit into
    // 12.
    Outcome outcome =
        runDialog(true, saveFlags, u"md", 12, [] { user().answerSaveDialog("plan"); });
    EXPECT_EQ(outcome.result, 0);
    const std::size_t needed = utf16str(folder + "\\plan.md").size(); // with its zero
    ASSERT_FALSE(outcome.buffer.empty());
    // The size is stored in the first UTF-16 unit of the buffer. It is below 128 here, so it
    // survives the conversion to UTF-8 as a single byte and can be read back from there.
    EXPECT_EQ(std::size_t(static_cast<unsigned char>(outcome.buffer[0])), needed);
}

TEST_F(FileDialogs, ChosenFolderBecomesTheCurrentDirectory) {
    runDialog(true, saveFlags, u"md", 260, [] { user().answerSaveDialog("sub\\plan"); });
    // Read before TearDown, which restores the old directory. The folder of the chosen file
    // counts, not the initial folder.
    EXPECT_EQ(fs::current_path(), fs::path(folder + "/sub"));
}

TEST_F(FileDialogs, RecordsTheRequestAsPassed) {
    // The length is explicit because the text contains zeros that would end an ordinary literal
    // early. The 42 units are 15 + 1 + 4 + 1 + 15 + 1 + 3 + 1 plus the final zero that closes the
    // list.
    const std::u16string filter(u"Markdown (*.md)\0*.md\0All Files (*.*)\0*.*\0\0", 42);
    std::u16string file(260, u'\0');
    // Overwrites ten zeros with ten characters, so the buffer keeps its 260 units and the name
    // stays terminated.
    file.replace(0, 10, u"Welcome.md");
    const std::u16string initialDir = utf16str(folder);
    program().onCommand = [&](WORD id, WORD) {
        if (id == IDM_SAVE) {
            // Zero initialisation matters to the checks below: the filter index and the title are
            // left untouched and must be recorded as 0 and null.
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = program().main;
            dialog.lpstrFilter = filter.c_str();
            dialog.lpstrFile = file.data();
            dialog.nMaxFile = 260;
            dialog.lpstrInitialDir = initialDir.c_str();
            dialog.Flags = saveFlags;
            dialog.lpstrDefExt = u"md";
            win::GetSaveFileNameW(&dialog);
        }
    };
    user().press(winsim::ctrl('S'));
    // The record must exist while the dialog is still open, before any answer is given.
    user().step([] { ASSERT_EQ(user().fileDialogs().size(), 1u); });
    user().cancelFileDialog();
    user().close();
    EXPECT_EQ(run(), 0);
    // Repeated because a failed ASSERT inside the step leaves just that lambda, and the access
    // below needs the entry.
    ASSERT_EQ(user().fileDialogs().size(), 1u);
    const winsim::FileDialogRecord& record = user().fileDialogs()[0];
    EXPECT_TRUE(record.save);
    EXPECT_TRUE(record.shown);
    // The size of OPENFILENAMEW on 64-bit Windows, fixed as a number so that a changed structure
    // layout is noticed.
    EXPECT_EQ(record.structSize, 152u);
    EXPECT_EQ(record.owner, program().main);
    EXPECT_EQ(record.filter, filter);
    EXPECT_EQ(record.filterIndex, 0u);
    EXPECT_EQ(record.initialFile, "Welcome.md");
    EXPECT_EQ(record.maxFile, 260u);
    EXPECT_EQ(record.initialDir, folder);
    EXPECT_TRUE(record.titleIsNull);
    EXPECT_EQ(record.flags, saveFlags);
    EXPECT_EQ(record.defExt, "md");
    // The dialog was cancelled, so the proposed name must not appear as a result.
    EXPECT_EQ(record.result, "");
}

TEST_F(FileDialogs, RecordOfAWrongSizeShowsNoDialog) {
    std::u16string file(260, u'\0');
    OPENFILENAMEW dialog{};
    // Not the size of the structure, so the call fails at once. That is why it can be made
    // directly, without a queued answer or run().
    dialog.lStructSize = 100;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = 260;
    EXPECT_EQ(win::GetOpenFileNameW(&dialog), 0);
    ASSERT_EQ(user().fileDialogs().size(), 1u);
    // The attempt is still recorded, marked as not shown, so a test can tell it from a dialog the
    // user cancelled.
    EXPECT_FALSE(user().fileDialogs()[0].shown);
}

} // namespace
