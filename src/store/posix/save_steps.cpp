// The save's steps in the POSIX stand-in (save_steps.h). A file's nature
// here is its owner and group, its mode and its extended attributes (a POSIX
// ACL among them); its other names are its link count. The owner-write bit
// stands in for Windows' read-only mark, on files and folders alike, since
// root (who runs the tests) would be let through by the kernel. Writing in
// place is posix/in_place.cpp's.
#include "store/save_steps.h"
#include "store/posix/support.h"
#include "text/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The POSIX ACL is the file's access rules beyond its mode; every other
// extended attribute is data beside the text.
constexpr std::string_view accessListName = "system.posix_acl_access";

using Attribute = std::pair<std::string, std::string>;

// Each attribute as its name and value, each led by its length, so that no
// name or value, whatever bytes it holds, reads as another.
void appendAttribute(std::string& into, const Attribute& attribute) {
    for (const std::string& part : {attribute.first, attribute.second}) {
        into += std::to_string(part.size()) + ':' + part;
    }
}

std::vector<Attribute> attributesIn(std::string_view text) {
    std::vector<Attribute> attributes;
    const auto takePart = [&text](std::string& part) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const std::size_t length =
            std::strtoul(std::string(text.substr(0, colon)).c_str(), nullptr, 10);
        if (text.size() - colon - 1 < length) {
            return false;
        }
        part = text.substr(colon + 1, length);
        text.remove_prefix(colon + 1 + length);
        return true;
    };
    Attribute attribute;
    while (!text.empty() && takePart(attribute.first) && takePart(attribute.second)) {
        attributes.push_back(attribute);
    }
    return attributes;
}

// Every extended attribute, sorted by name; std::nullopt when they cannot be read.
std::optional<std::vector<Attribute>> extendedAttributes(int fd) {
    const ssize_t listSize = flistxattr(fd, nullptr, 0);
    if (listSize < 0) {
        return errno == ENOTSUP ? std::optional<std::vector<Attribute>>(std::in_place)
                                : std::nullopt;
    }
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t listed = flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
        return std::nullopt;
    }
    names.resize(static_cast<std::size_t>(listed));
    std::vector<Attribute> attributes;
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        const ssize_t valueSize = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (valueSize < 0) {
            return std::nullopt;
        }
        std::string value(static_cast<std::size_t>(valueSize), '\0');
        const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0) {
            return std::nullopt;
        }
        value.resize(static_cast<std::size_t>(got));
        attributes.emplace_back(name, std::move(value));
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// The access text: the mode, then the ACL where there is one.
std::string accessText(mode_t mode, const std::vector<Attribute>& attributes) {
    std::string access = std::to_string(mode & 07777) + ';';
    for (const Attribute& attribute : attributes) {
        if (attribute.first == accessListName) {
            appendAttribute(access, attribute);
        }
    }
    return access;
}

mode_t modeIn(const std::string& access) {
    return static_cast<mode_t>(std::strtoul(access.c_str(), nullptr, 10));
}

std::vector<Attribute> accessListIn(const std::string& access) {
    const std::size_t semicolon = access.find(';');
    return semicolon == std::string::npos
               ? std::vector<Attribute>{}
               : attributesIn(std::string_view(access).substr(semicolon + 1));
}

// Owner and group as "uid:gid", and back.
std::string ownerText(uid_t uid, gid_t gid) {
    return std::to_string(uid) + ':' + std::to_string(gid);
}

struct OwnerIds {
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
};

OwnerIds ownerIdsIn(const std::string& owner) {
    OwnerIds ids;
    const std::size_t colon = owner.find(':');
    if (colon != std::string::npos) {
        ids.uid = static_cast<uid_t>(std::strtoul(owner.c_str(), nullptr, 10));
        ids.gid = static_cast<gid_t>(std::strtoul(owner.c_str() + colon + 1, nullptr, 10));
    }
    return ids;
}

