// The LISTBOX control as the program relies on it: insertion order, what the
// user's clicks and keys report, and the program's own changes reporting nothing.
#include "test_program.h"
#include "text/utf.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testprogram;
using winsim::user;

// Puts three items in a list box and checks it from two sides: messages the program sends,
// answered at once, and things a user does. User actions and user().step callbacks only queue up;
// run() carries them out in the order given, so a check on their effect sits in a later step, and
// user().close() comes last to let run() return. Notifications caused by the user are read after
// that. SetUp starts a new program for each test and TearDown resets the desktop, so no items or
// notifications carry over.
class ListBox : public testing::Test {
protected:
    void SetUp() override {
        start();
        for (const char* item : {"Welcome.md", "Ideas.md", "plan.md"}) {
            // The UTF-16 text is a temporary that lasts until this statement ends, long enough
            // because a sent message is handled before sendMessage returns.
            sendMessage(program().list, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(utf16str(item).c_str()));
        }
    }
    void TearDown() override { winsim::resetDesktop(); }

    // Leaves out LBN_SETFOCUS and LBN_KILLFOCUS, which clicking into and out of the list also
    // produces, so the click cases can compare exact sequences.
    std::vector<WORD> selectionNotifications() {
        return notificationsFrom(IDC_LIST, {LBN_SELCHANGE, LBN_DBLCLK});
    }
};

TEST_F(ListBox, KeepsTheOrderItemsWereAddedIn) {
    EXPECT_EQ(user().listItems(), (std::vector<std::string>{"Welcome.md", "Ideas.md", "plan.md"}));
    EXPECT_EQ(sendMessage(program().list, LB_GETCOUNT, 0, 0), 3);
}

TEST_F(ListBox, AddStringAnswersTheNewIndex) {
    EXPECT_EQ(sendMessage(program().list, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(utf16str("Untitled.md").c_str())),
              3);
}

struct ItemTextCase {
    const char* name;
    WPARAM index;
    LRESULT length;
    std::string text;
};

class ListBoxText : public ListBox, public testing::WithParamInterface<ItemTextCase> {};

TEST_P(ListBoxText, LengthAndTextOrError) {
    const ItemTextCase& c = GetParam();
    sendMessage(program().list, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(utf16str("caf\xC3\xA9 \xF0\x9F\x8D\xB5.md").c_str()));
    EXPECT_EQ(sendMessage(program().list, LB_GETTEXTLEN, c.index, 0), c.length);
    // Filled with '#' so that the null checked at buffer[length] must have been written by
    // LB_GETTEXT.
    std::u16string buffer(32, u'#');
    EXPECT_EQ(
        sendMessage(program().list, LB_GETTEXT, c.index, reinterpret_cast<LPARAM>(buffer.data())),
        c.length);
    if (c.length != LB_ERR) {
        EXPECT_EQ(buffer[std::size_t(c.length)], u'\0');
        EXPECT_EQ(utf16ToUtf8(buffer), c.text);
    }
}

// The test adds a fourth item, so 3 is the last valid index and 4 the first bad one. That item's
// length is 10 units: the accented word 4, the space 1, the emoji 2 and ".md" 3, against 13 bytes
// in UTF-8. WPARAM is unsigned, so -1 arrives as the largest index and must be refused too.
INSTANTIATE_TEST_SUITE_P(Table, ListBoxText,
                         testing::Values(ItemTextCase{"first", 0, 10, "Welcome.md"},
                                         ItemTextCase{"surrogatePairsCountAsTwoUnits", 3, 10,
                                                      "caf\xC3\xA9 \xF0\x9F\x8D\xB5.md"},
                                         ItemTextCase{"pastTheEnd", 4, LB_ERR, ""},
                                         ItemTextCase{"negative", WPARAM(-1), LB_ERR, ""}),
                         [](const testing::TestParamInfo<ItemTextCase>& testCase) {
                             return testCase.param.name;
                         });

