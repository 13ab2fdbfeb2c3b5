// A scratch folder per test, and small helpers to build and inspect files
// with std::filesystem, so the store's tests can also be built for Windows.
#pragma once

#include "store/notes_folder.h"
#include "text/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace store_test {

namespace fs = std::filesystem;

// The path as the UTF-8 text the store takes.
std::string pathText(const fs::path& path);
// UTF-8 text as a path (std::filesystem would read a plain char text in the
// ANSI code page on Windows).
fs::path utf8Path(std::string_view text);

// The bytes of a file, written and read back exactly: the file of that very
// name, also where Windows would reach a device or drop trailing dots.
void writeBytes(const fs::path& path, std::string_view bytes);
std::string readBytes(const fs::path& path);

// The names in a folder, sorted; none when it is not there.
std::vector<std::string> namesIn(const fs::path& folder);

// Names each case of a table of cases by its label.
struct LabelName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& testCase) const {
        return testCase.param.label;
    }
};

// Shows a case of a table by its label when a check fails.
template <class Case>
requires requires(const Case& testCase) {
    testCase.label;
}
std::ostream& operator<<(std::ostream& out, const Case& testCase) {
    return out << testCase.label;
}

// The message a failure text carries for a Windows error code. Natively it is
// the English text given, the stand-in's own wording; on Windows it is the
// system's message for the code, whose wording differs between Windows
// versions, languages and Wine. Either way a failure text built from it still
// shows which code was met.
std::string messageFor(std::uint32_t code, std::string_view english);

// Sets (or with std::nullopt removes) an environment variable.
void setEnvironment(const char* name, const std::optional<std::string>& value);

#ifndef _WIN32
// A tmpfs of 64 KiB mounted at `where` (which it makes) for the length of one
// test: a disk that fills up. Mounting needs root; where it is refused,
// `mounted` is false and `refusal` says why.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    fs::path mountPoint;
    bool mounted = false;
    std::string refusal;
};
#endif

// Gives each test an empty folder of its own (`root`) and puts back what the
// store's globals, the current directory and USERPROFILE were.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `root`/`relative` as the store's path text, joined with a backslash as
    // the program joins paths.
    std::string storePath(std::string_view relative) const;
    // The user's private folder (LOCALAPPDATA is `root`/local), where kept
    // copies go that cannot be beside their notes.
    fs::path privateFolder() const { return root / "local" / "Vintrel Notes" / "Recovery"; }

    fs::path root;

private:
    fs::path savedCurrentDirectory;
    std::optional<std::string> savedProfile;
    std::optional<std::string> savedLocalAppData;
    std::string savedNotesDir;
};

// A store test with its notes folder made: `root`/notes.
class NotesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        fs::create_directories(notes());
    }
    fs::path notes() const { return root / "notes"; }
    // The path as the program makes it: notesDir joined with the name.
    std::string notePath(std::string_view name) const { return joinPath({notesDir, name}); }
};

} // namespace store_test
