// A store test with a private recovery folder of its own (`root`/Recovery)
// and a slot held in it, whose record goes with the test.
#pragma once

#include "store_fixture.h"

#include "store/recovery/files.h"

#include <string>
#include <string_view>

namespace store_test {

class RecordSlotTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        folder = root / "Recovery";
        ASSERT_TRUE(prepareRecoveryFolder(pathText(folder)).ok);
        ASSERT_TRUE(takeNewSlot(pathText(folder), slot).ok);
    }
    void TearDown() override {
        if (isHeld(slot)) {
            (void)removeRecord(slot);
            releaseSlot(slot);
        }
        StoreTest::TearDown();
    }
    // The slot's file of that suffix: ".vnrec", ".tmp".
    fs::path slotFile(std::string_view suffix) const {
        return folder / (slot.id + std::string(suffix));
    }
    std::string folderText() const { return pathText(folder); }

    fs::path folder;
    RecoverySlot slot;
};

} // namespace store_test
