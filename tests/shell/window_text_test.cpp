// The text wrappers against the simulated platform: what reaches the window,
// what comes back, and which procedures are called on the way.
#include "shell/winapi.h"
#include "winsim/call_log.h"
#include "winsim/desktop.h"
#include "winsim/records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LRESULT plainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window (text through DefWindowProcW) and an EDIT control (its own text).
class WindowText : public testing::Test {
protected:
    void SetUp() override {
        winsim::resetDesktop();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &plainWindowProcedure;
        windowClass.lpszClassName = u"WindowTextTest";
        ASSERT_NE(win::RegisterClassExW(&windowClass), 0);
        topLevel =
            win::CreateWindowExW(0, u"WindowTextTest", u"start", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(topLevel, nullptr);
        editor = win::CreateWindowExW(0, u"EDIT", nullptr, WS_CHILD | ES_MULTILINE, 0, 0, 100, 100,
                                      topLevel, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override { winsim::resetDesktop(); }

    HWND topLevel = nullptr;
    HWND editor = nullptr;
};

struct TextCase {
    const char* name;
    std::string text;
    bool arrivesAsNull;
    std::u16string arrives; // the units SetWindowTextW is handed, without the zero
    std::string readBack;
};

class WindowTextRoundTrip : public WindowText, public testing::WithParamInterface<TextCase> {};

TEST_P(WindowTextRoundTrip, ReachesBothKindsOfWindowAndComesBack) {
    const TextCase& c = GetParam();
    for (HWND window : {topLevel, editor}) {
        setWindowText(window, "something before");
        setWindowText(window, c.text);
        const winsim::SetWindowTextRecord& call = winsim::lastSetWindowTextCall();
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.textWasNull, c.arrivesAsNull);
        EXPECT_EQ(call.text, c.arrives);
        EXPECT_EQ(getWindowText(window), c.readBack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowTextRoundTrip,
    testing::Values(
        // An empty text is a pointer to a lone zero unit, never a null pointer.
        TextCase{"emptyIsNotNull", "", false, u"", ""},
        TextCase{"plain", "Ideas.md \xE2\x80\x94 Vintrel Notes", false,
                 u"Ideas.md \u2014 Vintrel Notes", "Ideas.md \xE2\x80\x94 Vintrel Notes"},
        TextCase{"emoji", "tea \xF0\x9F\x8D\xB5 time", false, u"tea \U0001F375 time",
                 "tea \xF0\x9F\x8D\xB5 time"},
        TextCase{"loneSurrogates", "\xED\xB0\x80 and \xED\xA0\x80", false,
                 std::u16string(1, char16_t(0xDC00)) + u" and " +
                     std::u16string(1, char16_t(0xD800)),
                 "\xED\xB0\x80 and \xED\xA0\x80"},
        TextCase{"lineBreaks", "a\r\nb", false, u"a\r\nb", "a\r\nb"},
        // A text holding a zero byte has no UTF-16 form: the window gets a null
        // text, which empties it.
        TextCase{"zeroByteArrivesAsNull", std::string("cut\0here", 8), true, u"", ""}),
    [](const testing::TestParamInfo<TextCase>& testCase) { return testCase.param.name; });

TEST_F(WindowText, EmptyWindowIsReadWithoutCallingGetWindowText) {
    for (HWND window : {topLevel, editor}) {
        setWindowText(window, "");
        const int lengthCalls = winsim::callCount("GetWindowTextLengthW");
        const int textCalls = winsim::callCount("GetWindowTextW");
        EXPECT_EQ(getWindowText(window), "");
        EXPECT_EQ(winsim::callCount("GetWindowTextLengthW"), lengthCalls + 1);
        EXPECT_EQ(winsim::callCount("GetWindowTextW"), textCalls);
    }
}

TEST_F(WindowText, NonEmptyWindowIsReadWithOneGetWindowTextCall) {
    setWindowText(editor, "x");
    const int textCalls = winsim::callCount("GetWindowTextW");
    EXPECT_EQ(getWindowText(editor), "x");
    EXPECT_EQ(winsim::callCount("GetWindowTextW"), textCalls + 1);
}

TEST_F(WindowText, LongTextComesBackWhole) {
    const std::string longText(100000, 'n');
    setWindowText(editor, longText);
    EXPECT_EQ(getWindowText(editor), longText);
}

} // namespace
