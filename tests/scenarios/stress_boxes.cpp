// The boxes the stress run's user expects the program to show, each one entry:
// how it is told from the others, what it says of a save in progress, and how
// the user answers it. A box no entry recognises fails the run at once.
#include "app.h"
#include "editing/document.h"
#include "store/failure_texts.h"
#include "stress_run.h"

#include <gtest/gtest.h>

namespace scenario {

namespace {

// Both separators count, so a path the program writes with backslashes and one with slashes give
// the same name: "C:\Notes\plan.md" has its last separator at 8, and the name starts at 9,
// "plan.md". A path without a separator is its own name.
std::string baseOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The flags must be equal, not merely contained: the save prompt and the question about another
// program's text have the same three buttons and differ only in their icon.
bool ours(const winsim::MessageBoxRecord& box, UINT flags) {
    return box.caption == appName && box.flags == flags;
}

bool holds(const winsim::MessageBoxRecord& box, std::string_view part) {
    return box.text.find(part) != std::string::npos;
}

// The text between `before` and `after` in a box's text; "" when it has none.
std::string between(const std::string& text, std::string_view before, std::string_view after) {
    const std::size_t start = text.find(before);
    if (start == std::string::npos) {
        return {};
    }
    // The search for `after` starts behind `before`, so an earlier occurrence of it in the text
    // cannot end the piece too soon.
    const std::size_t from = start + before.size();
    const std::size_t end = text.find(after, from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// The folder comes without its last separator, so a caller that appends a name adds one. Unlike
// baseOf, a path without a separator gives "", not the path.
std::string folderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

// Each entry holds the box's name, the test that recognises it, what it means for a save in
// progress, and the answer; nullptr stands where a kind has no answer of its own here. A new entry
// needs a test that no other entry's box passes, since many boxes share caption and icon.
const std::vector<StressRun::BoxKind>& StressRun::boxKinds() {
    // Built once, on the first call. The lambda lets the loop at its end append the failure kinds
    // before the table becomes const.
    static const std::vector<BoxKind> kinds = [] {
        std::vector<BoxKind> table{
            {"save prompt",
             [](const winsim::MessageBoxRecord& box) {
                 // Only the flags are tested here. The wording is compared when the box is
                 // answered, so a changed text fails that expectation with its seed and is still
                 // recognised as a save prompt.
                 return ours(box, MB_YESNOCANCEL | MB_ICONQUESTION);
             },
             SaveNews::settled,
             [](StressRun& run, const winsim::MessageBoxRecord& box) {
                 const std::string name =
                     ::currentFile.empty() ? "Untitled" : baseOf(::currentFile);
                 EXPECT_EQ(box.text, "Save changes to \"" + name + "\"?") << "seed " << run.seed_;
                 EXPECT_TRUE(::modified)
                     << "seed " << run.seed_ << ": a save prompt for an unmodified text";
                 // While the run is winding the answer is No and no die is thrown. Otherwise three
                 // of the six entries are Yes, two No and one Cancel.
                 const int answer =
                     run.winding() ? IDNO
                                   : run.dice_.pick({IDYES, IDYES, IDYES, IDNO, IDNO, IDCANCEL});
                 run.log("  save prompt for \"" + name + "\": " + buttonName(answer));
                 if (answer == IDYES) {
                     // Yes begins a save just as Ctrl+S does, so it is announced the same way,
                     // before the answer is queued. Cancel neither saves nor drops the text, and
                     // the shadow is told nothing.
                     run.startSave();
                 } else if (answer == IDNO) {
                     run.shadow_.userLetsGo(LetGo::noAtTheSavePrompt);
                 }
                 run.user_.answerMessageBox(answer);
             }},
            {"delete question",
             [](const winsim::MessageBoxRecord& box) { return box.caption == "Delete Note"; },
             SaveNews::settled,
             [](StressRun& run, const winsim::MessageBoxRecord& box) {
                 EXPECT_EQ(box.text,
                           "Delete \"" + baseOf(::currentFile) + "\"?\n\nThis cannot be undone.")
                     << "seed " << run.seed_;
                 EXPECT_EQ(box.flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
                 const int answer = !run.winding() && run.dice_.percent(60) ? IDYES : IDNO;
                 run.log(std::string("  delete question: ") + buttonName(answer));
                 if (answer == IDYES) {
                     run.shadow_.userLetsGo(LetGo::yesToDelete);
                     // The path is read while the question is still up, when ::currentFile still
                     // names the note to be deleted. No copy is passed, because this question
                     // names none.
                     run.theirs_.userAgreed(::currentFile);
                 }
                 run.user_.answerMessageBox(answer);
             }},
            // That save waits for the answer.
            {"save over bytes that are not UTF-8",
             [](const winsim::MessageBoxRecord& box) {
                 // The delete question has the same flags but a caption of its own, which `ours`
                 // turns down.
                 return ours(box, MB_YESNO | MB_ICONWARNING) &&
                        holds(box, "\" holds bytes that are not UTF-8 text.");
             },
             SaveNews::waits,
             [](StressRun& run, const winsim::MessageBoxRecord& box) {
                 const std::string name = baseOf(run.shadow_.pendingSaveFile());
                 EXPECT_EQ(box.text, "\"" + name +
                                         "\" holds bytes that are not UTF-8 text. They are shown "
                                         "as \uFFFD, and saving writes \uFFFD in their "
                                         "place.\n\nSave anyway?")
                     << "seed " << run.seed_;
                 // Here winding means Yes, so the save goes on; otherwise Yes comes in 70 of 100
                 // cases.
                 const int answer = run.winding() || run.dice_.percent(70) ? IDYES : IDNO;
                 run.log("  save over bytes that are not UTF-8: " +
                         std::string(buttonName(answer)));
                 // Only No needs telling: after Yes the pending save simply goes on, while a
                 // declined one must not be expected to write.
                 if (answer == IDNO) {
                     run.shadow_.saveDeclined();
                 }
                 run.user_.answerMessageBox(answer);
             }},
            // That save waits for the answer: Yes replaces what another
            // program wrote, kept first in the copy the question names; No
            // saves through Save As instead; Cancel writes nothing.
            {"save over another program's text",
             [](const winsim::MessageBoxRecord& box) {
                 return ours(box, MB_YESNOCANCEL | MB_ICONWARNING) &&
                        holds(box, "\" was changed by another program after you opened it.");
             },
             SaveNews::waits,
             [](StressRun& run, const winsim::MessageBoxRecord& box) {
                 const std::string file = run.shadow_.pendingSaveFile();
                 const std::string name = baseOf(file);
                 // The copy's name is known only from the box, so it is cut out and put back into
                 // the expected text. If the words around it are missing, `copy` is "" and the
                 // comparison below fails.
                 const std::string copy = between(box.text, "is kept in \"", "\" beside it");
                 EXPECT_EQ(box.text,
                           "\"" + name +
                               "\" was changed by another program after you opened it.\n\nYes: "
                               "replace it with your text. What the other program wrote is kept "
                               "in \"" +
                               copy +
                               "\" beside it.\nNo: save your text under another name, and \"" +
                               name + "\" stays as it is.\nCancel: save nothing.")
                     << "seed " << run.seed_;
                 // Cancel while winding: it writes nothing and, unlike No, leads to no Save As
                 // dialog.
                 const int answer =
                     run.winding() ? IDCANCEL
                                   : run.dice_.pick({IDYES, IDYES, IDYES, IDNO, IDNO, IDCANCEL});
                 run.log("  save over another program's text in \"" + name +
                         "\": " + buttonName(answer));
                 if (answer == IDYES) {
                     // The question gives the copy's bare name, so the note's folder goes in
                     // front: "C:\Notes\plan.md" and "copy.md" make "C:\Notes\copy.md".
                     run.theirs_.userAgreed(file, folderOf(file) + "\\" + copy);
                 } else if (answer == IDNO) {
                     run.shadow_.saveGoesThroughDialog();
                 } else {
                     run.shadow_.saveDeclined();
                 }
                 run.user_.answerMessageBox(answer);
             }},
            {"their text kept elsewhere",
             [](const winsim::MessageBoxRecord& box) {
                 return ours(box, MB_ICONINFORMATION) &&
                        box.text.starts_with("What the other program wrote in \"");
             },
             SaveNews::waits,
             [](StressRun& run, const winsim::MessageBoxRecord& box) {
                 // Everything after the first colon that ends a line is the copy's path; the 2
                 // skips the colon and the line break. It is passed on as it stands, with no
                 // folder added.
                 const std::string copy = box.text.substr(box.text.find(":\n") + 2);
                 run.log("  their text kept in " + copy + ": OK");
                 run.theirs_.userAgreed(run.shadow_.pendingSaveFile(), copy);
                 run.user_.answerMessageBox(IDOK);
             }},
            {"changed while editing",
             [](const winsim::MessageBoxRecord& box) {
                 // The question asked before a save also says the note was changed by another
                 // program, but goes on differently and has other flags.
                 return ours(box, MB_ICONINFORMATION) &&
                        holds(box, "\" was changed by another program.\n\nYour text here stays");
             },
             SaveNews::settled, nullptr},
            {"about",
             [](const winsim::MessageBoxRecord& box) {
                 // The caption is not the bare program name, so `ours` cannot be used.
                 return box.caption == "About " + std::string(appName) &&
                        box.flags == MB_ICONINFORMATION;
             },
             SaveNews::settled, nullptr},
            // Replace All with nothing to replace.
            {"cannot find",
             [](const winsim::MessageBoxRecord& box) {
                 return ours(box, MB_ICONINFORMATION) && box.text.starts_with("Cannot find \"");
             },
             SaveNews::settled, nullptr},
            {"unsaved text put back",
             [](const winsim::MessageBoxRecord& box) {
                 // Either icon is accepted, so the opening words must tell these boxes from the
                 // failure texts, which also come with the warning icon.
                 return (ours(box, MB_ICONINFORMATION) || ours(box, MB_ICONWARNING)) &&
                        (box.text.starts_with(std::string(appName) +
                                              " ended without saving your ") ||
                         box.text.starts_with(std::string(appName) + " kept unsaved changes to ") ||
                         box.text.starts_with("Unsaved text that " + std::string(appName) +
                                              " did not put back"));
             },
             SaveNews::settled, nullptr},
        };
        // The failure texts are the store's (failureHeadings): one kind of box
        // each, so a new kind of failure text is known here at once. Only a
        // failed save tells the shadow anything.
        for (const FailureHeading& heading : failureHeadings) {
            const std::string_view firstLine = heading.firstLine;
            // Copied so that the lambda below can hold it by value: the table outlives the loop.
            const FailureKind failure = heading.kind;
            // The entry's name is the heading up to its first colon, or the whole line when it has
            // none.
            table.push_back(
                {std::string(firstLine.substr(0, firstLine.find(':'))),
                 [failure](const winsim::MessageBoxRecord& box) {
                     // Failure boxes share caption and flags; only the kind read from the text
                     // separates them.
                     return ours(box, MB_ICONWARNING) && failureKindOf(box.text) == failure;
                 },
                 failure == FailureKind::save ? SaveNews::failed : SaveNews::settled, nullptr});
        }
        return table;
    }();
    return kinds;
}

// Any value other than Yes, No and OK reads as "Cancel".
const char* StressRun::buttonName(int button) {
    return button == IDYES ? "Yes" : button == IDNO ? "No" : button == IDOK ? "OK" : "Cancel";
}

} // namespace scenario
