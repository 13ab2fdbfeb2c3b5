// A note's access rules through a save, on a system that keeps rules as they
// are given (Windows on NTFS), staged under Wine, which keeps them only as a
// Unix mode: the store's calls that read and set a file's rules go to a
// table of rules per file instead. A NULL DACL (everyone may do everything)
// and an empty one (nobody may) are each kept as themselves; on a system that
// keeps the one-rule witness but drops rules from longer lists, the file the
// save made reads back otherwise than the note, so the note is written in
// place and keeps its own; on one that maps rules onto something coarser (as
// Wine does), where the note's rules read back from any file alike, the old
// text is not kept beside the note but in the user's private folder.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/windows/support.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace store_test::access_cases {
namespace {

using store_test::operator<<;

// A DACL as the table keeps it.
struct Rules {
    bool present = false;
    bool isNull = false;
    bool isProtected = false;
    std::vector<BYTE> aces; // the ACEs' bytes
    WORD count = 0;
    bool operator==(const Rules&) const = default;
};

// How the staged system keeps the rules it is given.
enum class Mapping {
    asGiven,
    dropsAllButTheFirstRule,
    // Whatever it lets the user do becomes everything, as Wine's mode bits
    // do: the witness (read and write alone) does not read back as given.
    widensTheUsersRules,
};

struct Table {
    Mapping mapping = Mapping::asGiven;
    std::vector<std::pair<FileIdentity, Rules>> files;
    std::vector<std::wstring> keptCopies; // made, in order
};

Table table;

Rules* rulesOf(HANDLE file) {
    const std::optional<FileIdentity> identity = identityOf(file);
    for (auto& [known, rules] : table.files) {
        if (identity && known == *identity) {
            return &rules;
        }
    }
    return nullptr;
}

void widenTheUsersRules(Rules& rules) {
    const std::vector<BYTE> user = currentUserSid();
    for (std::size_t at = 0; at + sizeof(ACE_HEADER) <= rules.aces.size();) {
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(rules.aces.data() + at);
        const WORD size = ace->Header.AceSize;
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&ace->SidStart, const_cast<BYTE*>(user.data()))) {
            ace->Mask = FILE_ALL_ACCESS;
        }
        at += size;
    }
}

Rules rulesIn(PSECURITY_DESCRIPTOR descriptor, bool isProtected) {
    Rules rules;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    rules.present = present != FALSE;
    rules.isNull = present && dacl == nullptr;
    rules.isProtected = isProtected;
    if (present && dacl != nullptr) {
        ACL_SIZE_INFORMATION size{};
        EXPECT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
        const auto* first = reinterpret_cast<const BYTE*>(dacl + 1);
        rules.aces.assign(first, first + size.AclBytesInUse - sizeof(ACL));
        rules.count = dacl->AceCount;
        if (table.mapping == Mapping::dropsAllButTheFirstRule && rules.count > 1) {
            rules.aces.resize(reinterpret_cast<const ACE_HEADER*>(first)->AceSize);
            rules.count = 1;
        }
        if (table.mapping == Mapping::widensTheUsersRules) {
            widenTheUsersRules(rules);
        }
    }
    return rules;
}

void keep(HANDLE file, const Rules& rules) {
    if (Rules* known = rulesOf(file)) {
        *known = rules;
    } else if (const std::optional<FileIdentity> identity = identityOf(file)) {
        table.files.emplace_back(*identity, rules);
    }
}

