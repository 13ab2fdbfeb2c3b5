#include "store/windows/access.h"

#include <algorithm>

namespace {

constexpr SECURITY_INFORMATION ownerAndGroup =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;

// The access text's first byte.
constexpr char daclPresent = 1;
constexpr char daclProtected = 2;
// A DACL that is present but NULL lets everyone do everything; without this
// mark it would read like an empty one, which lets nobody do anything, and a
// note carried so would be locked away from its own owner.
constexpr char daclNull = 4;

std::string sidBytes(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid)) {
        return {};
    }
    return std::string(static_cast<const char*>(sid), GetLengthSid(sid));
}

// The ACEs of a DACL as bytes: what the rules say, whatever room the list
// was given.
std::string aceBytes(const ACL* acl) {
    std::string aces;
    const auto* ace = reinterpret_cast<const BYTE*>(acl + 1);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        const WORD size = reinterpret_cast<const ACE_HEADER*>(ace)->AceSize;
        aces.append(reinterpret_cast<const char*>(ace), size);
        ace += size;
    }
    return aces;
}

} // namespace

SecurityText securityOf(HANDLE file) {
    SecurityText text;
    constexpr SECURITY_INFORMATION wanted = ownerAndGroup | DACL_SECURITY_INFORMATION;
    // Most records fit the first buffer: one call, where asking the size
    // first would always make two.
    std::vector<BYTE> record(1024);
    DWORD needed = 0;
    if (!getSecurityForSave(file, wanted, record.data(), static_cast<DWORD>(record.size()),
                            &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= record.size()) {
            return text;
        }
        record.resize(needed);
        if (!getSecurityForSave(file, wanted, record.data(), needed, &needed)) {
            return text;
        }
    }
    const PSECURITY_DESCRIPTOR descriptor = record.data();
    PSID owner = nullptr;
    PSID group = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorGroup(descriptor, &group, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
        !GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        return text;
    }
    text.owner = sidBytes(owner) + sidBytes(group);
    char flags = 0;
    if (present) {
        flags |= daclPresent;
        if (dacl == nullptr) {
            flags |= daclNull;
        }
    }
    if ((control & SE_DACL_PROTECTED) != 0) {
        flags |= daclProtected;
    }
    text.access.push_back(flags);
    if (present && dacl != nullptr) {
        text.access += aceBytes(dacl);
    }
    text.ok = true;
    return text;
}

Dacl daclOf(const std::string& access) {
    Dacl dacl;
    if (access.empty()) {
        return dacl;
    }
    dacl.present = (access[0] & daclPresent) != 0;
    dacl.isProtected = (access[0] & daclProtected) != 0;
    if (!dacl.present || (access[0] & daclNull) != 0) {
        return dacl;
    }
    const std::string_view aces = std::string_view(access).substr(1);
    dacl.list.resize(sizeof(ACL) + aces.size());
    auto* acl = reinterpret_cast<ACL*>(dacl.list.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(dacl.list.size()), ACL_REVISION_DS)) {
        dacl.valid = false;
        return dacl;
    }
    std::copy(aces.begin(), aces.end(), dacl.list.begin() + sizeof(ACL));
    WORD count = 0;
    for (std::size_t at = 0; at + sizeof(ACE_HEADER) <= aces.size(); ++count) {
        at += reinterpret_cast<const ACE_HEADER*>(aces.data() + at)->AceSize;
    }
    acl->AceCount = count;
    return dacl;
}

bool describeDacl(SECURITY_DESCRIPTOR& descriptor, const Dacl& dacl) {
    if (!dacl.valid) {
        return false;
    }
    PACL list =
        dacl.list.empty() ? nullptr : reinterpret_cast<PACL>(const_cast<BYTE*>(dacl.list.data()));
    return InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor, dacl.present, list, FALSE) &&
           (!dacl.isProtected ||
            SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
}

bool setDacl(HANDLE file, const Dacl& dacl) {
    SECURITY_DESCRIPTOR descriptor{};
    if (!describeDacl(descriptor, dacl)) {
        return false;
    }
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (dacl.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return setSecurityForSave(file, what, &descriptor) != 0;
}

// A system that maps rules onto something coarser (Wine maps them onto the
// Unix mode, where a group's bits follow the owner's and FILE_EXECUTE is one
// bit) would read a carried DACL back unchanged while the file is not the
// note: a rule it cannot hold exactly (the owner may read and write, but not
// run or delete) tells it.
bool keepsAccessAsGiven(HANDLE file, const std::string& owner) {
    if (owner.size() < sizeof(SID) - sizeof(DWORD)) {
        return false;
    }
    const PSID ownerSid = const_cast<char*>(owner.data());
    if (!IsValidSid(ownerSid)) {
        return false;
    }
    const DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(ownerSid);
    std::vector<BYTE> list(sizeof(ACL) + aceSize);
    auto* acl = reinterpret_cast<ACL*>(list.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, ownerSid)) {
        return false;
    }
    Dacl witness;
    witness.present = true;
    witness.isProtected = true;
    witness.list = list;
    if (!setDacl(file, witness)) {
        return false;
    }
    const SecurityText readBack = securityOf(file);
    return readBack.ok &&
           readBack.access == std::string(1, daclPresent | daclProtected) + aceBytes(acl);
}

// Another owner can be given only with the right privilege. The new file's
// handle has no WRITE_OWNER, so the path is used: rights to the rules are not
// shared access, so that handle does not stand in the way.
void carryOwner(const std::string& path, std::string owner) { // the calls take the SIDs as writable
    const PSID ownerSid = owner.data();
    if (owner.empty() || !IsValidSid(ownerSid) || GetLengthSid(ownerSid) >= owner.size()) {
        return;
    }
    SECURITY_DESCRIPTOR descriptor{};
    const std::optional<std::wstring> wide = systemFormOf(path);
    if (wide && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorOwner(&descriptor, ownerSid, FALSE) &&
        SetSecurityDescriptorGroup(&descriptor, owner.data() + GetLengthSid(ownerSid), FALSE)) {
        (void)SetFileSecurityW(wide->c_str(), ownerAndGroup, &descriptor); // compared
    }
}
