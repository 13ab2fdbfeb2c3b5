// The Windows backend's private places: a folder only the user and the
// system may use (a protected DACL, inherited by its files), and a file held
// open without sharing, which the system closes, and so deletes, however the
// process ends.
#include "store/random_names.h"
#include "store/windows/support.h"

#include <aclapi.h>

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

// The folder's owner and rules as the system reads them back through its
// handle, with the DACL's protection.
struct FolderRules {
    bool read = false;
    std::vector<BYTE> record;
    PSID owner = nullptr;
    PACL dacl = nullptr; // null for no DACL or a NULL DACL, both letting everyone in
    bool isProtected = false;
};

FolderRules rulesOf(HANDLE folder) {
    FolderRules rules;
    constexpr SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    (void)getSecurityForSave(folder, what, nullptr, 0, &needed); // asks the size
    rules.record.resize(needed);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    rules.read =
        needed != 0 && getSecurityForSave(folder, what, rules.record.data(), needed, &needed) &&
        GetSecurityDescriptorOwner(rules.record.data(), &rules.owner, &defaulted) &&
        GetSecurityDescriptorDacl(rules.record.data(), &present, &rules.dacl, &defaulted) &&
        GetSecurityDescriptorControl(rules.record.data(), &control, &revision);
    if (!present) {
        rules.dacl = nullptr;
    }
    rules.isProtected = (control & SE_DACL_PROTECTED) != 0;
    return rules;
}

bool isSid(PSID sid, WELL_KNOWN_SID_TYPE kind) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    SidBytes known(size);
    return CreateWellKnownSid(kind, nullptr, known.data(), &size) && EqualSid(sid, known.data());
}

// Only the user, the system or the administrators may own it: an owner may
// always change the rules, whatever they say.
bool hasAPrivateOwner(const FolderRules& rules, const UserAloneRules& alone) {
    return rules.owner != nullptr && IsValidSid(rules.owner) &&
           (EqualSid(rules.owner, const_cast<BYTE*>(alone.user.data())) ||
            isSid(rules.owner, WinLocalSystemSid) ||
            isSid(rules.owner, WinBuiltinAdministratorsSid));
}

// Every rule that lets someone in names the user or the system.
bool letsInNobodyElse(const FolderRules& rules, const UserAloneRules& alone) {
    if (rules.dacl == nullptr) {
        return false;
    }
    for (DWORD i = 0; i < rules.dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(rules.dacl, i, &ace)) {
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
        if (!EqualSid(sid, const_cast<BYTE*>(alone.user.data())) &&
            !EqualSid(sid, const_cast<BYTE*>(alone.system.data()))) {
            return false;
        }
    }
    return true;
}

// Whether the system keeps a DACL's protection from inheritance, tried on a
// scratch file in the folder, gone once closed: Wine keeps none (its rules
// are the Unix mode, which has no inheritance to be protected from).
bool keepsProtection(const std::wstring& folder) {
    const std::optional<std::wstring> scratch =
        toWide(fromWide(folder.data(), folder.size()) + "\\.~vn" + randomHex() + ".witness");
    const HANDLE file = scratch
                            ? CreateFileW(scratch->c_str(), READ_CONTROL | WRITE_DAC | DELETE, 0,
                                          nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                            : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        return true; // not known: the protection is asked for
    }
    UserAloneRules rules;
    bool kept = true;
    if (describeUserAlone(rules, FILE_ALL_ACCESS, 0) &&
        SetKernelObjectSecurity(file,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                &rules.descriptor)) {
        DWORD needed = 0;
        (void)GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        kept = needed != 0 &&
               GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, record.data(), needed,
                                       &needed) &&
               GetSecurityDescriptorControl(record.data(), &control, &revision) &&
               (control & SE_DACL_PROTECTED) != 0;
    }
    CloseHandle(file);
    return kept;
}

// Private: owned by the user (or the system or the administrators), letting
// in nobody else, and protected from the rules of the folders above, where
// the system keeps such protection at all.
bool isPrivate(HANDLE handle, const std::wstring& folder, const UserAloneRules& alone,
               bool& askedWhetherKept, bool& kept) {
    const FolderRules rules = rulesOf(handle);
    if (!rules.read || !hasAPrivateOwner(rules, alone) || !letsInNobodyElse(rules, alone)) {
        return false;
    }
    if (rules.isProtected) {
        return true;
    }
    if (!askedWhetherKept) {
        askedWhetherKept = true;
        kept = protectionKeptForPrivate(folder);
    }
    return !kept;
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
    UserAloneRules alone;
    if (!describeUserAlone(alone, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) {
        return lastFailure(FsStep::create);
    }
    const std::wstring folder = systemPath(path);
    SECURITY_ATTRIBUTES security{sizeof security, &alone.descriptor, FALSE};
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
    const HANDLE handle =
        CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastFailure(FsStep::create);
    }
    bool askedWhetherKept = false;
    bool kept = true;
    bool isPrivateNow = isPrivate(handle, folder, alone, askedWhetherKept, kept);
    if (!isPrivateNow) {
        // SetSecurityInfo, unlike SetFileSecurityW, carries the rules that
        // are inherited on to the files and folders already inside.
        (void)setSecurityInfoForPrivate(
            handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
            nullptr, nullptr, reinterpret_cast<PACL>(alone.dacl.data()),
            nullptr); // read back below
        isPrivateNow = isPrivate(handle, folder, alone, askedWhetherKept, kept);
    }
    CloseHandle(handle);
    return isPrivateNow ? FsStatus{} : fsFailure(FsStep::create, ERROR_ACCESS_DENIED);
}

} // namespace

DWORD(WINAPI* setSecurityInfoForPrivate)
(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) = SetSecurityInfo;
bool (*protectionKeptForPrivate)(const std::wstring& folder) = keepsProtection;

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