BOOL WINAPI tableSetSecurity(HANDLE file, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor) {
    if ((what & DACL_SECURITY_INFORMATION) != 0) {
        keep(file, rulesIn(descriptor, (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0));
    }
    return TRUE;
}

// The file's owner and group as the system tells them, with its rules from
// the table; the system's own rules for a file the table does not hold.
BOOL WINAPI tableGetSecurity(HANDLE file, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed) {
    const Rules* rules = rulesOf(file);
    if (rules == nullptr) {
        return GetKernelObjectSecurity(file, what, descriptor, size, needed);
    }
    constexpr SECURITY_INFORMATION owners = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    DWORD ownersSize = 0;
    (void)GetKernelObjectSecurity(file, owners, nullptr, 0, &ownersSize);
    std::vector<BYTE> system(ownersSize);
    if (!GetKernelObjectSecurity(file, owners, system.data(), ownersSize, &ownersSize)) {
        return FALSE;
    }
    PSID owner = nullptr;
    PSID group = nullptr;
    BOOL defaulted = FALSE;
    EXPECT_TRUE(GetSecurityDescriptorOwner(system.data(), &owner, &defaulted));
    EXPECT_TRUE(GetSecurityDescriptorGroup(system.data(), &group, &defaulted));
    std::vector<BYTE> list(sizeof(ACL) + rules->aces.size());
    auto* acl = reinterpret_cast<ACL*>(list.data());
    EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION_DS));
    std::copy(rules->aces.begin(), rules->aces.end(), list.begin() + sizeof(ACL));
    acl->AceCount = rules->count;
    SECURITY_DESCRIPTOR absolute{};
    EXPECT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(SetSecurityDescriptorOwner(&absolute, owner, FALSE));
    EXPECT_TRUE(SetSecurityDescriptorGroup(&absolute, group, FALSE));
    EXPECT_TRUE(
        SetSecurityDescriptorDacl(&absolute, rules->present, rules->isNull ? nullptr : acl, FALSE));
    if (rules->isProtected) {
        EXPECT_TRUE(SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
    }
    *needed = size;
    return MakeSelfRelativeSD(&absolute, descriptor, needed);
}

// A file made with rules is given them as it is made.
HANDLE WINAPI tableCreateFile(LPCWSTR path, DWORD access, DWORD sharing,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
    const HANDLE file = CreateFileW(path, access, sharing, security, disposition, flags, model);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && disposition == CREATE_NEW &&
        std::wstring_view(path).ends_with(L".bak")) {
        table.keptCopies.push_back(path);
    }
    if (file != INVALID_HANDLE_VALUE && security != nullptr &&
        security->lpSecurityDescriptor != nullptr) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(
            GetSecurityDescriptorControl(security->lpSecurityDescriptor, &control, &revision));
        keep(file, rulesIn(security->lpSecurityDescriptor, (control & SE_DACL_PROTECTED) != 0));
    }
    SetLastError(error);
    return file;
}

// ---- The note's rules ------------------------------------------------------------------

enum class NoteRules { nullDacl, emptyDacl, userAndEveryone };

// `rules` as a descriptor's DACL: two ACEs let the user do everything and
// everyone read.
Rules rulesFor(NoteRules kind) {
    Rules rules;
    rules.present = true;
    switch (kind) {
    case NoteRules::nullDacl: rules.isNull = true; break;
    case NoteRules::emptyDacl: break;
    case NoteRules::userAndEveryone: {
        std::vector<BYTE> user = currentUserSid();
        DWORD everyoneSize = SECURITY_MAX_SID_SIZE;
        std::vector<BYTE> everyone(everyoneSize);
        EXPECT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone.data(), &everyoneSize));
        std::vector<BYTE> list(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + user.size() +
                               everyoneSize);
        auto* acl = reinterpret_cast<ACL*>(list.data());
        EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION));
        EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user.data()));
        EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, everyone.data()));
        ACL_SIZE_INFORMATION size{};
        EXPECT_TRUE(GetAclInformation(acl, &size, sizeof size, AclSizeInformation));
        rules.aces.assign(list.begin() + sizeof(ACL), list.begin() + size.AclBytesInUse);
        rules.count = acl->AceCount;
        break;
    }
    }
    return rules;
}

// Where the old text was kept, when the note was written in place.
enum class Copy { none, besideTheNote, inThePrivateFolder };

struct AccessCase {
    const char* label;
    NoteRules rules;
    Mapping mapping;
    bool inPlace;
    Copy copy;
    bool secondName = false; // so that the note is written in place
};

class NoteRulesTest : public NotesTest, public ::testing::WithParamInterface<AccessCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        table = Table{};
    }