NatureReading natureOfDescriptor(int fd) {
    NatureReading reading;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        reading.status = errnoFailure(FsStep::open, errno, "");
        return reading;
    }
    const std::optional<std::vector<Attribute>> attributes = extendedAttributes(fd);
    if (!attributes) {
        reading.status = errnoFailure(FsStep::open, errno, "");
        return reading;
    }
    reading.nature.owner = ownerText(info.st_uid, info.st_gid);
    reading.nature.access = accessText(info.st_mode, *attributes);
    for (const Attribute& attribute : *attributes) {
        if (attribute.first != accessListName) {
            appendAttribute(reading.nature.beside, attribute);
        }
    }
    return reading;
}

void setAttributes(int fd, const std::vector<Attribute>& attributes) {
    for (const auto& [name, value] : attributes) {
        // An attribute the system refuses (a security label) shows in the comparison.
        (void)fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
}

// The ACL first: setting it changes the group bits, which the mode then sets
// as the other file has them.
void carryAccess(int fd, const std::string& access, mode_t keep) {
    if (access.empty()) {
        return;
    }
    setAttributes(fd, accessListIn(access));
    (void)fchmod(fd, modeIn(access) & keep); // compared afterwards
}

} // namespace

SaveTarget findSaveTarget(std::string_view path) {
    SaveTarget target;
    target.path = toPosixPath(path);
    struct stat linkInfo {};
    if (lstat(target.path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = realpath(target.path.c_str(), nullptr);
        if (resolved == nullptr) {
            target.status = errnoFailure(FsStep::open, errno, target.path);
            return target;
        }
        target.path = resolved;
        std::free(resolved);
    }
    struct stat info {};
    if (stat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            target.status = errnoFailure(FsStep::open, errno, target.path);
        }
        return target;
    }
    target.exists = true;
    target.folder = S_ISDIR(info.st_mode);
    target.readOnly = (info.st_mode & S_IWUSR) == 0;
    return target;
}

NoteDescription describeNote(const std::string& path) {
    NoteDescription note;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int openError = errno;
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        note.status = errnoFailure(FsStep::open, fd < 0 ? openError : errno, path);
        if (fd >= 0) {
            close(fd);
        }
        return note;
    }
    NatureReading reading = natureOfDescriptor(fd);
    close(fd);
    note.accessKnown = reading.status.ok;
    if (note.accessKnown) {
        note.nature = std::move(reading.nature);
    }
    note.names = static_cast<std::uint32_t>(info.st_nlink);
    // Named streams are Windows' alone; the extended attributes are carried.
    note.namedStreams = false;
    return note;
}

OpenedFile createSaveFile(const std::string& path, const FileNature* like) {
    OpenedFile created;
    if (ownerLacks(parentOf(path), S_IWUSR)) {
        created.status = fsFailure(FsStep::open, errorAccessDenied);
        return created;
    }
    created.file.path = path;
    // A file that is to be like another is private until it has been given
    // that one's rules; a new note gets the plain mode whatever the umask.
    const mode_t mode = like != nullptr ? 0600 : newFileMode;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        created.status = errnoFailure(FsStep::open, errno, path);
        created.file.path.clear();
        return created;
    }
    if (fchmod(fd, mode) != 0) {
        created.status = errnoFailure(FsStep::open, errno, path);
        close(fd);
        unlink(path.c_str());
        created.file.path.clear();
        return created;
    }
    created.file.handle = fd;
    return created;
}

// 0600 whatever the umask: createSaveFile makes a file that is to be like
// another private until it is given that one's rules.
OpenedFile createPrivateFile(const std::string& path, bool encrypted) {
    const FileNature alone;
    OpenedFile created = createSaveFile(path, &alone);
    if (created.status.ok && encrypted) {
        created.status = encryptionRefusal();
    }
    return created;
}

