// Which way a save takes on Windows and under Wine, by what the note is
// besides its text. A note the temporary file can be made equal to (owner,
// access rules, marks) is saved by the rename; one it cannot (rules the
// system will not carry, encryption, a second name) is written in place
// behind a kept copy of its old text. Either way the note keeps its marks,
// holds the old or the new text, and nothing the save made stays.
//
// The backend's calls that make files, set their rules and read their marks
// are staged: to refuse what a system may refuse, to report a note as
// encrypted, and to record what the save asked for.
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/note_files.h"
#include "store/replaced_text.h"
#include "store/windows/support.h"
#include "text/paths.h"

#include <windows.h>

#include <algorithm>
#include <ios>
#include <optional>
#include <string>
#include <vector>

namespace store_test::nature_cases {
namespace {

using store_test::operator<<;

// ---- Access rules as the test sets and compares them ---------------------------------

// A DACL with its protection as bytes to compare; empty when there is none to read.
std::string accessRulesIn(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
        !GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        return {};
    }
    std::string rules = (control & SE_DACL_PROTECTED) != 0 ? "protected:" : "inherits:";
    ACL_SIZE_INFORMATION size{};
    if (present && dacl != nullptr &&
        GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) {
        rules.append(reinterpret_cast<const char*>(dacl + 1), size.AclBytesInUse - sizeof(ACL));
    }
    return rules;
}

std::string accessRulesOf(const std::wstring& path) {
    DWORD needed = 0;
    (void)GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed == 0 || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, record.data(),
                                         needed, &needed)) {
        return {};
    }
    return accessRulesIn(record.data());
}

// Gives the file a protected DACL that lets in only the user running the
// test: rules a new file in the folder does not get.
bool makePrivate(const std::wstring& path) {
    std::vector<BYTE> sid = currentUserSid();
    if (sid.empty()) {
        return false;
    }
    std::vector<BYTE> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sid.size());
    auto* acl = reinterpret_cast<ACL*>(list.data());
    SECURITY_DESCRIPTOR descriptor{};
    return InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid.data()) &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           SetFileSecurityW(path.c_str(),
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            &descriptor);
}

// The rules a file the test makes in `folder` gets from the system; empty
// when it cannot tell.
std::string newFileRulesIn(const fs::path& folder) {
    const std::wstring probe = systemForm(pathText(folder / "probe.md"));
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    CloseHandle(file);
    std::string rules = accessRulesOf(probe);
    DeleteFileW(probe.c_str());
    return rules;
}

// ---- The staged calls ----------------------------------------------------------------

// What setSecurityForSave does with the rules the save gives a file.
enum class Rules { asTheSystemDoes, refused, ignored };

struct Creation {
    std::wstring path;
    DWORD flags = 0;
    std::string rulesAtCreation; // the DACL asked for at creation, "" for the system's
    bool made = false;
};

struct Stage {
    Rules rules = Rules::asTheSystemDoes;
    DWORD keptCopyError = 0;
    int keptCopyRefusals = 0; // how many kept copies, in the order asked, fail with keptCopyError
    bool noteReadsEncrypted = false;
    std::optional<FileIdentity> note;
    std::vector<Creation> creations;
    std::vector<std::wstring> rulesSetOn; // the names of the files given rules
};

Stage stage;

bool isKeptCopy(const std::wstring& path) {
    return path.ends_with(L".bak");
}

bool isTemporaryFile(const std::wstring& path) {
    return path.ends_with(L".tmp");
}

