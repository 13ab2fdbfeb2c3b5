// Windows: creation, size and layout, minimising, closing and the end of a
// session, and the message loop's failure answer.
#include "test_program.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

namespace {

using namespace testprogram;
using winsim::Focus;
using winsim::user;

// Takes a test program's main window through its life: creation, layout, menu, closing, and a
// session that ends with or without its consent. Tests call start(), queue user actions and steps,
// then usually call run(), which performs them in order. Checks on passing state sit inside steps;
// checks on recorded messages can wait until run() is over, since the record outlives the window.
// Size checks read the last WM_SIZE heard, through heardSizes and clientSize. The fixture leaves
// start() to the tests, so that they can choose the menu bar.
constexpr WPARAM sizeRestored = 0;
constexpr WPARAM sizeMinimized = 1;

// Copies out the WM_SIZE records, oldest first. Callers take back() for the latest size, so at
// least one must have been heard by then.
std::vector<Heard> heardSizes() {
    std::vector<Heard> sizes;
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_SIZE) {
            sizes.push_back(heard);
        }
    }
    return sizes;
}

// Packs a size as WM_SIZE carries it in lParam, width in the low 16 bits and height above: 884 by
// 561 gives 561 * 65536 + 884 = 36766580. Nothing is masked, so a negative width or one over 65535
// would spill into the height.
LPARAM clientSize(int width, int height) {
    return LPARAM(width) | (LPARAM(height) << 16);
}

// The templates inside gtest would not find an operator in this unnamed namespace, so rectangles
// are compared with EXPECT_TRUE(a == b), not EXPECT_EQ.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives the registrations that must be refused a valid procedure, so a missing one cannot be why
// they fail.
LRESULT plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcW(window, message, wParam, lParam);
}

class Windows : public testing::Test {
protected:
    void TearDown() override { winsim::resetDesktop(); }
};

struct CreationCase {
    const char* name;
    MenuBar menuBar;
    int clientWidth, clientHeight;
};

class WindowCreation : public Windows, public testing::WithParamInterface<CreationCase> {};

TEST_P(WindowCreation, SizesTheClientAreaBeforeCreateWindowReturns) {
    const CreationCase& c = GetParam();
    start(c.menuBar);
    const std::vector<Heard> sizes = heardSizes();
    ASSERT_FALSE(sizes.empty());
    // The last WM_SIZE came before creation returned, so showing the window afterwards added none.
    EXPECT_TRUE(sizes.back().duringCreation);
    EXPECT_EQ(sizes.back().wParam, sizeRestored);
    EXPECT_EQ(sizes.back().lParam, clientSize(c.clientWidth, c.clientHeight));
    EXPECT_TRUE(user().clientRect() == (RECT{0, 0, c.clientWidth, c.clientHeight}));
    EXPECT_TRUE(user().rectOf(Focus::list) == (RECT{0, 0, 200, c.clientHeight}));
    EXPECT_TRUE(user().rectOf(Focus::editor) == (RECT{200, 0, c.clientWidth, c.clientHeight}));
}

// The menu bar costs 20 pixels of height, 581 - 561, and no width.
INSTANTIATE_TEST_SUITE_P(Table, WindowCreation,
                         testing::Values(CreationCase{"withMenuBar", MenuBar::shown, 884, 561},
                                         CreationCase{"withoutMenuBar", MenuBar::none, 884, 581}),
                         [](const testing::TestParamInfo<CreationCase>& testCase) {
                             return testCase.param.name;
                         });

TEST_F(Windows, CreationOrderAndCaption) {
    start();
    ASSERT_GE(program().mainHeard.size(), 2u);
    EXPECT_EQ(program().mainHeard[0].message, 0x0081u); // WM_NCCREATE, which sets the caption
    EXPECT_EQ(program().mainHeard[1].message, WM_CREATE);
    EXPECT_EQ(user().caption(), "Test Program");
    EXPECT_TRUE(user().mainWindowExists());
}

TEST_F(Windows, MenuBarAsBuilt) {
    start();
    using Items = std::vector<std::pair<std::string, UINT>>;
    const auto bar = user().menuBar();
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].first, "&File");
    // Texts are compared raw: "&" marks the access key, "&&" stands for one ampersand and the
    // shortcut follows a tab. chooseMenu takes the text as displayed, such as "Other & More".
    EXPECT_EQ(bar[0].second,
              (Items{{"&Save\tCtrl+S", IDM_SAVE}, {"", 0}, {"&Other && More", IDM_OTHER}}));
}

