// Listing the notes folder and finding the next untitled name, against a bare
// directory read plus sort of the same folder. scripts/bench prints ratios.
#include "store/note_files.h"
#include "store/note_listing.h"
#include "store/notes_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path makeFolder(const std::string& name) {
    // The process id keeps two benches running at once out of each other's folders, and remove_all
    // clears what an earlier process with the same id may have left.
    const fs::path folder =
        fs::temp_directory_path() / ("vintrel-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// 10,000 notes and 2,000 other files.
const fs::path& bigFolder() {
    // Made on first use and kept, because the library may call a benchmark function several times
    // while it settles the number of iterations.
    static const fs::path folder = [] {
        const fs::path made = makeFolder("list");
        for (int i = 0; i < 10000; ++i) {
            touch(made / ("note " + std::to_string(i) + ".md"));
        }
        for (int i = 0; i < 2000; ++i) {
            touch(made / ("data " + std::to_string(i) + ".bin"));
        }
        return made;
    }();
    return folder;
}

// Untitled.md and Untitled 1.md ... Untitled 9999.md.
const fs::path& untitledFolder() {
    static const fs::path folder = [] {
        const fs::path made = makeFolder("untitled");
        touch(made / "Untitled.md");
        // The numbers have no gap, so the first free one comes after all 10,000 files.
        for (int i = 1; i <= 9999; ++i) {
            touch(made / ("Untitled " + std::to_string(i) + ".md"));
        }
        return made;
    }();
    return folder;
}

std::vector<std::string> readAndSort(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir)) {
        // Copied at once, since the next readdir may overwrite the entry. Nothing is filtered out,
        // so the .bin files are sorted too.
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void baselineListing(benchmark::State& state) {
    for (auto _ : state) {
        // The vector is a temporary, so freeing its names counts towards each iteration.
        benchmark::DoNotOptimize(readAndSort(bigFolder()).data());
    }
}

void listNotesBench(benchmark::State& state) {
    // listNotes takes no folder and works on this global, so each benchmark of the store points it
    // at its own folder before its loop.
    notesDir = bigFolder().string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(listNotes().data());
    }
}

void baselineUntitled(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(readAndSort(untitledFolder()).data());
    }
}

void nextUntitledNameBench(benchmark::State& state) {
    notesDir = untitledFolder().string();
    for (auto _ : state) {
        const auto name = nextUntitledName();
        // Untitled.md and the numbers 1 to 9999 are taken, which leaves 10000; another answer
        // would mean the search timed was not the intended one.
        if (name != "Untitled 10000.md") {
            state.SkipWithError("wrong untitled name");
        }
        benchmark::DoNotOptimize(name->data());
    }
}

// Each baseline is registered just before the routine it is compared with, so by default their
// results stand together.
BENCHMARK(baselineListing)->Unit(benchmark::kMillisecond);
BENCHMARK(listNotesBench)->Unit(benchmark::kMillisecond);
BENCHMARK(baselineUntitled)->Unit(benchmark::kMillisecond);
BENCHMARK(nextUntitledNameBench)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