// Beside the note, the copy is given the note's group where the saver may
// give it; where not, the copy's group (the saver's) gets no access the
// note's group has, and the copy is no more open than the note. A mode and
// an ACL are kept as they are given, so what is read back is the copy. In a
// folder of its own the copy is the user's alone (createSaveFile's 0600).
OpenedFile createKeptCopy(const std::string& path, const FileNature& like, KeptCopyRules rules) {
    OpenedFile created = createSaveFile(path, &like);
    if (!created.status.ok || rules == KeptCopyRules::asItsFolder) {
        return created;
    }
    const int fd = descriptor(created.file);
    const gid_t gid = ownerIdsIn(like.owner).gid;
    (void)!fchown(fd, static_cast<uid_t>(-1), gid); // checked below
    struct stat info {};
    const bool sameGroup = fstat(fd, &info) == 0 && info.st_gid == gid;
    const mode_t keep = sameGroup ? 0777 : 0707;
    carryAccess(fd, like.access, keep);
    if (fstat(fd, &info) != 0 || (info.st_mode & 0777) != (modeIn(like.access) & keep)) {
        created.status = keptCopyRefusal();
    }
    return created;
}

// A mode and extended attributes are kept as they are given.
bool carryNature(const SaveFile& file, const FileNature& like) {
    const int fd = descriptor(file);
    const OwnerIds ids = ownerIdsIn(like.owner);
    // Only root may give a file away, and only a member of the group may give
    // it the group: a refusal shows in the comparison.
    if (fchown(fd, ids.uid, ids.gid) != 0) {
        (void)!fchown(fd, static_cast<uid_t>(-1), ids.gid); // the group alone, as above
    }
    setAttributes(fd, attributesIn(like.beside));
    carryAccess(fd, like.access, 07777);
    return true;
}

NatureReading natureOf(const SaveFile& file) {
    return natureOfDescriptor(descriptor(file));
}

FsStatus writeSaveFile(const SaveFile& file, std::string_view bytes) {
    return writeAll(descriptor(file), bytes, file.path);
}

FsStatus storeSaveFile(const SaveFile& file) {
    if (fsync(descriptor(file)) != 0) {
        return errnoFailure(FsStep::write, errno, file.path);
    }
    return {};
}

FsStatus storeAndClose(SaveFile& file) {
    const int fd = descriptor(file);
    file.handle = closedFile;
    return syncAndClose(fd, file.path);
}

void closeSaveFile(SaveFile& file) {
    if (file.handle != closedFile) {
        close(descriptor(file));
        file.handle = closedFile;
    }
}

FsStatus removeSaveFile(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return errnoFailure(FsStep::remove, errno, path);
    }
    return {};
}

// Removed by its name while it is still held, so that no other program can
// open it in between.
FsStatus removeMadeFile(SaveFile& file) {
    const FsStatus removed = removeSaveFile(file.path);
    closeSaveFile(file);
    return removed;
}

// The stand-in's read-only folder takes no new name, so no rename either.
FsStatus mayRenameOver(const std::string& target) {
    if (ownerLacks(parentOf(target), S_IWUSR)) {
        return fsFailure(FsStep::open, errorAccessDenied);
    }
    return {};
}

// Linux stores a folder's entries with the folder: fsync(2) of the folder is
// what makes a new name or a rename last through a power cut.
void storeNameOf(const std::string& path) {
    // A failure here leaves the file and its name as they are, so it is ignored.
    const int folder = open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        close(folder);
    }
}

RenameResult renameOver(const std::string& from, const std::string& to) {
    RenameResult renamed;
    if (rename(from.c_str(), to.c_str()) != 0) {
        renamed.status = errnoFailure(FsStep::write, errno, to);
        return renamed;
    }
    // The folder's record of the rename must reach the device too.
    storeNameOf(to);
    return renamed;
}

// rename(2) takes names, not descriptors: the open file is renamed by its own.
RenameResult renameOver(const SaveFile& file, const std::string& to) {
    return renameOver(file.path, to);
}

std::string joinSavePath(const std::string& folder, std::string_view name) {
    return toPosixPath(joinPath({folder, name}));
}

std::string folderOfSavePath(const std::string& path) {
    return parentOf(path);
}