TEST_F(ListBox, ProgramChangesSendNoNotification) {
    const HWND list = program().list;
    EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(sendMessage(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // Valid indexes are 0 to 2; a refused 7 must leave item 1 selected rather than clear the
    // selection.
    EXPECT_EQ(sendMessage(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), 1);
    sendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(sendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(sendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR); // the selection went with the items
    EXPECT_TRUE(notificationsFrom(IDC_LIST).empty());
}

struct ClickCase {
    const char* name;
    std::function<void()> act;
    std::vector<WORD> expected;
    int selection;
};

class ListBoxClicks : public ListBox, public testing::WithParamInterface<ClickCase> {};

TEST_P(ListBoxClicks, ReportTheUsersSelection) {
    const ClickCase& c = GetParam();
    c.act();
    // Queued after the case's actions and before the close, so it sees the selection they left.
    // The reference to c stays valid because run() calls the step before this function returns.
    user().step([&] { EXPECT_EQ(user().listSelection(), c.selection); });
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(selectionNotifications(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListBoxClicks,
    testing::Values(
        ClickCase{"click", [] { user().clickListItem("Ideas.md"); }, {LBN_SELCHANGE}, 1},
        ClickCase{"clickOnTheSelectedItemReportsAgain",
                  [] {
                      user().clickListItem("plan.md");
                      user().clickListItem("plan.md");
                  },
                  {LBN_SELCHANGE, LBN_SELCHANGE},
                  2},
        ClickCase{"doubleClickIsAChangeThenADoubleClick",
                  [] { user().doubleClickListItem("Welcome.md"); },
                  {LBN_SELCHANGE, LBN_DBLCLK},
                  0},
        ClickCase{"clickBelowTheItemsOnlyFocuses", [] { user().clickList(); }, {}, -1},
        ClickCase{"arrowsMoveTheSelection",
                  [] {
                      // The selection goes 0, 1, 2, stays at 2, then returns to 1: five actions
                      // but four changes.
                      user().clickListItem("Welcome.md");
                      user().press(winsim::key(VK_DOWN));
                      user().press(winsim::key(VK_DOWN));
                      user().press(winsim::key(VK_DOWN)); // at the end: no change
                      user().press(winsim::key(VK_UP));
                  },
                  {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE},
                  1},
        ClickCase{"typingAnInitialSelectsTheNextMatch",
                  [] {
                      // The editor holds the focus at the start, so the list is clicked first for
                      // the key to reach it. A lower-case "i" then finds "Ideas.md", so case must
                      // not matter.
                      user().clickList();
                      user().type("i");
                  },
                  {LBN_SELCHANGE},
                  1},
        ClickCase{"programSelectionStaysSilent",
                  [] {
                      // The program's own selection of item 2 goes unreported, and the click below
                      // the items must neither clear it nor report it.
                      user().step([] { sendMessage(program().list, LB_SETCURSEL, 2, 0); });
                      user().clickList();
                  },
                  {},
                  2}),
    [](const testing::TestParamInfo<ClickCase>& testCase) { return testCase.param.name; });

TEST_F(ListBox, ClickFocusesTheList) {
    user().clickListItem("Ideas.md");
    user().step([] { EXPECT_EQ(user().focus(), winsim::Focus::list); });
    user().clickEditor();
    user().step([] { EXPECT_EQ(user().focus(), winsim::Focus::editor); });
    user().close();
    EXPECT_EQ(run(), 0);
    const std::vector<WORD> focusCodes = notificationsFrom(IDC_LIST, {LBN_SETFOCUS, LBN_KILLFOCUS});
    EXPECT_EQ(focusCodes, (std::vector<WORD>{LBN_SETFOCUS, LBN_KILLFOCUS}));
}

} // namespace

namespace {

// The first item shown: set by the program or the wheel, emptied with the
// list, and where a click's rows are counted from.
TEST_F(ListBox, TheFirstItemShownMovesTheRowsAClickFalls) {
    user().step([] {
        sendMessage(program().list, LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < 10; ++i) {
            sendMessage(program().list, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(utf16str("n" + std::to_string(i)).c_str()));
        }
        // With items 0 to 9, 10 is one past the end. Success answers 0, so the new position is
        // read back separately.
        EXPECT_EQ(sendMessage(program().list, LB_SETTOPINDEX, 10, 0), LB_ERR);
        EXPECT_EQ(sendMessage(program().list, LB_SETTOPINDEX, 4, 0), 0);
        EXPECT_EQ(sendMessage(program().list, LB_GETTOPINDEX, 0, 0), 4);
    });
    // Item 4 is in the top row, so n6 sits two rows below it; counting from item 0 would select 2
    // instead.
    user().clickListItem("n6");
    user().step([] { EXPECT_EQ(user().listSelection(), 6); });
    user().clickListItem("n1"); // above the first shown: scrolled to first
    user().step([] {
        EXPECT_EQ(user().listSelection(), 1);
        EXPECT_EQ(user().listTopIndex(), 1);
    });
    // Two wheel steps move three rows each: 1 + 2 * 3 = 7.
    user().scrollList(2);
    user().step([] {
        EXPECT_EQ(user().listTopIndex(), 7);
        sendMessage(program().list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(sendMessage(program().list, LB_GETTOPINDEX, 0, 0), 0);
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

} // namespace
