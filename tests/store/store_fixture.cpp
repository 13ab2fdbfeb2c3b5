#include "store_fixture.h"

#include "store/fs.h"
#include "store/notes_folder.h"
#include "text/paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif

namespace store_test {

std::string pathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

// On Windows the extended form of the absolute path, which reaches the file of
// that exact name ("nul.md", "a.md.") rather than a device or another file.
fs::path exactPath(const fs::path& path) {
#ifdef _WIN32
    // fs::absolute would drop a trailing dot or blank, as GetFullPathNameW does.
    const fs::path full = path.is_absolute() ? path : fs::absolute(path);
    return fs::path(L"\\\\?\\" + fs::path(full).make_preferred().wstring());
#else
    return path;
#endif
}

} // namespace

fs::path utf8Path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(exactPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "could not write " << pathText(path);
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(exactPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    if (!fs::exists(folder, missing)) {
        return names;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(pathText(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string messageFor(std::uint32_t code, std::string_view english) {
#ifdef _WIN32
    (void)english;
    return systemMessage(code);
#else
    // The stand-in words every code it knows as Windows does in US English; a
    // mismatch here is a wrong code or a misspelt text in a test's table.
    EXPECT_EQ(systemMessage(code), english) << "message for code " << code;
    return std::string(english);
#endif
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

#ifndef _WIN32
SmallDisk::SmallDisk(const fs::path& where) : mountPoint(where) {
    fs::create_directories(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        refusal = std::strerror(errno);
    } else {
        mounted = true;
    }
}

SmallDisk::~SmallDisk() {
    if (mounted) {
        umount2(mountPoint.c_str(), MNT_DETACH);
    }
}
#endif

#ifdef _WIN32
namespace {

// Removes a folder and all it holds, read-only files included. The path is in
// the extended form, which reaches the folders past MAX_PATH some tests make
// and std::filesystem cannot remove. Whatever cannot be removed stays.
void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = folder + L"\\" + name;
            const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (isFolder && !isLink) {
                removeTree(child);
            } else if (isFolder) {
                RemoveDirectoryW(child.c_str());
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace
#endif

void StoreTest::SetUp() {
    savedCurrentDirectory = fs::current_path();
    if (const char* profile = std::getenv("USERPROFILE")) {
        savedProfile = profile;
    }
    if (const char* local = std::getenv("LOCALAPPDATA")) {
        savedLocalAppData = local;
    }
    savedNotesDir = notesDir;
    std::random_device random;
    const std::string unique = std::to_string(random()) + std::to_string(random());
    root = fs::temp_directory_path() / ("vn-store-" + unique);
    fs::create_directories(root);
    // Tests that need a notes folder put it here; others set notesDir themselves.
    notesDir = storePath("notes");
    // The user's private folder, where a kept copy goes that cannot be beside
    // its note, is the test's own.
    setEnvironment("LOCALAPPDATA", storePath("local"));
}

void StoreTest::TearDown() {
    fs::current_path(savedCurrentDirectory);
    setEnvironment("USERPROFILE", savedProfile);
    setEnvironment("LOCALAPPDATA", savedLocalAppData);
    notesDir = savedNotesDir;
#ifdef _WIN32
    removeTree(L"\\\\?\\" + root.wstring());
#else
    std::error_code ignored;
    // Folders a test made unreadable or unwritable are opened up again first.
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root, ignored);
#endif
}

std::string StoreTest::storePath(std::string_view relative) const {
    return joinPath({pathText(root), relative});
}

} // namespace store_test
