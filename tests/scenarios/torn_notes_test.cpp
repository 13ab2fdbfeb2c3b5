// A note a save wrote in place and left torn (cut short by a kill, or failing
// midway without putting its old text back): its whole old text is in a kept
// copy, and the copy is never forgotten while the note is not whole. Saving
// the note makes it whole; letting go of the text puts the old text back; and
// when even that fails, the copy stays, and every start says where it is.
#include "recovery_support.h"
#include "scenario.h"
#include "store/posix/support.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

constexpr const char* oldText = "old text\n";
constexpr const char* newText = "new text, longer than the old one\n";
const std::string tornText = "new te" + std::string(oldText).substr(6);

// Writes to the file of one inode go through `answer`, for the length of a
// test: the device the note is on failing midway.
ino_t stagedInode = 0;
std::function<ssize_t(int, const void*, std::size_t)> stagedAnswer;

ssize_t stagedWrite(int fd, const void* bytes, std::size_t count) {
    struct stat info {};
    if (stagedAnswer && fstat(fd, &info) == 0 && info.st_ino == stagedInode) {
        return stagedAnswer(fd, bytes, count);
    }
    return ::write(fd, bytes, count);
}

// A way the user lets go of the text a torn note was being saved with.
struct LetGo {
    const char* how;
    std::function<void()> letGo;
};

class TornNotes : public RecoveryScenario {
protected:
    void SetUp() override {
        RecoveryScenario::SetUp();
        writeForSave = stagedWrite;
    }
    void TearDown() override {
        writeForSave = ::write;
        stagedAnswer = nullptr;
        beforeWrite = nullptr;
        RecoveryScenario::TearDown();
    }

    // As a kill in the middle of a save in place leaves things: the note half
    // new, its old text whole in the kept copy, the record saying so. The
    // start gives the text back.
    void layASaveCutShort() {
        useFolderWith({{"plan.md", tornText}, {"plan.md.bak", oldText}, {"other.md", "other\n"}});
        RecoveryRecord record = recordFor("plan.md", newText);
        record.loaded = signatureOf(oldText); // what the editor read before it saved
        record.keptCopy = notePath("plan.md.bak");
        layAbandonedRecord(folder(), "0b0b0b0b", encodeRecord(record));
        user.answerMessageBox(IDOK);
    }

    // The same, after whatever an earlier case of a table left.
    void layASaveCutShortAfresh() {
        fs::remove_all(folder());
        fs::remove_all(notes());
        winsim::resetDesktop();
        layASaveCutShort();
    }

    // From now on every write to the note fails after its first ten bytes,
    // as a device that fails midway: the save's own attempt to put the old
    // text back fails too.
    void failWritesToTheNoteMidway() {
        stagedInode = inodeOf(notes() / "plan.md");
        stagedAnswer = [first = true](int fd, const void* bytes, std::size_t count) mutable {
            if (first) {
                first = false;
                return ::write(fd, bytes, std::min<std::size_t>(count, 10));
            }
            errno = EIO;
            return ssize_t{-1};
        };
    }

    static ino_t inodeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_ino;
    }

    // The old text is back in the note, its copy gone, and no record left.
    void expectTheNoteWholeAndNothingLeft() {
        EXPECT_EQ(readNoteBytes("plan.md"), oldText);
        EXPECT_FALSE(fs::exists(notes() / "plan.md.bak"));
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
    }

    std::string tornNoteSaid(const std::string& copy) const {
        return "A save of \"plan.md\" was cut short, and its old text was not put back. The note "
               "may hold only part of a newer text. Its old text is kept whole in:\n" +
               copy + "\nThis is said at every start until that copy is gone or the note is saved.";
    }
};

TEST_F(TornNotes, LettingGoOfTheTextPutsTheOldTextBackIntoTheNote) {
    const std::vector<LetGo> ways{
        {"No at the close prompt",
         [this] {
             user.close();
             answerSavePrompt("plan.md", IDNO);
         }},
        {"No at New",
         [this] {
             user.chooseMenu("File", "New");
             answerSavePrompt("plan.md", IDNO);
             user.close();
         }},
        {"No at New Note in Folder",
         [this] {
             user.chooseMenu("File", "New Note in Folder");
             answerSavePrompt("plan.md", IDNO);
             user.close();
         }},
        {"No at another note",
         [this] {
             user.clickListItem("other.md");
             answerSavePrompt("plan.md", IDNO);
             user.close();
         }},
        // The editor keeps the text, unsaved, and the note is whole meanwhile.
        {"No at Open, the dialog cancelled",
         [this] {
             user.press(ctrl('O'));
             answerSavePrompt("plan.md", IDNO);
             user.cancelFileDialog();
             user.step([&] {
                 EXPECT_EQ(readNoteBytes("plan.md"), oldText);
                 EXPECT_EQ(user.caption(), captionOf("plan.md", Mark::unsaved));
             });
             user.close();
             answerSavePrompt("plan.md", IDNO);
         }},
        {"Save As under another name",
         [this] {
             user.chooseMenu("File", "Save As...");
             user.answerSaveDialog("elsewhere");
             user.step([&] { EXPECT_EQ(readNoteBytes("elsewhere.md"), newText); });
             user.close();
         }},
    };
    for (const LetGo& way : ways) {
        SCOPED_TRACE(way.how);
        layASaveCutShortAfresh();
        way.letGo();
        EXPECT_EQ(runProgram(), 0);
        expectTheNoteWholeAndNothingLeft();
    }
}

