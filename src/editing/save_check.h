// A save never replaces text it did not read: before a save writes over a
// file, the file must still hold what the editor's text was loaded from or
// last saved as. When another program (another window, a sync client) wrote
// it since, nothing is written before the user chooses: replace it (what the
// other program wrote is kept in a copy beside it, named in the question),
// save under another name, or cancel.
#pragma once

#include "store/note_on_disk.h"
#include "store/note_signature.h"

#include <memory>
#include <string>
#include <thread>

enum class ReplaceChoice {
    write,       // the file holds what was read, or nothing: the save goes on
    anotherName, // the user chose to save under another name: Save As
    cancelled,   // the user chose to save nothing
    failed,      // the file could not be read, or its text not kept: the user was told
};

// A look at what the file holds, begun on a thread of its own, so that the
// check costs the window nothing while the editor's text is taken for the
// save. Where no thread can be had, the look is made when it is waited for.
struct LookUnderWay {
    std::string path;
    std::shared_ptr<NoteOnDisk> seen; // the thread's, until it is joined
    std::thread thread;
    LookUnderWay() = default;
    LookUnderWay(LookUnderWay&&) = default;
    LookUnderWay& operator=(LookUnderWay&&) = delete;
    ~LookUnderWay() {
        if (thread.joinable()) {
            thread.join(); // on every way out: the thread writes into `seen`
        }
    }
};
LookUnderWay startLookingAt(const std::string& path);
// Waits for the look and gives what it saw.
NoteOnDisk lookedAt(LookUnderWay& look);

// Whether a save may replace the file, as it is `now`, without asking: it
// holds what the editor's text was read from or last written as
// (`expected`), or nothing. `ourKeptCopy`, when not empty, is the copy a
// save of this text into the file left when it was cut short: while it holds
// `expected` whole, what the file holds is that save's part-written text, no
// other program's.
bool mayReplaceUnasked(const NoteOnDisk& now, const NoteSignature& expected,
                       const std::string& ourKeptCopy);

// The file `path`, as it is `now`, may not be replaced unasked: one that
// cannot be read is told with the save's failure text; one that holds
// another program's text is asked about, and after Yes that text is kept
// whole in its copy and the document agrees to replace it. Asked again
// should the file change once more meanwhile.
ReplaceChoice confirmReplacing(const std::string& path, const NoteSignature& expected,
                               NoteOnDisk now);