TEST_F(Windows, MenuBarTakesRoomFromTheClientArea) {
    start();
    user().step([] {
        // SetMenu has to send WM_SIZE and have the controls laid out before it returns, since the
        // checks follow in the same step.
        win::SetMenu(program().main, nullptr);
        EXPECT_EQ(heardSizes().back().lParam, clientSize(884, 581));
        EXPECT_TRUE(user().rectOf(Focus::editor) == (RECT{200, 0, 884, 581}));
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

TEST_F(Windows, ChoosingAMenuItemPostsACommand) {
    start();
    user().chooseMenu("File", "Save");
    user().close();
    EXPECT_EQ(run(), 0);
    int seen = 0;
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_COMMAND && loWord(heard.wParam) == IDM_SAVE) {
            // Both values are zero for a menu choice: an accelerator would put 1 in the high word,
            // and a control its handle in lParam.
            EXPECT_EQ(hiWord(heard.wParam), 0);
            EXPECT_EQ(heard.lParam, 0);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1);
}

struct ResizeCase {
    const char* name;
    int width, height;
    RECT editor; // as last moved: the client width minus 200, even when negative
};

class WindowResize : public Windows, public testing::WithParamInterface<ResizeCase> {};

TEST_P(WindowResize, LaysTheControlsOutAgain) {
    const ResizeCase& c = GetParam();
    start();
    user().resize(c.width, c.height);
    user().step([&] {
        EXPECT_TRUE(user().rectOf(Focus::editor) == c.editor);
        EXPECT_TRUE(user().rectOf(Focus::list) == (RECT{0, 0, 200, c.editor.bottom}));
    });
    user().close();
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(heardSizes().empty());
    // The editor ends where the client area ends.
    EXPECT_EQ(heardSizes().back().lParam, clientSize(c.editor.right, c.editor.bottom));
}

// The window's borders, caption and menu bar take 16 from the width and 59 from the height: 1200
// by 700 leaves 1184 by 641. At 150 by 300 the client area is 134 by 241, so the editor starts at
// 200 and ends at 134, a width of -66.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowResize,
    testing::Values(ResizeCase{"wider", 1200, 700, RECT{200, 0, 1184, 641}},
                    ResizeCase{"narrowerThanTheList", 150, 300, RECT{200, 0, 134, 241}}),
    [](const testing::TestParamInfo<ResizeCase>& testCase) { return testCase.param.name; });

TEST_F(Windows, MinimisingGivesAnEmptyClientAreaAndRestoringLaysOutAgain) {
    start();
    user().minimize();
    user().step([] {
        EXPECT_TRUE(user().clientRect() == (RECT{0, 0, 0, 0}));
        EXPECT_EQ(heardSizes().back().wParam, sizeMinimized);
        EXPECT_EQ(heardSizes().back().lParam, 0);
    });
    user().restore();
    user().step([] { EXPECT_TRUE(user().rectOf(Focus::editor) == (RECT{200, 0, 884, 561})); });
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(heardSizes().back().wParam, sizeRestored);
    EXPECT_EQ(heardSizes().back().lParam, clientSize(884, 561));
}

struct CloseCase {
    const char* name;
    std::function<void()> close;
};

class WindowClosing : public Windows, public testing::WithParamInterface<CloseCase> {};

TEST_P(WindowClosing, GoesThroughCloseAndDestroy) {
    start();
    // Only the exitCommand case chooses this item; the program then sends itself WM_CLOSE, so the
    // menu must lead to the same single close and destroy as the close box.
    program().onCommand = [](WORD id, WORD) {
        if (id == IDM_OTHER) {
            sendMessage(program().main, WM_CLOSE, 0, 0);
        }
    };
    const HWND main = program().main;
    const HWND list = program().list;
    GetParam().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(heardCount(WM_CLOSE), 1);
    EXPECT_EQ(heardCount(WM_DESTROY), 1);
    EXPECT_FALSE(user().mainWindowExists());
    // Handles of destroyed windows no longer work.
    EXPECT_EQ(sendMessage(list, LB_GETCOUNT, 0, 0), 0);
    // A live main window would answer 12, the length of "Test Program". The 0 and null below are
    // likewise the failure answers of DestroyWindow and SetFocus.
    EXPECT_EQ(win::GetWindowTextLengthW(main), 0);
    EXPECT_EQ(win::DestroyWindow(main), 0);
    EXPECT_EQ(win::SetFocus(list), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowClosing,
    testing::Values(CloseCase{"closeBox", [] { user().close(); }},
                    CloseCase{"altF4", [] { user().press(winsim::alt(VK_F4)); }},
                    CloseCase{"altF4FromTheList",
                              [] {
                                  user().clickList();
                                  user().press(winsim::alt(VK_F4));
                              }},
                    CloseCase{"exitCommand", [] { user().chooseMenu("File", "Other & More"); }}),
    [](const testing::TestParamInfo<CloseCase>& testCase) { return testCase.param.name; });

// A program that agrees is asked, told and then ended with neither WM_CLOSE nor WM_DESTROY, so
// work left for those messages would not be done.
TEST_F(Windows, SessionEndEndsTheProgramWithoutDestroyingIt) {
    start();
    user().type("unsaved");
    user().endSession();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(user().endedBySession());
    EXPECT_EQ(heardCount(WM_QUERYENDSESSION), 1);
    EXPECT_EQ(heardCount(WM_ENDSESSION), 1);
    EXPECT_EQ(heardCount(WM_CLOSE), 0);
    EXPECT_EQ(heardCount(WM_DESTROY), 0);
    EXPECT_FALSE(user().mainWindowExists());
}

TEST_F(Windows, RefusedSessionEndGoesOn) {
    start();
    program().refuseEndSession = true;
    user().endSession();
    // The editor has the focus from the start, so typing reaches it without a click; the text
    // arriving shows that the loop runs on after the refusal.
    user().type("still here");
    user().step([] { EXPECT_EQ(user().editorText(), "still here"); });
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(user().endedBySession());
    // Asserted first because the loop below would check nothing if no WM_ENDSESSION had been
    // heard.
    ASSERT_EQ(heardCount(WM_ENDSESSION), 1);
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_ENDSESSION) {
            EXPECT_EQ(heard.wParam, 0u); // the session is not ending
        }
    }
}

