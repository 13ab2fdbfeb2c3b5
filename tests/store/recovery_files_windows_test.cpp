// What Windows shows of the recovery folder: the rules it is made with, as the
// system reads them back, and a mark another process cannot take.
#include "record_slot_fixture.h"
#include "save_stage_windows.h"
#include "store_fixture.h"
#include "windows_files.h"

#include "store/fs.h"
#include "store/recovery/files.h"
#include "store/recovery/record.h"
#include "store/save_steps.h"
#include "store/windows/support.h"

#include <windows.h>

#include <new>
#include <sddl.h>
#include <string_view>
#include <vector>

namespace store_test {
namespace {

using RecoveryFolderWindowsTest = StoreTest;
using RecordSlotWindowsTest = RecordSlotTest;

std::vector<BYTE> userSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
    CloseHandle(token);
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

// Nobody but the user and the system is let in, as the system tells it: a
// DACL (no DACL would let everyone in) whose every allowing entry names one
// of the two, and that inherits nothing from the folder above.
TEST_F(RecoveryFolderWindowsTest, LetsInTheUserAndTheSystemAlone) {
    const fs::path folder = root / "Local" / "Vintrel Notes" / "Recovery";
    ASSERT_TRUE(fsCreatePrivateFolder(pathText(folder)).ok);
    const std::wstring path = systemForm(pathText(folder));
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    ASSERT_TRUE(
        GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, record.data(), needed, &needed));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(record.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);
    std::vector<BYTE> user = userSid();
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> system(systemSize);
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &systemSize));
    int userEntries = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        const bool isUser = EqualSid(sid, user.data()) != 0;
        EXPECT_TRUE(isUser || EqualSid(sid, system.data())) << "entry " << i << " lets in another";
        userEntries += isUser ? 1 : 0;
    }
    EXPECT_GE(userEntries, 1) << "the user is let in";
}

