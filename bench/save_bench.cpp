// Saving a plain note over an existing one of its size through writeNote: the
// store's whole safe save, as a Save runs it, and, on a store that has it,
// the check before it that the note still holds what was last saved
// (lookAtNoteOnDisk). It needs nothing else, so scripts/bench --before-tree
// builds it against an earlier tree's store as well, runs the two programs
// in turns and compares their times, natively and cross-built under Wine.
//
// Usage: save_bench [SAVES]
// In a fresh folder in the user's temporary folder, for a 1 MB and a 5 MB
// note of ASCII lines with the editor's CR LF line ends: the note is made,
// saved over once untimed, then saved SAVES more times (5 by default), a
// typed character at its start coming and going. Prints a tab-separated line
// for each timed save:
//   save   <MB>   <ns>
// Fails, saying why, when a save fails, or when the note then holds anything
// but its last text or another file stays in the folder.
#include "store/note_files.h"
#if __has_include("store/note_on_disk.h")
#include "store/note_on_disk.h"
#define VN_SAVE_CHECKS_FIRST 1
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr int defaultSaves = 5;
constexpr int folderAttempts = 1000;

std::string editorText(std::size_t megabytes) {
    const std::size_t bytes = megabytes << 20;
    std::string text;
    text.reserve(bytes + 128);
    for (int number = 0; text.size() < bytes; ++number) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "The quick brown fox jumps over the lazy dog, line %06d\r\n", number);
        text += line;
    }
    return text;
}

// What the note must hold afterwards: worked out here, not by the store's
// own line-end routine, so a fault there shows.
std::string fileText(const std::string& editor) {
    std::string file;
    file.reserve(editor.size());
    for (std::size_t i = 0; i < editor.size(); ++i) {
        if (editor[i] != '\r' || i + 1 == editor.size() || editor[i + 1] != '\n') {
            file.push_back(editor[i]);
        }
    }
    return file;
}

std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "save_bench: %s\n", why.c_str());
    std::exit(1);
}

fs::path freshFolder() {
    const fs::path temporary = fs::temp_directory_path();
    for (int attempt = 0; attempt < folderAttempts; ++attempt) {
        const fs::path folder = temporary / ("vn-save-bench-" + std::to_string(attempt));
        std::error_code error;
        if (fs::create_directory(folder, error)) {
            return folder;
        }
    }
    fail("no new folder could be made in " + pathText(temporary));
}

// What the note holds, as the last save left it: what a Save checks first.
NoteSignature lastSaved;

// The text is copied for writeNote, which takes its own, before the clock starts.
long long timedSave(const std::string& path, const std::string& text) {
    std::string argument = text;
    const auto start = std::chrono::steady_clock::now();
#ifdef VN_SAVE_CHECKS_FIRST
    if (!replacesOnlyWhatWasRead(lookAtNoteOnDisk(path), lastSaved)) {
        fail(path + " does not hold what was last saved");
    }
#endif
    const WriteOutcome outcome = writeNote(path, std::move(argument));
    const auto stop = std::chrono::steady_clock::now();
    if (!outcome.ok) {
        fail(outcome.failureText);
    }
    lastSaved = outcome.onDisk;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count();
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkFolderHoldsOnly(const fs::path& folder, const fs::path& note, const std::string& text) {
    if (readWhole(note) != fileText(text)) {
        fail(pathText(note) + " does not hold the text last saved");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != note.filename()) {
            fail("the save left " + pathText(entry.path()));
        }
    }
}

void measure(const fs::path& folder, std::size_t megabytes, int saves) {
    const fs::path note = folder / ("plain " + std::to_string(megabytes) + " MB.md");
    const std::string path = pathText(note);
    const std::string typedOnce = "x" + editorText(megabytes);
    const std::string original = typedOnce.substr(1);
    lastSaved = NoteSignature{};
    timedSave(path, original);
    timedSave(path, typedOnce);
    const std::string* last = &typedOnce;
    for (int save = 0; save < saves; ++save) {
        last = save % 2 == 0 ? &original : &typedOnce;
        std::printf("save\t%zu\t%lld\n", megabytes, timedSave(path, *last));
    }
    std::fflush(stdout);
    checkFolderHoldsOnly(folder, note, *last);
    fs::remove(note);
}

} // namespace

int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : defaultSaves;
    if (saves < 1) {
        fail("SAVES must be a positive number");
    }
    const fs::path folder = freshFolder();
    for (const std::size_t megabytes : {1, 5}) {
        measure(folder, megabytes, saves);
    }
    fs::remove_all(folder);
    return 0;
}
