// What Windows shows of the recovery folder: the rules it is made with, as the
// system reads them back, and a mark another process cannot take.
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
#include <vector>

namespace store_test {
namespace {

using RecoveryFolderWindowsTest = StoreTest;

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
TEST_F(RecoveryFolderWindowsTest, ARecordIsStoredBeforeItsRenameAndTheRenameAfter) {
    const fs::path folder = root / "Recovery";
    ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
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
    removeRecord(slot);
    releaseSlot(slot);
}

// A program holds the old record without letting it be deleted, so the new
// one cannot take its place: the new one stays whole beside it, and the next
// start takes it as the newer.
TEST_F(RecoveryFolderWindowsTest, ARecordThatCannotTakeTheOldOnesPlaceStaysWhole) {
    const fs::path folder = root / "Recovery";
    ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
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
    EXPECT_FALSE(writeRecord(pathText(folder), slot.id, encodeRecord(record)).ok);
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

TEST_F(RecoveryFolderWindowsTest, AnExceptionWhileWritingLeavesNoFileOpenAndTheRecordBefore) {
    const fs::path folder = root / "Recovery";
    ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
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
    removeRecord(slot);
    releaseSlot(slot);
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
TEST_F(RecoveryFolderWindowsTest, ARecordOfAnEncryptedNoteIsEncryptedOrNotKept) {
    const fs::path folder = root / "Recovery";
    ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
    RecoverySlot slot;
    ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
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
    removeRecord(slot);
    releaseSlot(slot);
}

} // namespace
} // namespace store_test