TEST_F(TornNotes, SavingTheNoteMakesItWholeAndRemovesItsCopy) {
    layASaveCutShort();
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), newText);
    EXPECT_FALSE(fs::exists(notes() / "plan.md.bak"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(TornNotes, DeletingTheNoteTakesItsCopyWithIt) {
    layASaveCutShort();
    user.chooseMenu("File", "Delete Current Note");
    user.answerMessageBox(IDYES);
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_FALSE(fs::exists(notes() / "plan.md"));
    EXPECT_FALSE(fs::exists(notes() / "plan.md.bak"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(TornNotes, ACopyThatCannotGoBackIsToldAtEveryStartUntilItIsGone) {
    const std::string copy = notePath("plan.md.bak");
    const std::string toldNow =
        "A save of \"plan.md\" was cut short, and its old text could not be put back:\nopen " +
        notePath("plan.md") +
        ": Access is denied.\n\nThe note may hold only part of a newer text. Its old text is kept "
        "whole in:\n" +
        copy + "\nThis is said at every start until that copy is gone or the note is saved.";
    const std::vector<LetGo> ways{
        {"No at the close prompt",
         [&] {
             user.close();
             answerSavePrompt("plan.md", IDNO);
             user.expectMessageBox(appName, toldNow, warningFlags, IDOK);
         }},
        // Saving the text elsewhere saves another note: the torn one keeps its copy.
        {"Save As under another name",
         [&] {
             user.chooseMenu("File", "Save As...");
             user.answerSaveDialog("elsewhere");
             user.expectMessageBox(appName, toldNow, warningFlags, IDOK);
             user.close();
         }},
    };
    for (const LetGo& way : ways) {
        SCOPED_TRACE(way.how);
        layASaveCutShortAfresh();
        user.step([&] { makeReadOnly("plan.md"); });
        way.letGo();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(readNoteBytes("plan.md.bak"), oldText);

        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            winsim::resetDesktop();
            user.expectMessageBox(appName, tornNoteSaid(copy), warningFlags, IDOK);
            expectEditorAndCaption("", untitledCaption());
            user.close();
            EXPECT_EQ(runProgram(), 0);
            EXPECT_EQ(readNoteBytes("plan.md.bak"), oldText);
        }

        fs::remove(notes() / "plan.md.bak"); // the user took the old text from it
        winsim::resetDesktop();
        user.close();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_TRUE(user.messageBoxes().empty());
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
    }
}

TEST_F(TornNotes, ToldAtAStartTheCopyGoesOnceTheNoteIsSavedWhole) {
    layASaveCutShort();
    user.step([&] { makeReadOnly("plan.md"); });
    user.close();
    answerSavePrompt("plan.md", IDNO);
    user.answerMessageBox(IDOK);
    EXPECT_EQ(runProgram(), 0);
    fs::permissions(notes() / "plan.md", fs::perms::owner_write, fs::perm_options::add);

    winsim::resetDesktop();
    user.expectMessageBox(appName, tornNoteSaid(notePath("plan.md.bak")), warningFlags, IDOK);
    user.clickListItem("plan.md");
    user.clickEditor();
    user.press(ctrl('A'));
    user.type("mended\n");
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), "mended\n");
    EXPECT_FALSE(fs::exists(notes() / "plan.md.bak"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

// Should the program end in the middle of a save in place, the record names
// the kept copy: a record the writer is still busy with when the save begins,
// and the one handed to it meanwhile, are written before the save's own,
// never over it.
TEST_F(TornNotes, TheRecordOfASaveInPlaceIsNotWrittenOverByOneKeptBefore) {
    useFolderWith({{"plan.md", oldText}});
    fs::create_hard_link(notes() / "plan.md", notes() / "second.md"); // written in place
    const ino_t note = inodeOf(notes() / "plan.md");
    const std::thread::id windowsThread = std::this_thread::get_id();
    std::atomic<bool> writerSlowed = false;
    bool noteWritten = false; // the window's thread alone
    beforeWrite = [&](const fs::path& file, ino_t inode) {
        if (std::this_thread::get_id() != windowsThread) {
            if (!writerSlowed && file.extension() == ".tmp") {
                writerSlowed = true; // as on a busy disk
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        } else if (inode == note && !noteWritten) {
            noteWritten = true;
            waitForRecoveryWrites();
            const RecoveryRecord record = onlyRecordIn(folder());
            EXPECT_EQ(record.keptCopy, (notes() / "plan.md.bak").string());
            EXPECT_EQ(record.text, "ab" + std::string(oldText));
        }
    };
    writeForSave = watchedWrite;
    user.clickListItem("plan.md");
    user.clickEditor();
    user.type("a");
    user.wait(1500);
    user.step([&] {
        // The writer has taken the text, and is slow with it.
        for (int waited = 0; !writerSlowed && waited < 10000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(writerSlowed) << "the writer wrote no record";
    });
    user.type("b");
    user.wait(1500); // this text waits for it
    user.press(ctrl('S'));
    user.step([&] {
        writeForSave = ::write;
        beforeWrite = nullptr;
        EXPECT_TRUE(noteWritten) << "the note was not written in place";
        EXPECT_EQ(user.caption(), captionOf("plan.md"));
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("second.md"), "ab" + std::string(oldText));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

// A note with a second name is written in place. Ctrl+S on it unchanged,
// which writes its CR LF line ends as LF, the device failing midway and
// putting the old text back failing too.
constexpr const char* crLfText = "old text\r\nsecond line\r\n";
constexpr const char* savedText = "old text\nsecond line\n";

class FailedSaveInPlace : public TornNotes {
protected:
    void SetUp() override {
        TornNotes::SetUp();
        useFolderWith({{"plan.md", crLfText}});
        fs::create_hard_link(notes() / "plan.md", notes() / "second.md");
    }

    // Saves the note unchanged and sees the failure; gives the copy's path.
    std::string saveAndFail() {
        user.clickListItem("plan.md");
        user.step([&] { failWritesToTheNoteMidway(); });
        user.press(ctrl('S'));
        user.answerMessageBox(IDOK);
        user.step([&] {
            ASSERT_FALSE(user.messageBoxes().empty());
            const std::string& shown = user.messageBoxes().back().text;
            EXPECT_NE(shown.find("Its old text is kept in:\n"), std::string::npos) << shown;
            stagedAnswer = nullptr; // the device works again
            EXPECT_EQ(readNoteBytes("plan.md"),
                      std::string(savedText, 10) + std::string(crLfText).substr(10));
        });
        return (notes() / "plan.md.bak").string();
    }
};

TEST_F(FailedSaveInPlace, LeavesTheNoteUnsavedAndItsRecordsNameTheCopy) {
    const std::string copy = saveAndFail();
    user.step([&] {
        EXPECT_EQ(user.caption(), captionOf("plan.md", Mark::unsaved));
        waitForRecoveryWrites();
        EXPECT_EQ(onlyRecordIn(folder()).keptCopy, copy);
    });
    user.clickEditor();
    user.type("more ");
    user.wait(1500);
    user.step([&] {
        waitForRecoveryWrites();
        const RecoveryRecord later = onlyRecordIn(folder());
        EXPECT_EQ(later.text, "more " + std::string(savedText));
        EXPECT_EQ(later.keptCopy, copy) << "a later record still names the copy";
    });
    user.close();
    answerSavePrompt("plan.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), crLfText);
    EXPECT_EQ(readNoteBytes("second.md"), crLfText) << "put back where it stands";
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(FailedSaveInPlace, SaveAsUnderAnotherNamePutsTheOldTextBack) {
    const std::string copy = saveAndFail();
    user.chooseMenu("File", "Save As...");
    user.answerSaveDialog("elsewhere");
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("elsewhere.md"), savedText);
    EXPECT_EQ(readNoteBytes("plan.md"), crLfText);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(FailedSaveInPlace, ASecondFailureKeepsTheFirstCopyOfTheWholeOldText) {
    const std::string copy = saveAndFail();
    user.step([&] { failWritesToTheNoteMidway(); });
    user.press(ctrl('S'));
    user.answerMessageBox(IDOK);
    user.step([&] {
        stagedAnswer = nullptr;
        EXPECT_EQ(readBytes(copy), crLfText);
        EXPECT_FALSE(fs::exists(notes() / "plan.md.2.bak")) << "the torn text's copy is let go";
    });
    user.close();
    answerSavePrompt("plan.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), crLfText);
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"plan.md", "second.md"}));
}

} // namespace
} // namespace scenario
