/*
 * Follows each text that other programs left in a file until the program has read it, the world
 * has changed it again, or the file has stopped holding it. The world's changes have to be taken
 * in before check runs, or a file the world itself altered would count as a loss. The user's word
 * is noted by path and weighed only once the text is gone.
 */
#include "stress_theirs.h"

#include "store/note_signature.h"
#include "stress_shadow.h"

namespace scenario {

namespace {

// The cut counts bytes before line breaks are spelled out, which keeps a problem on one line: 41
// letters show as the first 40 in quotes, then three dots.
std::string shortly(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40)) {
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return "\"" + out + (text.size() > 40 ? "\"..." : "\"");
}

} // namespace

void TheirTexts::take(const std::vector<WorldChange>& changes) {
    for (const WorldChange& change : changes) {
        const std::string path = change.path.string();
        switch (change.kind) {
        case WorldChange::Kind::wrote:
            texts_[path] = change.bytes;
            agreed_.erase(path);
            ++tally_.written;
            break;
        case WorldChange::Kind::removed:
            texts_.erase(path);
            agreed_.erase(path);
            break;
        case WorldChange::Kind::renamed: {
            const std::string to = change.to.string();
            // Looked up before the erase below: a map iterator survives the removal of other
            // entries, so this holds as long as the two paths differ.
            const auto moved = texts_.find(path);
            texts_.erase(to); // replaced by the rename: theirs to do
            agreed_.erase(to);
            if (moved != texts_.end()) {
                texts_[to] = moved->second;
                texts_.erase(moved);
            }
            agreed_.erase(path);
            break;
        }
        }
    }
}

void TheirTexts::programHolds(const std::string& file, const NoteSignature& read) {
    const auto text = texts_.find(posixFormOf(file));
    // The bytes on disk are compared as well, so a text already gone from its file stays listed
    // for check to judge.
    if (text != texts_.end() && read.known && signatureOf(text->second) == read &&
        bytesAt(file) == text->second) {
        texts_.erase(text);
        ++tally_.readByProgram;
    }
}

void TheirTexts::userAgreed(const std::string& file, const std::string& copy) {
    const std::string path = posixFormOf(file);
    agreed_[path] = copy.empty() ? std::string() : posixFormOf(copy);
    if (!copy.empty()) {
        copies_.insert(posixFormOf(copy));
    }
}

void TheirTexts::check() {
    for (auto text = texts_.begin(); text != texts_.end();) {
        // A file that cannot be read gives no value, which differs even from an empty text, so a
        // deleted empty file still counts as gone.
        if (bytesAt(text->first) == text->second) {
            ++text;
            continue;
        }
        const auto agreed = agreed_.find(text->first);
        if (agreed == agreed_.end()) {
            problems_.push_back(
                "what another program wrote into " + text->first + ", " + shortly(text->second) +
                ", is gone without the user's word: the file holds " +
                (bytesAt(text->first) ? shortly(*bytesAt(text->first)) : std::string("nothing")));
        } else if (!agreed->second.empty()) {
            if (bytesAt(agreed->second) != text->second) {
                problems_.push_back("the user let " + text->first + " be replaced, but " +
                                    agreed->second + ", the copy named, does not hold " +
                                    shortly(text->second));
            } else {
                ++tally_.keptInCopies;
            }
        } else {
            ++tally_.letGoByUser;
        }
        // The word is used up with the text, and a loss is told once. The agreement goes first
        // because its key is read from the entry erased next.
        agreed_.erase(text->first);
        text = texts_.erase(text);
    }
}

std::vector<std::string> TheirTexts::takeProblems() {
    std::vector<std::string> taken = std::move(problems_);
    problems_.clear();
    return taken;
}

} // namespace scenario