// Records the files the save makes; the note itself, opened to be asked
// and to be written, is let through.
HANDLE WINAPI stagedCreateFile(LPCWSTR path, DWORD access, DWORD sharing,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE model) {
    if (disposition != CREATE_NEW) {
        return CreateFileW(path, access, sharing, security, disposition, flags, model);
    }
    Creation creation{path, flags, {}, false};
    if (security != nullptr && security->lpSecurityDescriptor != nullptr) {
        creation.rulesAtCreation = accessRulesIn(security->lpSecurityDescriptor);
    }
    if (isKeptCopy(creation.path) && stage.keptCopyRefusals > 0) {
        --stage.keptCopyRefusals;
        stage.creations.push_back(creation);
        SetLastError(stage.keptCopyError);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = CreateFileW(path, access, sharing, security, disposition, flags, model);
    const DWORD error = GetLastError();
    creation.made = file != INVALID_HANDLE_VALUE;
    stage.creations.push_back(creation);
    SetLastError(error);
    return file;
}

BOOL WINAPI stagedSetSecurity(HANDLE file, SECURITY_INFORMATION what,
                              PSECURITY_DESCRIPTOR descriptor) {
    stage.rulesSetOn.push_back(finalPathOf(file));
    switch (stage.rules) {
    case Rules::refused: SetLastError(ERROR_ACCESS_DENIED); return FALSE;
    case Rules::ignored: return TRUE;
    case Rules::asTheSystemDoes: break;
    }
    return SetKernelObjectSecurity(file, what, descriptor);
}

// The note reads as encrypted, and every file the save makes as unencrypted,
// as on a volume that cannot encrypt (Wine's): the temporary file is then
// never the note, whatever the system running the test can do.
BOOL WINAPI stagedFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                  DWORD size) {
    if (!GetFileInformationByHandleEx(file, kind, information, size)) {
        return FALSE;
    }
    if (kind == FileBasicInfo && stage.noteReadsEncrypted) {
        DWORD& marks = static_cast<FILE_BASIC_INFO*>(information)->FileAttributes;
        if (stage.note && identityOf(file) == stage.note) {
            marks |= FILE_ATTRIBUTE_ENCRYPTED;
        } else {
            marks &= ~DWORD{FILE_ATTRIBUTE_ENCRYPTED};
        }
    }
    return TRUE;
}

// ---- The cases -----------------------------------------------------------------------

struct NoteKind {
    bool privateRules = false;
    bool readsEncrypted = false;
    bool secondName = false;
};

constexpr NoteKind plainNote{};
constexpr NoteKind privateNote{.privateRules = true};
constexpr NoteKind encryptedNote{.readsEncrypted = true};
constexpr NoteKind twoNames{.secondName = true};

struct Staging {
    Rules rules = Rules::asTheSystemDoes;
    DWORD keptCopyError = 0;
    int keptCopyRefusals = 0;
};

constexpr int always = 1000;
constexpr Staging rulesRefused{Rules::refused};
constexpr Staging rulesIgnored{Rules::ignored};
constexpr Staging copyRefused{Rules::asTheSystemDoes, ERROR_DISK_FULL, always};
constexpr Staging bothRefused{Rules::refused, ERROR_DISK_FULL, always};
// The kept copy is asked for beside the note first, then in the user's
// private folder.
constexpr Staging copyRefusedBesideTheNote{Rules::asTheSystemDoes, ERROR_ACCESS_DENIED, 1};

// Which way the save went: the marks its temporary file was asked for at
// creation (none when it made no temporary file), and whether it asked for
// a kept copy, which only writing in place does.
struct Way {
    std::optional<DWORD> temporaryFileMarks;
    bool keptCopy;
};

constexpr DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD encrypted = FILE_ATTRIBUTE_ENCRYPTED;
const Way byRename{hidden, false};
const Way inPlaceAfterTrying{hidden, true};
const Way straightInPlace{std::nullopt, true};

// The save's failure, always at "write": the system's message for a code, or
// the program's own text (none of either: saved); and what every name of the
// note holds afterwards.
struct Result {
    DWORD failureCode;
    const char* ownText;
    const char* textAfter;
};

constexpr Result saved{0, nullptr, "new text\n"};
constexpr Result diskFullUnchanged{ERROR_DISK_FULL, nullptr, "old text\n"};
// No copy as private as the note could be made: nothing changes.
constexpr const char* notAsPrivate =
    "Its old text could not be kept as privately as the note, so the note was left as it was.";
constexpr Result refusedUnchanged{0, notAsPrivate, "old text\n"};

std::string failureMessage(const Result& result) {
    return result.ownText != nullptr ? std::string(result.ownText)
                                     : systemMessage(result.failureCode);
}

struct NatureCase {
    const char* label;
    NoteKind note;
    Staging staging;
    Way way;
    Result result;
};

class SaveNatureTest : public NotesTest, public ::testing::WithParamInterface<NatureCase> {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        stage = Stage{};
    }

