// Unsaved text after the program was killed: kept while the user types, given
// back by the next start, and gone once nothing is left to recover. A kill is
// User::killProgram: the program ends where it stands, as Task Manager or a
// crash would end it, and its record is what the next start finds.
#include "editing/changed_elsewhere_texts.h"
#include "editing/recovery.h"
#include "editing/recovery_texts.h"
#include "recovery_support.h"
#include "scenario.h"
#include "store/fs.h"
#include "store/posix/support.h"
#include "store/recovery/files.h"
#include "winsim/faults.h"

#include <cstdlib>
#include <fstream>

namespace scenario {
namespace {

namespace fs = std::filesystem;

using Recovery = RecoveryScenario;

// Keys and steps are queued and do nothing until the program runs, so this is two runs: the first
// ends in killOnceKept, the second in runProgram. The record read in the first gives the text and
// the time the second must show.
TEST_F(Recovery, TypedTextComesBackAfterAKillAndASaveLeavesNoRecord) {
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("Written before the crash. ");
    std::string typed;
    user.step([&] { typed = user.editorText(); });
    // Longer than the second of quiet after which a record is written, so there is one when the
    // kill comes.
    user.wait(1500);
    RecoveryRecord kept;
    killOnceKept(kept);
    EXPECT_EQ(kept.notePath, notePath("Welcome.md"));
    EXPECT_EQ(editorFormOf(kept.text), typed);
    EXPECT_TRUE(kept.loaded.known);

    user.expectMessageBox(appName, restoredText("Welcome.md", localTimeText(kept.writtenAt)),
                          noticeFlags, IDOK);
    user.step([&] {
        EXPECT_EQ(user.editorText(), typed);
        EXPECT_EQ(user.caption(), captionOf("Welcome.md", Mark::unsaved));
        // A negative selection would wrap to a huge index in the cast below; the assert leaves the
        // step first.
        ASSERT_GE(user.listSelection(), 0);
        EXPECT_EQ(user.listItems()[static_cast<std::size_t>(user.listSelection())], "Welcome.md");
    });
    user.press(ctrl('S'));
    user.step([&] {
        // The record holds the text in the form a file has, not in the editor's CR LF form, so the
        // saved bytes can be compared with it directly.
        EXPECT_EQ(readNoteBytes("Welcome.md"), kept.text);
        EXPECT_EQ(user.caption(), captionOf("Welcome.md"));
        EXPECT_TRUE(namesIn(folder(), ".vnrec").empty());
    });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // With no suffix every name counts, so a lock or a half-written file left behind would fail
    // this too.
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{}) << "nothing is left behind";
}

// Replace All and Time/Date change the text as typing does: the record
// follows them.
TEST_F(Recovery, ReplacedAndInsertedTextIsKeptAsTypedTextIs) {
    useFolderWith({{"a.md", "a cat\nthe cat\n"}});
    user.clickListItem("a.md");
    user.press(ctrl('H'));
    user.type("cat");
    user.selectField("Replace with:");
    user.type("dog");
    user.clickButton("Replace All");
    user.clickButton("Cancel");
    // Replace All has made "a dog\nthe dog\n" of the note by now. F5 puts the time and date at its
    // very start, so the record shows both changes in one text.
    user.press(key(VK_F5));
    user.wait(1500);
    RecoveryRecord kept;
    killOnceKept(kept);
    EXPECT_EQ(kept.text, "2:07 PM 3/5/2024a dog\nthe dog\n");
    user.answerMessageBox(IDOK);
    user.close();
    answerSavePrompt("a.md", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Recovery, AnUntitledTextComesBackUntitledAndSaveAsStoresIt) {
    // The newline typed here is CR LF in the editor but a lone LF in the record and in the saved
    // note, so the checks below expect different bytes for the same text.
    user.type("An idea\nwith two lines");
    user.wait(1500);
    RecoveryRecord kept;
    killOnceKept(kept);
    EXPECT_EQ(kept.notePath, "");
    EXPECT_EQ(kept.text, "An idea\nwith two lines");

    user.expectMessageBox(appName,
                          "Vintrel Notes ended without saving your untitled text. It is back, as "
                          "it was at " +
                              localTimeText(kept.writtenAt) + ", and not saved yet.",
                          noticeFlags, IDOK);
    expectEditorAndCaption("An idea\r\nwith two lines", untitledCaption(Mark::unsaved));
    // An untitled text has no file to go to, so this opens the save dialog; the bare name "idea"
    // ends up as idea.md.
    user.press(ctrl('S'));
    user.answerSaveDialog("idea");
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("idea.md"), "An idea\nwith two lines");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(Recovery, WhatIsWrittenIsWhatASaveWouldStore) {
    // CR LF, a lone CR, CR CR LF, an emoji and a lone surrogate.
    user.clickListItem("Ideas.md");
    user.clickEditor();
    user.press(ctrl('A'));
    // The last three bytes encode U+DC00, which is not valid UTF-8. The test fixes no bytes for
    // it: the record and the saved note only have to agree on what becomes of it.
    user.type("one\ntwo\rthree\r\n\U0001F600 \xED\xB0\x80");
    user.wait(1500);
    RecoveryRecord kept;
    // The record is read before Ctrl+S because the save removes it; the comparison waits until the
    // run is over and the note is on disk.
    user.step([&] {
        waitForRecoveryWrites();
        kept = onlyRecordIn(folder());
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(kept.text, readNoteBytes("Ideas.md"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(Recovery, NoRecordBeforeTypingPausesAndNoneOnceTheTextIsDropped) {
    // One way for the unsaved text to end. `drop` only queues the user's actions, so it has to be
    // called at its place in the script, between the last two looks at the folder.
    struct Drop {
        const char* name;
        std::function<void()> drop;
    };
    const std::vector<Drop> drops{
        {"No at the prompt of another note",
         [this] {
             user.clickListItem("Ideas.md");
             answerSavePrompt("Welcome.md", IDNO);
         }},
        {"No at the prompt of New",
         [this] {
             user.chooseMenu("File", "New");
             answerSavePrompt("Welcome.md", IDNO);
         }},
        {"No at the prompt of New Note in Folder",
         [this] {
             user.chooseMenu("File", "New Note in Folder");
             answerSavePrompt("Welcome.md", IDNO);
         }},
        {"Yes to Delete",
         [this] {
             user.chooseMenu("File", "Delete Current Note");
             user.answerMessageBox(IDYES);
         }},
        {"Save", [this] { user.press(ctrl('S')); }},
        {"Undo to the loaded text and a save",
         [this] {
             user.press(ctrl('Z'));
             user.press(ctrl('S'));
         }},
    };
    // Each round is a whole run over fresh notes: no record right after the key, one after the
    // pause, none after the drop. Without the middle check, a program that wrote no records at all
    // would pass.
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        winsim::resetDesktop();
        useFolderWith({{"Welcome.md", "welcome\n"}, {"Ideas.md", "ideas\n"}});
        user.clickListItem("Welcome.md");
        user.clickEditor();
        user.type("x");
        user.step([&] {
            // Waits out a write already under way, so an empty folder means that none was started,
            // not that one is late.
            waitForRecoveryWrites();
            EXPECT_TRUE(namesIn(folder(), ".vnrec").empty()) << "written before typing paused";
        });
        user.wait(1500);
        user.step([&] {
            waitForRecoveryWrites();
            EXPECT_EQ(namesIn(folder(), ".vnrec").size(), 1u);
        });
        drop.drop();
        user.step([&] {
            waitForRecoveryWrites();
            EXPECT_TRUE(namesIn(folder(), ".vnrec").empty());
        });
        user.close();
        EXPECT_EQ(runProgram(), 0);
    }
}

TEST_F(Recovery, TypingThatNeverPausesIsKeptEveryTwoSeconds) {
    user.clickEditor();
    // Three keys a second for four seconds: typing never pauses a second.
    for (int i = 0; i < 12; ++i) {
        user.type("k");
        user.wait(300);
    }
    user.step([&] {
        waitForRecoveryWrites();
        const RecoveryRecord kept = onlyRecordIn(folder());
        // The keys fall at 0, 300 and so on to 3300 ms, and this check at 3600 ms. A write about
        // 2000 ms after the first key holds the seven typed by 1800 ms, and the next is not due
        // before about 4000 ms. The bounds of 5 and 12 leave room for timing on both sides.
        EXPECT_GE(kept.text.size(), 5u) << "kept at least once while typing went on";
        EXPECT_LT(kept.text.size(), 12u) << "the last keys are not kept before the next interval";
    });
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
}

TEST_F(Recovery, NoAtTheClosePromptAfterARestoreLeavesNoRecord) {
    layAbandonedRecord(folder(), "0a0a0a0a", encodeRecord(recordFor("", "draft")));
    user.answerMessageBox(IDOK);
    user.close();
    answerSavePrompt("Untitled", IDNO);
    EXPECT_EQ(runProgram(), 0);
    // No drops the restored text for good, so its record must go as the record of typed text does.
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});

    winsim::resetDesktop();
    user.step([&] { EXPECT_EQ(user.editorText(), ""); });
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty()) << "nothing comes back twice";
}

TEST_F(Recovery, TheNewestOfSeveralComesBackAndTheOthersWaitTheirTurn) {
    // The ids run a, b, c while the ages are 300, 0 and 60 seconds, so going by name would restore
    // the wrong text first. By the time written, the order is b, c, a.
    for (const auto& [id, text, age] : {std::tuple{"0000000a", "oldest", 300},
                                        {"0000000b", "newest", 0},
                                        {"0000000c", "middle", 60}}) {
        RecoveryRecord record = recordFor("", text);
        record.writtenAt -= age;
        layAbandonedRecord(folder(), id, encodeRecord(record));
    }
    const std::vector<std::pair<std::string, std::string>> turns{
        {"newest", "\n\n2 more unsaved texts wait for the next starts."},
        {"middle", "\n\n1 more unsaved text waits for the next start."},
        {"oldest", ""}};
    // The records are laid once, before this loop, and the turns build on each other: each start
    // restores one, and the No at its close removes it, so the number waiting falls from 2 to 1 to
    // none.
    for (const auto& [text, waiting] : turns) {
        SCOPED_TRACE(text);
        winsim::resetDesktop();
        user.step([] {}); // the box comes first
        user.answerMessageBox(IDOK);
        expectEditorAndCaption(text, untitledCaption(Mark::unsaved));
        user.close();
        answerSavePrompt("Untitled", IDNO);
        EXPECT_EQ(runProgram(), 0);
        ASSERT_FALSE(user.messageBoxes().empty());
        // Going back 60 s from 23:58:20 gives 23:57, and 300 s gives 23:53. The three times differ
        // in the minute shown, so the box itself proves which record came back.
        EXPECT_EQ(user.messageBoxes().front().text,
                  "Vintrel Notes ended without saving your untitled text. It is back, as it was "
                  "at " +
                      localTimeText(aKnownTime - (text == "middle"   ? 60
                                                  : text == "oldest" ? 300
                                                                     : 0)) +
                      ", and not saved yet." + waiting);
    }
}

TEST_F(Recovery, ARecordThatCannotBeReadIsSetAsideUntouchedAndToldOnce) {
    const std::string whole = encodeRecord(recordFor("Welcome.md", "text"));
    std::string flipped = whole;
    // Flips a single bit and keeps the length, so the size of the file cannot give the damage
    // away.
    flipped[flipped.size() / 2] ^= 0x01;
    std::string newer = whole;
    // Both strings have nine characters, so nothing after them moves. If encodeRecord stopped
    // writing "version 1", find would return npos and replace would throw.
    newer.replace(newer.find("version 1"), 9, "version 7");
    RecoveryRecord nowhere = recordFor("", "text");
    // The length is given because the path has a null inside: 6 characters, the null and 7 more
    // make 14. Without it the string would end before the null and be an ordinary path.
    nowhere.notePath = std::string("C:\\bad\0name.md", 14);
    const std::vector<std::pair<const char*, std::string>> damaged{
        {"cut short", whole.substr(0, whole.size() - 30)},
        {"a byte changed", flipped},
        {"not a record", "just some bytes\n"},
        {"empty", ""},
        {"a later version", newer},
        {"a path that is no path", encodeRecord(nowhere)},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        // The file set aside in the round before has the same name, so the folder has to go first.
        fs::remove_all(folder());
        layAbandonedRecord(folder(), "0d0d0d0d", bytes);
        winsim::resetDesktop();
        const std::string setAside = (folder() / "0d0d0d0d.unreadable.txt").string();
        user.expectMessageBox(appName,
                              "Unsaved text that Vintrel Notes did not put back is kept as it was "
                              "in:\n" +
                                  setAside + " (it cannot be read)",
                              warningFlags, IDOK);
        expectEditorAndCaption("", untitledCaption());
        user.close();
        EXPECT_EQ(runProgram(), 0);
        // Setting a record aside may change its name but not one byte, even when nothing in it
        // could be understood.
        EXPECT_EQ(readBytes(setAside), bytes);

        winsim::resetDesktop(); // told once: the next start says nothing
        user.close();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_TRUE(user.messageBoxes().empty());
        EXPECT_EQ(readBytes(setAside), bytes);
    }
}

TEST_F(Recovery, ARestoreThatEndsTheProgramIsNotTriedAgainByItself) {
    layAbandonedRecord(folder(), "0e0e0e0e", encodeRecord(recordFor("", "\u05B6\u06AD")));
    // The editor takes the text and the program dies, as Wine's EDIT does
    // with these two characters.
    winsim::faults().afterEditTextSet = [] { throw winsim::ProgramKilled{}; };
    runUntilKilled();

    const std::string setAside = (folder() / "0e0e0e0e.unrestored.txt").string();
    user.expectMessageBox(appName,
                          "Unsaved text that Vintrel Notes did not put back is kept as it was "
                          "in:\n" +
                              setAside + " (putting it back ended the program)",
                          warningFlags, IDOK);
    expectEditorAndCaption("", untitledCaption());
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // The file set aside is still a whole record under another name, so the text can be had back
    // from it.
    const DecodedRecord kept = decodeRecord(readBytes(setAside));
    EXPECT_EQ(kept.record.text, "\u05B6\u06AD");
}

TEST_F(Recovery, TheNoteChangedOrGoneOnDiskIsToldBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string told;
        bool saveAsks; // what another program wrote is replaced only at the user's Yes
    };
    const std::vector<Case> cases{
        // Someone wrote to it while the text was edited, before it was kept.
        {"changed",
         [](const fs::path& note) {
             std::ofstream(note) << "someone else's";
             // An hour before the record was written, so asking whether the note is newer than the
             // record would miss this change. The signature of the loaded text has to show it.
             setLastWritten(note, aKnownTime - 3600);
         },
         "\n\n\"plan.md\" has changed on disk since. Saving asks before it replaces what it "
         "holds now.",
         true},
        {"gone", [](const fs::path& note) { fs::remove(note); },
         "\n\n\"plan.md\" is no longer on disk. Saving writes it again.", false},
        {"unchanged", [](const fs::path&) {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        useFolderWith({{"plan.md", "plan\n"}});
        RecoveryRecord record = recordFor("plan.md", "plan\nand more\n");
        // The note as it was when loaded, to hold against the file on disk: "someone else's" does
        // not match it, while the untouched "plan\n" does, so the third case tells nothing.
        record.loaded = signatureOf("plan\n");
        layAbandonedRecord(folder(), "0c0c0c0c", encodeRecord(record));
        c.change(notes() / "plan.md");
        winsim::resetDesktop();
        user.expectMessageBox(appName, restoredText("plan.md", "14 December 2026, 23:58") + c.told,
                              c.told.empty() ? noticeFlags : warningFlags, IDOK);
        user.step([&] {
            EXPECT_EQ(user.editorText(), "plan\r\nand more\r\n");
            EXPECT_EQ(user.caption(), captionOf("plan.md", Mark::unsaved));
        });
        user.press(ctrl('S'));
        // A note that is gone has nothing to be replaced, so only the changed one brings the
        // question. After the Yes, the other program's text is in plan.md.bak.
        if (c.saveAsks) {
            user.expectMessageBox(appName, changedElsewhereQuestion("plan.md", "plan.md.bak"),
                                  MB_YESNOCANCEL | MB_ICONWARNING, IDYES);
        }
        user.close();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(readNoteBytes("plan.md"), "plan\nand more\n");
        if (c.saveAsks) {
            EXPECT_EQ(readNoteBytes("plan.md.bak"), "someone else's");
            // Taken away so that this copy does not reach the next round.
            fs::remove(notes() / "plan.md.bak");
        }
    }
}

TEST_F(Recovery, ASaveCutShortGivesBackTheTextAndNamesTheOldTextsCopyUntilTheNoteIsWhole) {
    // As a kill in the middle of writing a note in place leaves things: the
    // note half new, its old text whole in the kept copy, the record saying so.
    useFolderWith({{"plan.md", "new text, half wri"}, {"plan.md.bak", "old text\n"}});
    RecoveryRecord record = recordFor("plan.md", "new text, half written\n");
    // Matches the copy and not the note, which already holds the first 18 characters of the new
    // text. `keptCopy` accounts for that difference, so no question about a change by another
    // program is expected at Ctrl+S.
    record.loaded = signatureOf("old text\n");
    record.keptCopy = notePath("plan.md.bak");
    layAbandonedRecord(folder(), "0b0b0b0b", encodeRecord(record));
    user.expectMessageBox(appName,
                          restoredText("plan.md", "14 December 2026, 23:58") +
                              "\n\nA save of \"plan.md\" was cut short, so the note may hold only "
                              "part of this text. Its old text is kept in:\n" +
                              notePath("plan.md.bak") +
                              "\nThat copy is removed once the note is saved.",
                          warningFlags, IDOK);
    // Until the save the note is only partly written, so the old text must outlive the restore.
    user.step([&] { EXPECT_TRUE(fs::exists(notes() / "plan.md.bak")); });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("plan.md"), "new text, half written\n");
    EXPECT_FALSE(fs::exists(notes() / "plan.md.bak"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

TEST_F(Recovery, ALiveWindowsRecordIsNotTaken) {
    RecoveryRecord record = recordFor("", "another window's text");
    layAbandonedRecord(folder(), "0f0f0f0f", encodeRecord(record));
    // The held lock is what shows that the record's window is alive. It must be taken before the
    // program starts and kept until the run is over, or the start would restore this record as an
    // abandoned one.
    FsHeldFile live = fsHoldFile((folder() / "0f0f0f0f.lock").string());
    ASSERT_TRUE(live.status.ok);
    expectEditorAndCaption("", untitledCaption());
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(decodeRecord(readBytes(folder() / "0f0f0f0f.vnrec")).record.text,
              "another window's text");
    fsReleaseHeldFile(live);
}

// The program is killed while it writes the next record beside the one
// before: written whole (the kill came just before it took the old one's
// place), the next start takes it; cut short, the one before comes back and
// the leftover is no obstacle.
TEST_F(Recovery, AKillWhileARecordIsWrittenGivesBackTheNewestWholeOne) {
    // Both rounds end with "first" in the record's place and a newer record beside it. They differ
    // in whether the newer one is whole, and so in which text comes back.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "written whole" : "cut short");
        fs::remove_all(folder());
        winsim::resetDesktop();
        user.type("first");
        user.wait(1500);
        user.step([&] { waitForRecoveryWrites(); });
        user.type(" second");
        if (whole) {
            // Set in a step, when "first" has already been kept, so only the second record is held
            // back from taking the old one's place.
            user.step([] { recordMayReplaceOld = [] { return false; }; });
            user.wait(1500);
        }
        RecoveryRecord kept;
        user.step([&] {
            waitForRecoveryWrites();
            kept = onlyRecordIn(folder());
            if (!whole) {
                // Takes the six characters of ".vnrec" off the name and puts ".tmp" on the same
                // id, then writes half of the encoded bytes. No pause follows " second" in this
                // round, so the program has not written that text itself.
                const std::string record = namesIn(folder(), ".vnrec").front();
                RecoveryRecord next = kept;
                next.text = "first second";
                const std::string bytes = encodeRecord(next);
                std::ofstream(folder() / (record.substr(0, record.size() - 6) + ".tmp"),
                              std::ios::binary)
                    << bytes.substr(0, bytes.size() / 2);
            }
        });
        user.killProgram();
        runUntilKilled();
        // The hook is global: left as it was, it would keep the next start from replacing its own
        // records.
        recordMayReplaceOld = [] { return true; };
        EXPECT_EQ(kept.text, "first");

        const std::string comesBack = whole ? "first second" : "first";
        user.answerMessageBox(IDOK);
        expectEditorAndCaption(comesBack, untitledCaption(Mark::unsaved));
        user.step([&] { EXPECT_EQ(namesIn(folder(), ".tmp"), std::vector<std::string>{}); });
        // One more key and a pause show that records are still written after the leftover has been
        // dealt with.
        user.type("!");
        user.wait(1500);
        user.step([&] {
            waitForRecoveryWrites();
            EXPECT_EQ(onlyRecordIn(folder()).text, user.editorText());
        });
        user.close();
        answerSavePrompt("Untitled", IDNO);
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
    }
}

TEST_F(Recovery, AFolderThatCannotBeMadeIsToldOnceAndEditingGoesOn) {
    fs::create_directories(profile() / "AppData" / "Local");
    // A plain file where a folder is needed makes creating the recovery folder fail.
    std::ofstream(profile() / "AppData" / "Local" / "Vintrel Notes") << "in the way";
    const std::string recovery = profile().string() + "\\AppData\\Local\\Vintrel Notes\\Recovery";
    user.clickListItem("Welcome.md");
    user.clickEditor();
    user.type("a");
    user.wait(1500);
    user.expectMessageBox(appName,
                          "Unsaved text is not being kept for after a crash:\ncreate " + recovery +
                              ": Cannot create a file when that file already exists.\n\nSave your "
                              "work to keep it.",
                          warningFlags, IDOK);
    user.type("b");
    user.wait(1500); // said once
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(readNoteBytes("Welcome.md").substr(0, 2), "ab");
    // Typing b and pausing gives the program a second occasion to tell of the failure; a count of
    // one shows that it did not.
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

// A note in a folder Windows encrypts, for the length of a test.
class EncryptedNote {
public:
    EncryptedNote() {
        // The initializer of `system` has run before this body, so the earlier function is already
        // kept. The hook is a plain function pointer, so the lambda can have no captures.
        encryptedForStandIn = [](const std::string& path) { return path.ends_with("/secret.md"); };
    }
    ~EncryptedNote() { encryptedForStandIn = system; }
    // A copy would put the earlier function back as soon as the first of the two was destroyed.
    EncryptedNote(const EncryptedNote&) = delete;
    EncryptedNote& operator=(const EncryptedNote&) = delete;

private:
    bool (*system)(const std::string&) = encryptedForStandIn;
};

// The unsaved text of an encrypted note is kept encrypted, or not at all:
// the stand-in encrypts nothing, so none is kept, and the user is told once.
TEST_F(Recovery, TheUnsavedTextOfAnEncryptedNoteIsNeverKeptInTheClear) {
    useFolderWith({{"secret.md", "secret\n"}});
    // Has to be in place before the note is opened and until the run is over; as a local it is
    // undone however the test ends.
    const EncryptedNote encrypted;
    user.clickListItem("secret.md");
    user.clickEditor();
    user.type("a");
    user.wait(1500);
    user.step([] { waitForRecoveryWrites(); }); // its failure is told at the next write
    user.type("b");
    user.wait(1500);
    user.expectMessageBox(appName,
                          "Unsaved text is not being kept for after a crash:\nwrite " +
                              folderText() +
                              ": The note is encrypted, and its unsaved text could not be kept "
                              "encrypted, so it is not kept.\n\nSave your work to keep it.",
                          warningFlags, IDOK);
    user.type("c");
    user.wait(1500); // said once
    user.step([&] {
        waitForRecoveryWrites();
        // A leftover .tmp would show the text as plainly as a record, so both endings are checked.
        EXPECT_EQ(namesIn(folder(), ".vnrec"), std::vector<std::string>{});
        EXPECT_EQ(namesIn(folder(), ".tmp"), std::vector<std::string>{});
    });
    user.press(ctrl('S'));
    user.close();
    EXPECT_EQ(runProgram(), 0);
    // The keys went in ahead of the loaded text, and the save stores all three: records that could
    // not be kept do not hinder it.
    EXPECT_EQ(readNoteBytes("secret.md"), "abcsecret\n");
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

// Runs without the fixture, so it sets the zone itself and goes back to UTC at the end. tzset
// follows each setenv so that the new zone is sure to count.
TEST(RecoveryTimes, AreTheLocalDayMonthYearAndMinute) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The known time is 20 seconds past the minute, and those are left out.
    EXPECT_EQ(localTimeText(aKnownTime), "14 December 2026, 23:58");
    // Zero is a time like another, not a missing one. The day has no leading zero, while hour and
    // minute have two digits.
    EXPECT_EQ(localTimeText(0), "1 January 1970, 00:00");
    ::setenv("TZ", "UTC-2", 1); // two hours east
    ::tzset();
    // The sign in TZ says what to add to local time to get UTC, so -2 lies east. Two hours on from
    // 23:58 passes midnight, and the day has to move to the 15th as well.
    EXPECT_EQ(localTimeText(aKnownTime), "15 December 2026, 01:58");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

} // namespace
} // namespace scenario
