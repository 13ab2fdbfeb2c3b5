// The stress run's shadow of what other programs wrote (the world's writes):
// the program may replace such a text only once it has read it (its
// document's signature is the text's), or at the user's word: Yes to the
// question before a save replaces it (the text then kept whole in the copy
// the question names), a Save As dialog that chose the file (the dialog asks
// before it replaces), Yes to Delete. Checked after every action and box:
// a text that left its file any other way is a loss.
#pragma once

#include "stress_shadow.h"
#include "stress_world.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct NoteSignature;

namespace scenario {

class TheirTexts {
public:
    // What the world did since the last call.
    void take(const std::vector<WorldChange>& changes);

    // The open document is `file` (a Windows path), its file read as `read`:
    // a text of theirs with that signature there has been read.
    void programHolds(const std::string& file, const NoteSignature& read);

    // The user agreed that what `file` (a Windows path) holds may go; a copy
    // of it must then stand at `copy` (a Windows path), when one is named.
    // The word holds until the file changes again, as the program's does (a
    // save that failed after it asks nothing when tried again).
    void userAgreed(const std::string& file, const std::string& copy = {});

    // Each text of theirs still in its file, read, or gone at the user's
    // word with its copy holding it: one line for each that is not.
    void check();
    std::vector<std::string> takeProblems();

    // Copies of their texts the program was asked to keep: they stay.
    const std::set<std::string>& keptCopies() const { return copies_; }

    struct Tally {
        int written = 0;       // texts other programs wrote
        int readByProgram = 0; // read before the program replaced them
        int keptInCopies = 0;  // replaced at the user's Yes, found whole in their copies
        int letGoByUser = 0;   // replaced by a Save As the dialog asked about, or deleted
    };
    const Tally& tally() const { return tally_; }

private:
    std::map<std::string, std::string> texts_;  // posix path -> what they left there, unread
    std::map<std::string, std::string> agreed_; // posix path -> its copy (posix), or ""
    std::set<std::string> copies_;              // posix paths of copies named to the user
    std::vector<std::string> problems_;
    Tally tally_;
};

} // namespace scenario