TEST_F(RecoveryFolderWindowsTest, AMarkHeldIsRefusedToEveryOtherOpen) {
    const std::string path = pathText(root / "window.lock");
    FsHeldFile held = fsHoldFile(path);
    ASSERT_TRUE(held.status.ok);
    const HANDLE other = CreateFileW(systemForm(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    fsReleaseHeldFile(held);
}

// ---- The private folder's owner and protection, staged ----------------------------------

// A system staged through the store's seams for the private folder: the
// folder's rules read back with the owner `owner` (the system's own when
// empty) and protected only once they were set protected; setting them is
// recorded, and kept by the stage alone.
struct FolderStage {
    std::vector<BYTE> owner;
    bool keepsProtection = true;
    bool setIsRefused = false;
    bool protectedNow = false;
    std::vector<SECURITY_INFORMATION> sets;
};
FolderStage folderStage;

BOOL WINAPI stagedFolderSecurity(HANDLE file, SECURITY_INFORMATION what,
                                 PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed) {
    DWORD realSize = 0;
    (void)GetKernelObjectSecurity(file, what, nullptr, 0, &realSize);
    std::vector<BYTE> real(realSize);
    if (realSize == 0 || !GetKernelObjectSecurity(file, what, real.data(), realSize, &realSize)) {
        return FALSE;
    }
    // Made absolute, given the stage's owner and protection, made whole again.
    DWORD absoluteSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    (void)MakeAbsoluteSD(real.data(), nullptr, &absoluteSize, nullptr, &daclSize, nullptr,
                         &saclSize, nullptr, &ownerSize, nullptr, &groupSize);
    std::vector<BYTE> absolute(absoluteSize), dacl(daclSize), sacl(saclSize), owner(ownerSize),
        group(groupSize);
    if (!MakeAbsoluteSD(real.data(), absolute.data(), &absoluteSize,
                        reinterpret_cast<PACL>(dacl.data()), &daclSize,
                        reinterpret_cast<PACL>(sacl.data()), &saclSize, owner.data(), &ownerSize,
                        group.data(), &groupSize)) {
        return FALSE;
    }
    if (!folderStage.owner.empty()) {
        SetSecurityDescriptorOwner(absolute.data(), folderStage.owner.data(), FALSE);
    }
    SetSecurityDescriptorControl(absolute.data(), SE_DACL_PROTECTED,
                                 folderStage.protectedNow ? SE_DACL_PROTECTED : 0);
    *needed = size;
    if (!MakeSelfRelativeSD(absolute.data(), descriptor, needed)) {
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI stagedFolderSet(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID, PSID, PACL,
                             PACL) {
    folderStage.sets.push_back(what);
    if (folderStage.setIsRefused) {
        return ERROR_ACCESS_DENIED;
    }
    folderStage.protectedNow = (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
    return ERROR_SUCCESS;
}

class PrivateFolderStagedTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        folderStage = FolderStage{};
    }
    FsStatus make() { return fsCreatePrivateFolder(pathText(root / "Recovery")); }

    StagedSeam<decltype(getSecurityForSave)> reading{getSecurityForSave, stagedFolderSecurity};
    StagedSeam<decltype(setSecurityInfoForPrivate)> setting{setSecurityInfoForPrivate,
                                                            stagedFolderSet};
    StagedSeam<decltype(protectionKeptForPrivate)> protection{
        protectionKeptForPrivate, +[](const std::wstring&) { return folderStage.keepsProtection; }};
};

std::vector<BYTE> wellKnown(WELL_KNOWN_SID_TYPE kind) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    EXPECT_TRUE(CreateWellKnownSid(kind, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

// Whoever owns the folder may change its rules, whatever they say: only the
// user, the system or the administrators may.
TEST_F(PrivateFolderStagedTest, IsOwnedByTheUserTheSystemOrTheAdministrators) {
    PSID anotherUser = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &anotherUser));
    const std::vector<BYTE> another(static_cast<BYTE*>(anotherUser),
                                    static_cast<BYTE*>(anotherUser) + GetLengthSid(anotherUser));
    LocalFree(anotherUser);
    const std::vector<std::pair<const char*, std::vector<BYTE>>> owners{
        {"the user", userSid()},
        {"the system", wellKnown(WinLocalSystemSid)},
        {"the administrators", wellKnown(WinBuiltinAdministratorsSid)},
        {"everyone", wellKnown(WinWorldSid)},
        {"another user", another},
    };
    for (const auto& [who, owner] : owners) {
        SCOPED_TRACE(who);
        folderStage = FolderStage{};
        folderStage.owner = owner;
        folderStage.protectedNow = true;
        const FsStatus made = make();
        const bool mayOwn =
            std::string_view(who) != "everyone" && std::string_view(who) != "another user";
        EXPECT_EQ(made.ok, mayOwn);
        if (!mayOwn) {
            EXPECT_EQ(made.code, errorAccessDenied);
        }
    }
}

// Rules that are not protected take in what the folders above give their
// contents: where the system keeps protection, they are set protected, with
// the call that carries them on to the files already inside, and a folder
// whose rules cannot be set so is not private. Where it keeps none (Wine),
// the rules are taken as they read.
TEST_F(PrivateFolderStagedTest, IsProtectedFromTheRulesAboveWhereTheSystemKeepsThat) {
    EXPECT_TRUE(make().ok);
    ASSERT_EQ(folderStage.sets.size(), 1u);
    EXPECT_EQ(folderStage.sets.front(), SECURITY_INFORMATION{DACL_SECURITY_INFORMATION |
                                                             PROTECTED_DACL_SECURITY_INFORMATION});

    folderStage = FolderStage{};
    folderStage.setIsRefused = true;
    const FsStatus refused = make();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, errorAccessDenied);

    folderStage = FolderStage{};
    folderStage.keepsProtection = false;
    EXPECT_TRUE(make().ok);
    EXPECT_TRUE(folderStage.sets.empty()) << "rules that read private are left as they are";
}

// Another program holds the record: without delete sharing its removal is
// refused, with it the removal is only pending until that program closes it
// (the name stays meanwhile). Either way it is not gone, and removing it says
// so; once the holder lets go, it goes.
TEST_F(RecoveryFolderWindowsTest, ARecordAnotherProgramHoldsIsNotTakenForRemoved) {
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                                DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE(sharing);
        const fs::path folder = root / ("Recovery" + std::to_string(sharing));
        ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
        RecoverySlot slot;
        ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
        ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "a record").ok);
        const HANDLE holder = CreateFileW(systemForm(recordPath(slot)).c_str(), GENERIC_READ,
                                          sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(removeRecord(slot).ok);
        CloseHandle(holder);
        EXPECT_TRUE(removeRecord(slot).ok);
        EXPECT_FALSE(fs::exists(folder / (slot.id + ".vnrec")));
        releaseSlot(slot);
    }
}

