// Loading and saving a note through the program's real flows (read, line
// ends, conversion, into the simulated editor, and back out to disk), against
// a baseline: the same bytes read (written) with one system call plus one
// conversion pass. Runs inside the real program, driven by the simulated user.
//
//   flows_bench            prints "<flow> <content> <MB> ours_ns baseline_ns editor_ns" per
//                          case, for ASCII notes and for notes a third non-ASCII;
//                          editor_ns is the editor's own copy of the text alone
//                          (SetWindowTextW on load, GetWindowTextW on save); save
//                          lines add the baseline that also flushes to disk
//   flows_bench peak <MB>  loads and saves one note of that many MiB once, for
//                          measuring the peak memory from outside; prints the
//                          note's size in bytes (0 MiB: the program alone)
#include "app.h"
#include "editing/note_transfer.h"
#include "sample_text.h"
#include "shell/globals.h"
#include "shell/winapi.h"
#include "text/line_ends.h"
#include "text/utf.h"
#include "winsim/desktop.h"
#include "winsim/user.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int rounds = 5;

// Results are stored here so the compiler cannot drop the work that made them.
volatile std::size_t sink;

long long fastestNs(const std::function<void()>& work) {
    long long best = -1;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        best = best < 0 ? ns : std::min(best, ns);
    }
    return best;
}

// Notes as people write them: lines of mixed text ending in LF.
enum class Content { ascii, mixed };

std::string noteBytes(std::size_t megabytes, Content content = Content::ascii) {
    const std::size_t bytes = megabytes << 20;
    return toFileLineEnds(content == Content::ascii ? asciiText(bytes) : mixedText(bytes));
}

std::string readWithOneCall(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::string bytes(fs::file_size(path), '\0');
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// `flush` also waits for the disk, as a save that must survive a power cut does.
void writeWithOneCall(const fs::path& path, const std::string& bytes, bool flush = false) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
        std::perror("write");
    }
    if (flush) {
        ::fsync(fd);
    }
    ::close(fd);
}

fs::path prepareProfile() {
    const fs::path profile =
        fs::temp_directory_path() / ("vintrel-flows-" + std::to_string(::getpid()));
    fs::remove_all(profile);
    fs::create_directories(profile / "Documents" / "Vintrel Notes");
    ::setenv("USERPROFILE", profile.c_str(), 1);
    return profile;
}

std::string programPath(const fs::path& profile, const std::string& name) {
    return profile.string() + "\\Documents\\Vintrel Notes\\" + name;
}

void measure(const fs::path& profile, Content content) {
    const fs::path notes = profile / "Documents" / "Vintrel Notes";
    const char* const kind = content == Content::ascii ? "ascii" : "mixed";
    for (const std::size_t megabytes : {1, 10, 50}) {
        const std::string name = "note-" + std::to_string(megabytes) + ".md";
        const std::string bytes = noteBytes(megabytes, content);
        std::ofstream(notes / name, std::ios::binary) << bytes;

        const long long loadNs = fastestNs([&] { loadFile(programPath(profile, name)); });
        const long long loadBaselineNs = fastestNs([&] {
            const std::string read = readWithOneCall(notes / name);
            sink = utf8ToUtf16(read)->size();
        });
        // The editor keeps a copy of its own: the part of the flow no
        // program of this kind can leave out, measured alone.
        const std::u16string editorUnits = utf16str(toEditorLineEnds(bytes));
        const long long editorCopyNs =
            fastestNs([&] { win::SetWindowTextW(hwndEdit, editorUnits.c_str()); });
        std::printf("load %s %zu %lld %lld %lld\n", kind, megabytes, loadNs, loadBaselineNs,
                    editorCopyNs);

        const std::string saved = "saved-" + name;
        const long long saveNs = fastestNs([&] { saveFile(programPath(profile, saved)); });
        const std::u16string units = *utf8ToUtf16(bytes);
        const long long saveBaselineNs =
            fastestNs([&] { writeWithOneCall(notes / saved, utf16ToUtf8(units)); });
        const long long editorTextNs = fastestNs([&] {
            std::u16string buffer(editorUnits.size(), u'\0');
            sink = static_cast<std::size_t>(
                win::GetWindowTextW(hwndEdit, buffer.data(), static_cast<int>(buffer.size())));
        });
        const long long flushedBaselineNs =
            fastestNs([&] { writeWithOneCall(notes / saved, utf16ToUtf8(units), true); });
        std::printf("save %s %zu %lld %lld %lld %lld\n", kind, megabytes, saveNs, saveBaselineNs,
                    editorTextNs, flushedBaselineNs);
        std::fflush(stdout);
        fs::remove(notes / saved);
        fs::remove(notes / name);
    }
}

void loadAndSaveOnce(const fs::path& profile, std::size_t megabytes) {
    const fs::path note = profile / "Documents" / "Vintrel Notes" / "peak.md";
    {
        // Written a mebibyte at a time: the bench holds no copy of the note
        // that would count towards the peak.
        std::ofstream file(note, std::ios::binary);
        const std::string mebibyte = noteBytes(1);
        for (std::size_t i = 0; i < megabytes; ++i) {
            file << mebibyte;
        }
    }
    std::printf("%ju\n", static_cast<std::uintmax_t>(fs::file_size(note)));
    loadFile(programPath(profile, "peak.md"));
    saveFile(programPath(profile, "peak.md"));
}

} // namespace

int main(int argc, char** argv) {
    const fs::path profile = prepareProfile();
    const bool peakMode = argc == 3 && std::string(argv[1]) == "peak";
    winsim::resetDesktop();
    winsim::user().step([&] {
        if (peakMode) {
            loadAndSaveOnce(profile, std::strtoul(argv[2], nullptr, 10));
        } else {
            measure(profile, Content::ascii);
            measure(profile, Content::mixed);
        }
    });
    winsim::user().close();
    const int status = runVintrelNotes();
    fs::remove_all(profile);
    return status;
}
