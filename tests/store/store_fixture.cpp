#include "store_fixture.h"

#include "store/notes_folder.h"
#include "text/paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace store_test {

std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "could not write " << pathText(path);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(pathText(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void setEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The C runtime removes a variable set to the empty text.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

void StoreTest::SetUp() {
    savedCurrentDirectory = fs::current_path();
    if (const char* profile = std::getenv("USERPROFILE")) {
        savedProfile = profile;
    }
    savedNotesDir = notesDir;
    std::random_device random;
    const std::string unique = std::to_string(random()) + std::to_string(random());
    root = fs::temp_directory_path() / ("vn-store-" + unique);
    fs::create_directories(root);
    // Tests that need a notes folder put it here; others set notesDir themselves.
    notesDir = storePath("notes");
}

void StoreTest::TearDown() {
    fs::current_path(savedCurrentDirectory);
    setEnvironment("USERPROFILE", savedProfile);
    notesDir = savedNotesDir;
    std::error_code ignored;
    // Folders a test made unreadable or unwritable are opened up again first.
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root, ignored);
}

std::string StoreTest::storePath(std::string_view relative) const {
    return joinPath({pathText(root), relative});
}

} // namespace store_test