// The handle that wrote the record is flushed before it renames the record
// over the old one, and again after, so that the rename too is stored.
TEST_F(RecordSlotWindowsTest, ARecordIsStoredBeforeItsRenameAndTheRenameAfter) {
    std::vector<std::wstring> flushed;
    {
        SaveRecorder recorder;
        ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "a record").ok);
        flushed = recorder.flushed;
    }
    ASSERT_EQ(flushed.size(), 2u);
    const auto endsWith = [](const std::wstring& path, const std::string& name) {
        const std::wstring wide(name.begin(), name.end());
        return path.size() >= wide.size() && path.substr(path.size() - wide.size()) == wide;
    };
    EXPECT_TRUE(endsWith(flushed[0], "\\" + slot.id + ".tmp"));
    EXPECT_TRUE(endsWith(flushed[1], "\\" + slot.id + ".vnrec"));
}

// The record is renamed into its place through the handle that wrote it,
// which shares nothing: a program that opens every new file (a scanner) is
// kept out until the record has its name, and cannot stand in the way.
struct RecordHandles {
    HANDLE wroteThrough = INVALID_HANDLE_VALUE;
    HANDLE renamedThrough = INVALID_HANDLE_VALUE;
    DWORD anotherOpen = ERROR_SUCCESS; // what another program's open met just before the rename
};
RecordHandles recordHandles;

TEST_F(RecordSlotWindowsTest, ARecordIsRenamedThroughTheHandleThatWroteIt) {
    recordHandles = RecordHandles{};
    const StagedSeam writing(
        writeFileForSave,
        +[](HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
            LPOVERLAPPED overlapped) -> BOOL {
            recordHandles.wroteThrough = file;
            return WriteFile(file, bytes, count, written, overlapped);
        });
    const StagedSeam renaming(
        renameByHandleForSwap,
        +[](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) -> BOOL {
            recordHandles.renamedThrough = file;
            const HANDLE other = CreateFileW(finalPathOf(file).c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
            recordHandles.anotherOpen =
                other == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{ERROR_SUCCESS};
            if (other != INVALID_HANDLE_VALUE) {
                CloseHandle(other);
            }
            return SetFileInformationByHandle(file, kind, information, size);
        });
    ASSERT_TRUE(writeRecord(folderText(), slot.id, "a record").ok);
    EXPECT_NE(recordHandles.wroteThrough, INVALID_HANDLE_VALUE);
    EXPECT_EQ(recordHandles.renamedThrough, recordHandles.wroteThrough);
    EXPECT_EQ(recordHandles.anotherOpen, DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(readBytes(slotFile(".vnrec")), "a record");
}

// A program holds the old record without letting it be deleted, so the new
// one cannot take its place: the new one stays whole beside it, which counts
// as kept, and the next start takes it as the newer.
TEST_F(RecordSlotWindowsTest, ARecordThatCannotTakeTheOldOnesPlaceStaysWhole) {
    RecoveryRecord record;
    record.text = "old";
    record.writtenAt = 10;
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, encodeRecord(record)).ok);
    const HANDLE holder =
        CreateFileW(systemForm(recordPath(slot)).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    record.text = "new";
    record.writtenAt = 20;
    EXPECT_TRUE(writeRecord(pathText(folder), slot.id, encodeRecord(record)).ok)
        << "kept, though not in the old one's place";
    CloseHandle(holder);
    EXPECT_EQ(readBytes(folder / (slot.id + ".tmp")), encodeRecord(record));
    releaseSlot(slot);

    std::vector<AbandonedRecord> found = takeAbandonedRecords(pathText(folder));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(readWholeRecord(found.front().path).decoded.record.text, "new");
    EXPECT_FALSE(fs::exists(folder / (slot.id + ".tmp")));
    removeRecord(found.front().slot);
    releaseSlot(found.front().slot);
}

TEST_F(RecordSlotWindowsTest, AnExceptionWhileWritingLeavesNoFileOpenAndTheRecordBefore) {
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "the record before").ok);
    {
        const StagedSeam throwing(
            writeFileForSave,
            +[](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL { throw std::bad_alloc(); });
        EXPECT_THROW((void)writeRecord(pathText(folder), slot.id, "the next"), std::bad_alloc);
    }
    // Had its handle stayed open, nothing could have removed it.
    EXPECT_FALSE(fs::exists(folder / (slot.id + ".tmp")));
    EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")), "the record before");
}