// The user ends the session anyway: the program is still asked, but its
// refusal counts for nothing; it hears that the session ends, made to.
TEST_F(Windows, SessionEndedAnywayEndsTheProgramWhateverItAnswers) {
    start();
    program().refuseEndSession = true;
    user().endSessionAnyway();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(user().endedBySession());
    EXPECT_EQ(heardCount(WM_QUERYENDSESSION), 1);
    ASSERT_EQ(heardCount(WM_ENDSESSION), 1);
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_ENDSESSION) {
            EXPECT_EQ(heard.wParam, 1u);
            EXPECT_EQ(heard.lParam, ENDSESSION_CRITICAL);
        }
    }
    EXPECT_FALSE(user().mainWindowExists());
}

// Windows ends the session while the program's own box is up: the program
// hears WM_ENDSESSION from inside the box, and its process ends there.
TEST_F(Windows, SessionEndedWhileABoxIsOpenEndsTheProcessInsideIt) {
    start();
    program().onCommand = [](WORD id, WORD) {
        if (id == IDM_OTHER) {
            // This call must not return: the session ends while the box is up, and ProgramKilled
            // unwinds from here through the message loop, so run() throws instead of answering an
            // exit code.
            win::MessageBoxW(program().main, u"Save?", u"Test", MB_YESNOCANCEL);
            ADD_FAILURE() << "the program ran on after its process ended";
        }
    };
    user().chooseMenu("File", "Other & More");
    user().endSessionWhileAsked();
    EXPECT_THROW(run(), winsim::ProgramKilled);
    EXPECT_TRUE(user().endedBySession());
    EXPECT_EQ(heardCount(WM_ENDSESSION), 1);
    EXPECT_EQ(heardCount(WM_QUERYENDSESSION), 0);
}

TEST_F(Windows, FailedGetMessageAnswersMinusOneOnce) {
    start();
    // GetMessageW answers -1 on failure, which is neither a message nor the 0 of WM_QUIT. The loop
    // has to count it and go on; the text typed afterwards shows that it did.
    user().failNextGetMessage();
    user().type("ok");
    user().step([] { EXPECT_EQ(user().editorText(), "ok"); });
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(program().failedGetMessages, 1);
}

TEST_F(Windows, ClassNamesIgnoreCaseAndCannotBeRegisteredTwice) {
    start();
    WNDCLASSEXW again{};
    again.cbSize = sizeof again;
    again.lpfnWndProc = &plainProcedure;
    again.lpszClassName = u"TESTPROGRAMWINDOW";
    again.hInstance = win::GetModuleHandleW(nullptr);
    // The name must count as the class start() registered, despite its capitals; 0 means the
    // registration was refused.
    EXPECT_EQ(win::RegisterClassExW(&again), 0);
    again.cbSize = 48; // not the record's size
    // A different name, so that a clash with the existing class cannot be the reason for this
    // refusal.
    again.lpszClassName = u"Another";
    EXPECT_EQ(win::RegisterClassExW(&again), 0);
}

} // namespace