private:
    StagedSeam<decltype(createFileForSave)> createFile{createFileForSave, stagedCreateFile};
    StagedSeam<decltype(setSecurityForSave)> setSecurity{setSecurityForSave, stagedSetSecurity};
    StagedSeam<decltype(fileInformationForSave)> fileInformation{fileInformationForSave,
                                                                 stagedFileInformation};
};

const Creation* madeFor(const std::vector<Creation>& creations, bool (*kind)(const std::wstring&)) {
    const auto found = std::find_if(creations.begin(), creations.end(),
                                    [&](const Creation& creation) { return kind(creation.path); });
    return found == creations.end() ? nullptr : &*found;
}

TEST_P(SaveNatureTest, NoteKeepsWhatItIsAndHoldsTheOldOrTheNewText) {
    const NatureCase& c = GetParam();
    const std::string path = notePath("note.md");
    const std::wstring note = systemForm(path);
    std::vector<std::string> names{"note.md"};
    writeBytes(notes() / "note.md", "old text\n");
    ASSERT_TRUE(SetFileAttributesW(note.c_str(), FILE_ATTRIBUTE_HIDDEN));
    if (c.note.secondName) {
        names.push_back("second name.md");
        ASSERT_TRUE(
            CreateHardLinkW(systemForm(notePath("second name.md")).c_str(), note.c_str(), nullptr));
    }
    if (c.note.privateRules) {
        const std::string newFileRules = newFileRulesIn(notes());
        ASSERT_FALSE(newFileRules.empty());
        ASSERT_TRUE(makePrivate(note));
        ASSERT_NE(accessRulesOf(note), newFileRules) << "the note's rules are not a new file's";
    }
    const std::string noteRules = accessRulesOf(note);
    stage.note = identityOf(note);
    ASSERT_TRUE(stage.note);
    stage.noteReadsEncrypted = c.note.readsEncrypted;
    stage.rules = c.staging.rules;
    stage.keptCopyError = c.staging.keptCopyError;
    stage.keptCopyRefusals = c.staging.keptCopyRefusals;

    const WriteOutcome written = writeNote(path, "new text\r\n");

    if (c.result.failureCode == 0 && c.result.ownText == nullptr) {
        EXPECT_TRUE(written.ok) << written.failureText;
    } else {
        EXPECT_EQ(written.failureText,
                  "Could not save file:\nwrite " + path + ": " + failureMessage(c.result));
    }
    for (const std::string& name : names) {
        EXPECT_EQ(systemBytes(notePath(name)), std::optional<std::string>(c.result.textAfter))
            << name;
    }
    EXPECT_NE(GetFileAttributesW(note.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(namesIn(notes()), names);
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
    for (const Creation& creation : stage.creations) {
        if (creation.made) {
            EXPECT_EQ(GetFileAttributesW(creation.path.c_str()), INVALID_FILE_ATTRIBUTES)
                << "left behind: " << pathText(fs::path(creation.path));
        }
    }

    const Creation* temporaryFile = madeFor(stage.creations, isTemporaryFile);
    ASSERT_EQ(temporaryFile != nullptr, c.way.temporaryFileMarks.has_value());
    if (temporaryFile != nullptr) {
        EXPECT_EQ(temporaryFile->flags & (hidden | encrypted), *c.way.temporaryFileMarks)
            << "the marks a file can be given only at its creation";
    }
    const Creation* keptCopy = madeFor(stage.creations, isKeptCopy);
    ASSERT_EQ(keptCopy != nullptr, c.way.keptCopy);
    if (keptCopy != nullptr) {
        EXPECT_EQ(keptCopy->rulesAtCreation, noteRules)
            << "the old text is never open to more than the note is";
        // Every note here is hidden; its copy is hidden from its creation on.
        EXPECT_EQ(keptCopy->flags & hidden, hidden);
    }
    if (c.staging.rules != Rules::asTheSystemDoes) {
        EXPECT_TRUE(std::any_of(stage.rulesSetOn.begin(), stage.rulesSetOn.end(), isTemporaryFile))
            << "the save tried to give the temporary file the note's rules";
    }
}

const NatureCase natureCases[] = {
    {"PlainNote", plainNote, {}, byRename, saved},
    // Rules the system will not set on the temporary file, whether it says
    // so or not: the note keeps its own by being written in place.
    {"RulesRefused", privateNote, rulesRefused, inPlaceAfterTrying, saved},
    {"RulesIgnored", privateNote, rulesIgnored, inPlaceAfterTrying, saved},
    // Encryption is asked for at creation; a temporary file that reads back
    // unencrypted is not the note, and an unencrypted kept copy would put
    // its old text on the disk in the clear.
    {"Encrypted", encryptedNote, {}, {hidden | encrypted, true}, refusedUnchanged},
    // A rename would part the names: every name gets the new text in place.
    {"SecondName", twoNames, {}, straightInPlace, saved},
    // No kept copy, no change: the note is not touched before its old text
    // is safe.
    {"NoKeptCopyForTwoNames", twoNames, copyRefused, straightInPlace, diskFullUnchanged},
    {"NoKeptCopyForAPrivateNote", privateNote, bothRefused, inPlaceAfterTrying, diskFullUnchanged},
    // A folder that takes no new files: the old text is kept in the user's
    // private folder instead.
    {"KeptCopyElsewhere", twoNames, copyRefusedBesideTheNote, straightInPlace, saved},
};

INSTANTIATE_TEST_SUITE_P(Notes, SaveNatureTest, ::testing::ValuesIn(natureCases), LabelName());

using KeptCopyTest = SaveNatureTest;

// The old text of an encrypted note is no more readable on the disk in its
// kept copy than in the note: the copy is asked for encryption at its
// creation, as the temporary file is, and a copy that reads back unencrypted
// (as every file made here does) is not kept, beside the note or in the
// private folder: the save fails before the note changes. The second name
// sends the save in place whether or not the system encrypts.
TEST_F(KeptCopyTest, KeptCopyOfAnEncryptedNoteIsEncryptedOrNotMade) {
    const std::string path = notePath("note.md");
    const std::wstring note = systemForm(path);
    writeBytes(notes() / "note.md", "old text\n");
    ASSERT_TRUE(
        CreateHardLinkW(systemForm(notePath("second name.md")).c_str(), note.c_str(), nullptr));
    stage.note = identityOf(note);
    ASSERT_TRUE(stage.note);
    stage.noteReadsEncrypted = true;

    const WriteOutcome written = writeNote(path, "new text\r\n");

    EXPECT_EQ(written.failureText, "Could not save file:\nwrite " + path + ": " + notAsPrivate);
    ASSERT_FALSE(stage.creations.empty());
    for (const Creation& keptCopy : stage.creations) {
        ASSERT_TRUE(isKeptCopy(keptCopy.path));
        EXPECT_EQ(keptCopy.flags & encrypted, encrypted)
            << "asked for " << std::hex << keptCopy.flags << " at the creation of "
            << pathText(fs::path(keptCopy.path));
    }
    EXPECT_EQ(readBytes(notes() / "note.md"), "old text\n");
    EXPECT_EQ(namesIn(notes()), (std::vector<std::string>{"note.md", "second name.md"}));
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
}

// The same holds for the text another program wrote into an encrypted note,
// kept before the user's text replaces it: a copy that reads back
// unencrypted, beside the note or in the private folder, goes, and nothing
// is kept.
TEST_F(KeptCopyTest, TheirTextInAnEncryptedNoteIsKeptEncryptedOrNowhere) {
    const std::string path = notePath("note.md");
    writeBytes(notes() / "note.md", "theirs");
    stage.note = identityOf(systemForm(path));
    ASSERT_TRUE(stage.note);
    stage.noteReadsEncrypted = true;

    const KeptText kept =
        keepReplacedText(path, plannedReplacedTextCopy(path), signatureOf("theirs"));

    EXPECT_FALSE(kept.status.ok);
    EXPECT_EQ(kept.status.message, notAsPrivate);
    EXPECT_EQ(namesIn(notes()), std::vector<std::string>{"note.md"});
    EXPECT_EQ(namesIn(privateFolder()), std::vector<std::string>{});
    for (const Creation& creation : stage.creations) {
        if (creation.made) {
            EXPECT_EQ(GetFileAttributesW(creation.path.c_str()), INVALID_FILE_ATTRIBUTES)
                << "left behind: " << pathText(fs::path(creation.path));
        }
    }
}

} // namespace
} // namespace store_test::nature_cases