// Whom the file's rules let in, as the system reads them back: every allowing
// entry's SID is the user's or the system's.
bool letsInTheUserAndTheSystemAlone(const fs::path& file) {
    const std::wstring path = systemForm(pathText(file));
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (needed == 0 ||
        !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, record.data(), needed,
                          &needed) ||
        !GetSecurityDescriptorDacl(record.data(), &present, &dacl, &defaulted) || !present ||
        dacl == nullptr) {
        return false;
    }
    std::vector<BYTE> user = userSid();
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> system(systemSize);
    CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &systemSize);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) {
            return false;
        }
        if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!EqualSid(sid, user.data()) && !EqualSid(sid, system.data())) {
            return false;
        }
    }
    return true;
}

// Made with the user's and the system's rules alone, whatever its folder
// gives its files: under Wine, where rules are the Unix mode, others may not
// read it (and read back no Everyone entry).
TEST_F(RecoveryFolderWindowsTest, ARecordIsTheUsersAloneWhateverItsFolder) {
    const fs::path folder = root / "open folder";
    fs::create_directories(folder);
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "a record").ok);
    EXPECT_TRUE(letsInTheUserAndTheSystemAlone(folder / (slot.id + ".vnrec")));
    removeRecord(slot);
    releaseSlot(slot);
}

// The record of an encrypted note is asked for encryption at its creation
// and read back so; where the system does not encrypt it (Wine never does),
// it is not kept, and the record before stays.
TEST_F(RecordSlotWindowsTest, ARecordOfAnEncryptedNoteIsEncryptedOrNotKept) {
    ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "the record before").ok);
    RecoveryRecord fields;
    const RecordPieces pieces = encodeRecordAround(fields, "secret");
    for (const bool systemEncrypts : {true, false}) {
        SCOPED_TRACE(systemEncrypts ? "encrypted" : "left in the clear");
        SaveRecorder recorder;
        static bool encrypts = false;
        encrypts = systemEncrypts;
        const StagedSeam reading(
            fileInformationForSave,
            +[](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                DWORD size) -> BOOL {
                if (!GetFileInformationByHandleEx(file, kind, information, size)) {
                    return FALSE;
                }
                if (kind == FileBasicInfo && encrypts) {
                    static_cast<FILE_BASIC_INFO*>(information)->FileAttributes |=
                        FILE_ATTRIBUTE_ENCRYPTED;
                }
                return TRUE;
            });
        const FsStatus written = writeRecord(pathText(folder), slot.id, pieces, true);
        ASSERT_FALSE(recorder.made.empty());
        EXPECT_EQ(recorder.made.front().flags & FILE_ATTRIBUTE_ENCRYPTED,
                  DWORD{FILE_ATTRIBUTE_ENCRYPTED});
        EXPECT_FALSE(fs::exists(folder / (slot.id + ".tmp")));
        if (systemEncrypts) {
            EXPECT_TRUE(written.ok);
            EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")),
                      pieces.head + "secret" + pieces.tail);
            ASSERT_TRUE(writeRecord(pathText(folder), slot.id, "the record before").ok);
        } else {
            EXPECT_FALSE(written.ok);
            EXPECT_EQ(written.message, encryptionRefusal().message);
            EXPECT_EQ(readBytes(folder / (slot.id + ".vnrec")), "the record before");
        }
    }
}

} // namespace
} // namespace store_test
