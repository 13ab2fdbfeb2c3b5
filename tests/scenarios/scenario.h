// Scenario tests: the real program's main body against the simulated
// platform, driven by the simulated user as a person would use it.
#pragma once

#include "app.h"
#include "captions.h"
#include "shell/globals.h"
#include "winsim/call_log.h"
#include "winsim/desktop.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace scenario {

using winsim::alt;
using winsim::ctrl;
using winsim::Focus;
using winsim::key;

inline constexpr UINT savePromptFlags = MB_YESNOCANCEL | MB_ICONQUESTION;

// A fresh profile folder per test; the program's notes folder lives inside it.
class Scenario : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int runProgram() { return runVintrelNotes(); }

    // The notes folder as the program names it (a Windows-style path) and as
    // the test reaches it on disk.
    std::string notesDirText() const;
    std::filesystem::path notes() const { return profile_ / "Documents" / "Vintrel Notes"; }
    std::filesystem::path profile() const { return profile_; }

    void writeNote(const std::string& name, const std::string& bytes) const;
    std::string readNoteBytes(const std::string& name) const;
    // An empty notes folder holding only a placeholder, so it is not seeded.
    void useFolderWith(std::initializer_list<std::pair<std::string, std::string>> notes) const;
    void makeReadOnly(const std::string& name) const;

    // The save prompt for `name`, answered with `button`.
    void answerSavePrompt(const std::string& name, int button) const;

    // Closes the window after a save prompt for `name` was answered with
    // `earlierAnswer`: a Cancel left the text unsaved, so closing asks again
    // and is answered No.
    void closeAfterPrompt(const std::string& name, int earlierAnswer) const;

    // A step that checks what the editor holds and what the caption says; a
    // failure names the line of the test that queued the step. The compilers'
    // own builtins name it, not std::source_location, which clang 14 lacks
    // with this standard library.
    void expectEditorAndCaption(std::string text, std::string caption,
                                const char* queuedInFile = __builtin_FILE(),
                                int queuedOnLine = __builtin_LINE()) const;

    winsim::User& user = winsim::user();

private:
    std::filesystem::path profile_;
};

std::string readBytes(const std::filesystem::path& path);

// The question before a save over a note that held bytes that are not UTF-8.
std::string notUtf8Question(const std::string& name);

} // namespace scenario
