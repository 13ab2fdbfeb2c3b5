// Waiting for the queue and a waitable thing at once, and looking at the
// queue without taking from it. A waitable thing of the file edge is, to
// winsim, a file descriptor: signalled while it is readable.
#include "test_program.h"
#include "winsim/last_error.h"
#include "winsim/user.h"
#include "winsim/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace testprogram;
using winsim::user;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_USER = 0x0400;

void postToMain(UINT message) {
    winsim::postMessage(winsim::findWindow(program().main), message, 0, 0);
}

// Takes and dispatches what start-up left waiting (painting, activation).
void takeWhatWaits() {
    MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0) {
        ASSERT_NE(win::GetMessageW(&msg, nullptr, 0, 0), 0);
        win::DispatchMessageW(&msg);
    }
}

class Waits : public testing::Test {
protected:
    void SetUp() override {
        start();
        ASSERT_EQ(pipe(ends), 0);
        readable = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(ends[0]));
    }
    void TearDown() override {
        close(ends[0]);
        close(ends[1]);
        winsim::resetDesktop();
    }
    DWORD wait(DWORD milliseconds = 0) {
        return win::MsgWaitForMultipleObjectsEx(1, &readable, milliseconds, QS_ALLINPUT,
                                                MWMO_INPUTAVAILABLE);
    }
    void signal() { ASSERT_EQ(write(ends[1], "x", 1), 1); }

    int ends[2] = {-1, -1};
    HANDLE readable = nullptr;
};

TEST_F(Waits, AWaitableThingIsSignalledWhileItIsReadable) {
    takeWhatWaits();
    EXPECT_EQ(wait(), WAIT_TIMEOUT);
    signal();
    EXPECT_EQ(wait(), WAIT_OBJECT_0);
    EXPECT_EQ(wait(), WAIT_OBJECT_0) << "until it is read";
    char taken = 0;
    ASSERT_EQ(read(ends[0], &taken, 1), 1);
    EXPECT_EQ(wait(), WAIT_TIMEOUT);
    win::SendMessageW(program().main, WM_NULL, 0, 0); // sent: nothing is queued
    EXPECT_EQ(wait(), WAIT_TIMEOUT);
    postToMain(WM_USER);
    EXPECT_EQ(wait(), WAIT_OBJECT_0 + 1) << "a message waits";
}

TEST_F(Waits, LookingAtTheQueueTakesNothing) {
    postToMain(WM_USER);
    MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0 && msg.message != WM_USER) {
        ASSERT_NE(win::GetMessageW(&msg, nullptr, 0, 0), 0);
    }
    ASSERT_EQ(msg.message, WM_USER);
    ASSERT_NE(win::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE), 0);
    EXPECT_EQ(msg.message, WM_USER) << "still there";
    ASSERT_NE(win::GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_USER);
}

TEST_F(Waits, AHandleThatIsNoDescriptorFailsTheWait) {
    HANDLE nothing = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(9999));
    EXPECT_EQ(win::MsgWaitForMultipleObjectsEx(1, &nothing, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              WAIT_FAILED);
    EXPECT_EQ(winsim::lastError(), 6u); // ERROR_INVALID_HANDLE
}

// While nothing is signalled and no message waits, the user acts: a step
// that makes the thing readable wakes the wait, which stays deterministic.
TEST_F(Waits, TheUsersStepsRunWhileTheWaitHasNothingAndMayWakeIt) {
    takeWhatWaits();
    bool signalledByTheUser = false;
    user().step([&] {
        signal();
        signalledByTheUser = true;
    });
    EXPECT_EQ(wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(signalledByTheUser);
    user().close();
    EXPECT_EQ(run(), 0);
}

} // namespace
