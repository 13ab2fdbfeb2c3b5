// The Windows backend's private places: a folder only the user and the
// system may use (a protected DACL, inherited by its files), and a file held
// open without sharing, which the system closes, and so deletes, however the
// process ends.
#include "store/windows/support.h"

#include <vector>

namespace {

using SidBytes = std::vector<BYTE>;

std::optional<SidBytes> currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    DWORD needed = 0;
    (void)GetTokenInformation(token, TokenUser, nullptr, 0, &needed); // asks the size
    std::vector<BYTE> buffer(needed);
    const bool read =
        needed != 0 && GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed);
    CloseHandle(token);
    if (!read) {
        return std::nullopt;
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* first = static_cast<const BYTE*>(sid);
    return SidBytes(first, first + GetLengthSid(sid));
}

std::optional<SidBytes> systemSid() {
    DWORD size = SECURITY_MAX_SID_SIZE;
    SidBytes sid(size);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, sid.data(), &size)) {
        return std::nullopt;
    }
    sid.resize(size);
    return sid;
}

} // namespace

bool describeUserAlone(UserAloneRules& rules, DWORD rights, DWORD inheritance) {
    const std::optional<SidBytes> user = currentUserSid();
    const std::optional<SidBytes> system = systemSid();
    if (!user || !system) {
        return false;
    }
    rules.user = *user;
    rules.system = *system;
    const DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    rules.dacl.assign(sizeof(ACL) + 2 * aceBase + user->size() + system->size(), 0);
    auto* acl = reinterpret_cast<ACL*>(rules.dacl.data());
    return InitializeAcl(acl, static_cast<DWORD>(rules.dacl.size()), ACL_REVISION) &&
           AddAccessAllowedAceEx(acl, ACL_REVISION, inheritance, rights, rules.user.data()) &&
           AddAccessAllowedAceEx(acl, ACL_REVISION, inheritance, rights, rules.system.data()) &&
           InitializeSecurityDescriptor(&rules.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&rules.descriptor, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&rules.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

namespace {

// Whether the folder lets nobody in but the user and the system, as the
// system reads its rules back. No DACL at all lets everyone in.
bool isPrivate(const std::wstring& folder, const UserAloneRules& rule) {
    DWORD needed = 0;
    (void)GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) {
        return false;
    }
    std::vector<BYTE> record(needed);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, record.data(), needed,
                          &needed) ||
        !GetSecurityDescriptorDacl(record.data(), &present, &dacl, &defaulted) || !present ||
        dacl == nullptr) {
        return false;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) {
            return false;
        }
        const BYTE type = static_cast<const ACE_HEADER*>(ace)->AceType;
        if (type == ACCESS_DENIED_ACE_TYPE) {
            continue; // a refusal opens nothing
        }
        if (type != ACCESS_ALLOWED_ACE_TYPE) {
            return false;
        }
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!EqualSid(sid, const_cast<BYTE*>(rule.user.data())) &&
            !EqualSid(sid, const_cast<BYTE*>(rule.system.data()))) {
            return false;
        }
    }
    return true;
}

FsStatus createPrivateFolder(const std::wstring& path) {
    const std::wstring parent = parentOf(path);
    if (!parent.empty() && parent.size() < path.size()) {
        const std::string parentText = fromWide(parent.data(), parent.size());
        const FsStatus parentMade = fsCreateFolders(parentText);
        if (!parentMade.ok) {
            return parentMade;
        }
    }
    // The user and the system may do everything, in the folder and in all it
    // holds; nobody else may do anything.
    UserAloneRules rule;
    if (!describeUserAlone(rule, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) {
        return lastFailure(FsStep::create);
    }
    SECURITY_DESCRIPTOR& descriptor = rule.descriptor;
    const std::wstring folder = systemPath(path);
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
    if (!CreateDirectoryW(folder.c_str(), &security)) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return fsFailure(FsStep::create, error);
        }
        // A link is not followed: what it reaches may be open to others.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return fsFailure(FsStep::create, ERROR_ACCESS_DENIED);
        }
    }
    if (!isPrivate(folder, rule)) {
        (void)SetFileSecurityW(folder.c_str(),
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               &descriptor); // read back below
        if (!isPrivate(folder, rule)) {
            return fsFailure(FsStep::create, ERROR_ACCESS_DENIED);
        }
    }
    return {};
}

} // namespace

FsStatus fsCreatePrivateFolder(std::string_view path) {
    return withWidePath(path, FsStep::create, createPrivateFolder);
}

FsHeldFile fsHoldFile(std::string_view path) {
    FsHeldFile held;
    held.path = std::string(path);
    const std::optional<std::wstring> wide = toWide(path);
    if (!wide) {
        held.status = fsFailure(FsStep::open, errorInvalidName);
        return held;
    }
    // No sharing at all: every other open fails with a sharing violation
    // while this handle lives, and the system deletes the file when it
    // closes, also when it closes it for a process that died.
    const HANDLE file =
        CreateFileW(systemPath(*wide).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        held.status = lastFailure(FsStep::open);
        return held;
    }
    held.handle = reinterpret_cast<std::intptr_t>(file);
    return held;
}

void fsReleaseHeldFile(FsHeldFile& file) {
    fsAbandonHeldFile(file); // deleted as it closes
}

void fsAbandonHeldFile(FsHeldFile& file) {
    if (file.handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(file.handle));
        file.handle = -1;
    }
}
