/*
 * Gives a test a fresh simulated desktop and its own profile folder on disk, with helpers to
 * prepare notes and check results. Actions and expected prompts handed to the simulated user are
 * queued and play once runProgram starts, so a test lists them first, in the order they should
 * happen. The file helpers act at once, unless a step calls them. The desktop outlives a single
 * test, so it is reset on both sides.
 */
#include "scenario.h"

#include "shell/command_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace scenario {

namespace fs = std::filesystem;

void Scenario::SetUp() {
    winsim::resetDesktop();
    user.findControlsByIds({.list = IDC_LIST, .editor = IDC_EDIT});
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised case is named "Case/0": as a path that would be a
    // folder within a folder, and only the inner one would be removed.
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    // The process id keeps test programs running side by side out of each other's folders.
    profile_ =
        fs::temp_directory_path() / ("vintrel-scenario-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(profile_);
    fs::create_directories(profile_);
    ::setenv("USERPROFILE", profile_.c_str(), 1);
    // Unsaved text is kept in the profile's AppData\Local, as on a machine
    // that names no other place.
    ::unsetenv("LOCALAPPDATA");
}

void Scenario::TearDown() {
    winsim::resetDesktop();
    std::error_code ignored;
    // Removing entries needs write access to the folder, so that is restored first; the error
    // codes keep a cleanup failure from throwing.
    if (fs::exists(notes(), ignored)) {
        fs::permissions(notes(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(profile_, ignored);
}

std::string Scenario::notesDirText() const {
    return profile_.string() + "\\Documents\\Vintrel Notes";
}

void Scenario::writeNote(const std::string& name, const std::string& bytes) const {
    fs::create_directories(notes());
    std::ofstream(notes() / name, std::ios::binary) << bytes;
}

std::string Scenario::readNoteBytes(const std::string& name) const {
    return readBytes(notes() / name);
}

void Scenario::useFolderWith(
    std::initializer_list<std::pair<std::string, std::string>> notesAndBytes) const {
    fs::create_directories(notes());
    for (const auto& [name, bytes] : notesAndBytes) {
        writeNote(name, bytes);
    }
}

void Scenario::makeReadOnly(const std::string& name) const {
    fs::permissions(notes() / name, fs::perms::owner_write, fs::perm_options::remove);
}

void Scenario::answerSavePrompt(const std::string& name, int button) const {
    user.expectMessageBox(appName, "Save changes to \"" + name + "\"?", savePromptFlags, button);
}

void Scenario::closeAfterPrompt(const std::string& name, int earlierAnswer) const {
    user.close();
    // After Yes or No nothing is left to ask about, so no second prompt is queued. A Yes whose
    // save failed needs its own answer.
    if (earlierAnswer == IDCANCEL) {
        answerSavePrompt(name, IDNO);
    }
}

void Scenario::expectEditorAndCaption(std::string text, std::string caption,
                                      const char* queuedInFile, int queuedOnLine) const {
    // The step runs after this call has returned, so it owns both strings instead of referring to
    // the parameters.
    user.step(
        [this, text = std::move(text), caption = std::move(caption), queuedInFile, queuedOnLine] {
            const testing::ScopedTrace queuedAt(queuedInFile, queuedOnLine, "the step queued here");
            EXPECT_EQ(user.editorText(), text);
            EXPECT_EQ(user.caption(), caption);
        });
}

std::string notUtf8Question(const std::string& name) {
    return "\"" + name +
           "\" holds bytes that are not UTF-8 text. They are shown as \uFFFD, and saving writes "
           "\uFFFD in their place.\n\nSave anyway?";
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream bytes;
    // An empty file sets the fail bit on the string stream, yet str() still gives the correct
    // empty result.
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace scenario