private:
    StagedSeam<decltype(setSecurityForSave)> set{setSecurityForSave, tableSetSecurity};
    StagedSeam<decltype(getSecurityForSave)> get{getSecurityForSave, tableGetSecurity};
    StagedSeam<decltype(createFileForSave)> create{createFileForSave, tableCreateFile};
};

TEST_P(NoteRulesTest, NoteKeepsItsOwnRulesAndTheNewText) {
    const AccessCase& c = GetParam();
    const std::string path = notePath("note.md");
    const std::wstring note = systemForm(path);
    writeBytes(notes() / "note.md", "old text\n");
    std::vector<std::string> names{"note.md"};
    if (c.secondName) {
        ASSERT_TRUE(
            CreateHardLinkW(systemForm(notePath("second.md")).c_str(), note.c_str(), nullptr));
        names.push_back("second.md");
    }
    const std::optional<FileIdentity> before = identityOf(note);
    ASSERT_TRUE(before);
    const Rules noteRules = rulesFor(c.rules);
    table.files.emplace_back(*before, noteRules);
    table.mapping = c.mapping;

    const WriteOutcome written = writeNote(path, "new text\r\n");

    EXPECT_TRUE(written.ok) << written.failureText;
    EXPECT_EQ(systemBytes(path), std::optional<std::string>("new text\n"));
    EXPECT_EQ(identityOf(note) == before, c.inPlace) << "written in place";
    const HANDLE now = CreateFileW(note.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(now, INVALID_HANDLE_VALUE);
    const Rules* after = rulesOf(now);
    CloseHandle(now);
    ASSERT_NE(after, nullptr) << "the note has no rules the save gave or kept";
    EXPECT_TRUE(*after == noteRules)
        << "present " << after->present << ", NULL " << after->isNull << ", " << after->count
        << " rules; the note had present " << noteRules.present << ", NULL " << noteRules.isNull
        << ", " << noteRules.count << " rules";
    EXPECT_EQ(namesIn(notes()), names);
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
    // The last copy made is the one that held the old text.
    EXPECT_EQ(table.keptCopies.empty(), c.copy == Copy::none);
    if (!table.keptCopies.empty()) {
        const bool inPrivateFolder =
            table.keptCopies.back().find(L"\\local\\Vintrel Notes\\Recovery\\") !=
            std::wstring::npos;
        EXPECT_EQ(inPrivateFolder, c.copy == Copy::inThePrivateFolder)
            << pathText(fs::path(table.keptCopies.back()));
    }
}

const AccessCase accessCases[] = {
    // A NULL DACL carried as an empty one would lock the note away from its
    // owner; an empty one carried as NULL would open it to everyone.
    {"NullDacl", NoteRules::nullDacl, Mapping::asGiven, false, Copy::none},
    {"EmptyDacl", NoteRules::emptyDacl, Mapping::asGiven, false, Copy::none},
    {"TwoRules", NoteRules::userAndEveryone, Mapping::asGiven, false, Copy::none},
    // Where rules are kept as given, the old text is kept beside the note,
    // with its rules.
    {"TwoRulesAndASecondName", NoteRules::userAndEveryone, Mapping::asGiven, true,
     Copy::besideTheNote, true},
    // The witness passes, yet the temporary file's rules read back short of
    // the note's: only the comparison of the rules themselves tells. The
    // copy beside the note reads back short too.
    {"TwoRulesOnASystemThatDropsRules", NoteRules::userAndEveryone,
     Mapping::dropsAllButTheFirstRule, true, Copy::inThePrivateFolder},
    // The note's rules read back from a copy as they are, yet the system did
    // not keep the witness: the copy beside the note is not trusted.
    {"TwoRulesOnASystemThatWidensRules", NoteRules::userAndEveryone, Mapping::widensTheUsersRules,
     true, Copy::inThePrivateFolder},
};

INSTANTIATE_TEST_SUITE_P(Rules, NoteRulesTest, ::testing::ValuesIn(accessCases), LabelName());

} // namespace
} // namespace store_test::access_cases
