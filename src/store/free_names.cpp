#include "store/free_names.h"

#include "store/fs.h"
#include "store/note_names.h"
#include "text/paths.h"

#include <climits>
#include <unordered_set>

namespace {

// Probes failing for another reason than a free name (a folder that cannot be
// read at all) end the search after this many.
constexpr int probeFailureLimit = 64;

// Another program may take a name found free before the file is created;
// creation is tried with a later name at most this often.
constexpr int createAttemptLimit = 16;

bool meansFree(const FsStatus& probe) {
    return meansNothingThere(probe.code) || probe.code == errorBadNetpath;
}

bool meansTaken(const FsStatus& creation) {
    return creation.code == errorFileExists || creation.code == errorAlreadyExists;
}

using TakenNames = std::unordered_set<std::string>;

// The names in the folder as Windows matches them (ignoring case); empty when
// the folder cannot be read.
TakenNames namesIn(std::string_view folder) {
    TakenNames names;
    for (const FsEntry& entry : fsListFolder(folder).entries) {
        names.insert(asciiLower(entry.name));
    }
    return names;
}

std::optional<std::string> firstFreeNameBesides(std::string_view folder, const NameSequence& names,
                                                const TakenNames& taken) {
    int failedProbes = 0;
    for (int place = 0; place < INT_MAX; ++place) {
        std::optional<std::string> candidate = names(place);
        if (!candidate) {
            return std::nullopt;
        }
        if (taken.count(asciiLower(*candidate)) != 0) {
            continue;
        }
        const FsStatus probe = fsProbe(joinPath({folder, *candidate}));
        if (!probe.ok && meansFree(probe)) {
            return candidate;
        }
        if (!probe.ok && ++failedProbes >= probeFailureLimit) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> firstFreeName(std::string_view folder, const NameSequence& names) {
    // One read of the folder spares a probe for every name already taken (a
    // folder may hold thousands of untitled notes).
    return firstFreeNameBesides(folder, names, namesIn(folder));
}

std::optional<std::string> createUnderFreeName(std::string_view folder, const NameSequence& names,
                                               std::string name, std::string_view bytes) {
    // Names creation found taken count as taken even where the listing does
    // not show them, so every attempt moves on to another name.
    TakenNames takenByOthers;
    for (int attempt = 0; attempt < createAttemptLimit; ++attempt) {
        const FsStatus created = fsCreateNewFile(joinPath({folder, name}), bytes);
        if (created.ok || !meansTaken(created)) {
            return name;
        }
        takenByOthers.insert(asciiLower(name));
        TakenNames taken = namesIn(folder);
        taken.insert(takenByOthers.begin(), takenByOthers.end());
        std::optional<std::string> next = firstFreeNameBesides(folder, names, taken);
        if (!next) {
            return std::nullopt;
        }
        name = std::move(*next);
    }
    return std::nullopt;
}
