// Keyboard input: which characters TranslateMessage makes, and accelerators
// turning shortcuts into commands wherever the focus is.
#include "test_program.h"
#include "winsim/user.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace testprogram;
using winsim::user;

class Keyboard : public testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { winsim::resetDesktop(); }
};

// run() records a message after TranslateMessage and before dispatching it. A key taken by an
// accelerator is absent, and a character shows up as its own entry, since TranslateMessage posts
// it as a separate message.
std::vector<MSG> dispatchedOf(UINT message) {
    std::vector<MSG> found;
    for (const MSG& msg : program().dispatched) {
        if (msg.message == message) {
            found.push_back(msg);
        }
    }
    return found;
}

struct CharacterCase {
    const char* name;
    winsim::Key key;
    UINT charMessage; // WM_CHAR or WM_SYSCHAR
    // Empty when the key makes no character message at all.
    std::optional<WPARAM> character;
};

class CharacterTranslation : public Keyboard, public testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterTranslation, MakesTheCharacterWindowsMakes) {
    const CharacterCase& c = GetParam();
    user().press(c.key);
    user().close();
    EXPECT_EQ(run(), 0);
    const std::vector<MSG> characters = dispatchedOf(c.charMessage);
    const std::vector<MSG> anyCharacters = dispatchedOf(WM_CHAR);
    if (!c.character) {
        EXPECT_TRUE(characters.empty());
        EXPECT_TRUE(anyCharacters.empty());
        return;
    }
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0].wParam, *c.character);
    EXPECT_EQ(characters[0].hwnd, program().editor); // the focused window
}

// Ctrl with a letter gives the letter's place in the alphabet: B is 2, Z is 26 or 0x1A. Ctrl with
// a digit gives nothing. With Alt held, the letter arrives as WM_SYSCHAR instead of WM_CHAR.
INSTANTIATE_TEST_SUITE_P(
    Table, CharacterTranslation,
    testing::Values(
        CharacterCase{"letter", winsim::key('A'), WM_CHAR, 'a'},
        CharacterCase{"shiftedLetter", winsim::shift('A'), WM_CHAR, 'A'},
        CharacterCase{"digit", winsim::key('7'), WM_CHAR, '7'},
        CharacterCase{"shiftedDigit", winsim::shift('1'), WM_CHAR, '!'},
        CharacterCase{"ctrlLetterIsAControlCharacter", winsim::ctrl('B'), WM_CHAR, 0x02},
        CharacterCase{"ctrlZ", winsim::ctrl('Z'), WM_CHAR, 0x1A},
        CharacterCase{"enter", winsim::key(VK_RETURN), WM_CHAR, '\r'},
        CharacterCase{"ctrlEnterIsALineFeed", winsim::Key{VK_RETURN, true}, WM_CHAR, '\n'},
        CharacterCase{"backspace", winsim::key(VK_BACK), WM_CHAR, 0x08},
        CharacterCase{"tab", winsim::key(VK_TAB), WM_CHAR, '\t'},
        CharacterCase{"altLetterIsASystemCharacter", winsim::alt('F'), WM_SYSCHAR, 'f'},
        CharacterCase{"arrowMakesNone", winsim::key(VK_LEFT), WM_CHAR, std::nullopt},
        CharacterCase{"ctrlDigitMakesNone", winsim::ctrl('5'), WM_CHAR, std::nullopt}),
    [](const testing::TestParamInfo<CharacterCase>& testCase) { return testCase.param.name; });

// A typed \n comes back as \r\n, the line break an edit control keeps. The four-byte character is
// a surrogate pair in UTF-16, and ED A0 80 is the three-byte form of the lone surrogate D800; both
// have to survive the way to UTF-16 and back.
TEST_F(Keyboard, TypedTextArrivesWhole) {
    const std::string text = "Hi \xE2\x80\x94 \xF0\x9F\x98\x80\n\ttabbed \xED\xA0\x80!";
    user().type(text);
    user().step([] {
        EXPECT_EQ(user().editorText(),
                  "Hi \xE2\x80\x94 \xF0\x9F\x98\x80\r\n\ttabbed \xED\xA0\x80!");
    });
    user().close();
    EXPECT_EQ(run(), 0);
}

struct AcceleratorCase {
    const char* name;
    bool focusList;
    winsim::Key key;
    // Whether the key matches the one table entry start() builds, Ctrl+S.
    bool translated;
    const char* typed; // what reached the editor
};

class Accelerators : public Keyboard, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerators, BecomeCommandsToTheMainWindowWhereverTheFocusIs) {
    const AcceleratorCase& c = GetParam();
    std::vector<std::pair<WORD, WORD>> commands;
    program().onCommand = [&](WORD id, WORD code) {
        // The controls' own notifications also arrive as WM_COMMAND and are left out here.
        if (id == IDM_SAVE) {
            commands.emplace_back(id, code);
        }
    };
    if (c.focusList) {
        user().clickList();
    }
    user().press(c.key);
    user().step([&] { EXPECT_EQ(user().editorText(), c.typed); });
    user().close();
    EXPECT_EQ(run(), 0);
    if (c.translated) {
        // The 1 in the high word marks a command from an accelerator; a menu choice carries 0.
        EXPECT_EQ(commands, (std::vector<std::pair<WORD, WORD>>{{IDM_SAVE, 1}}));
        EXPECT_TRUE(dispatchedOf(WM_CHAR).empty()); // the keystroke went no further
    } else {
        EXPECT_TRUE(commands.empty());
    }
}

// The modifiers have to match exactly: the entry has FCONTROL alone, so Ctrl+Shift+S and Alt+S
// make no command, and no text either.
INSTANTIATE_TEST_SUITE_P(
    Table, Accelerators,
    testing::Values(AcceleratorCase{"ctrlSInTheEditor", false, winsim::ctrl('S'), true, ""},
                    AcceleratorCase{"ctrlSInTheList", true, winsim::ctrl('S'), true, ""},
                    AcceleratorCase{"plainS", false, winsim::key('S'), false, "s"},
                    AcceleratorCase{"ctrlShiftSIsAnotherShortcut", false,
                                    winsim::Key{'S', true, true}, false, ""},
                    AcceleratorCase{"altS", false, winsim::alt('S'), false, ""}),
    [](const testing::TestParamInfo<AcceleratorCase>& testCase) { return testCase.param.name; });

// lParam holds the control's handle in a notification and 0 in a command from a shortcut;
// notificationsFrom() tells the two apart by it.
TEST_F(Keyboard, AcceleratorCommandCarriesNoControlHandle) {
    user().press(winsim::ctrl('S'));
    user().close();
    EXPECT_EQ(run(), 0);
    int seen = 0;
    for (const Heard& heard : program().mainHeard) {
        if (heard.message == WM_COMMAND && loWord(heard.wParam) == IDM_SAVE) {
            EXPECT_EQ(hiWord(heard.wParam), 1);
            EXPECT_EQ(heard.lParam, 0);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1);
}

// An ACCEL is a flag byte, a padding byte and two 16-bit words, six bytes in all. A wrong stride
// would still read the first entry correctly, so the test presses the shortcuts of the third and
// the second.
TEST_F(Keyboard, AcceleratorTableIsReadAsSixByteEntries) {
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'N', 101},
                       {FVIRTKEY | FCONTROL, 'O', 102},
                       {FVIRTKEY | FCONTROL, 'A', 205}};
    // Takes the place of the table from start(); run() reads the handle from program() again for
    // each message.
    program().accelerators = win::CreateAcceleratorTableW(entries, 3);
    std::vector<WORD> commands;
    program().onCommand = [&](WORD id, WORD code) {
        if (code == 1) {
            commands.push_back(id);
        }
    };
    user().press(winsim::ctrl('A'));
    user().press(winsim::ctrl('O'));
    user().press(winsim::ctrl('S')); // not in this table: reaches the editor as a character
    user().close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(commands, (std::vector<WORD>{205, 102}));
    ASSERT_EQ(dispatchedOf(WM_CHAR).size(), 1u);
    // S is the 19th letter, and 19 is 0x13.
    EXPECT_EQ(dispatchedOf(WM_CHAR)[0].wParam, 0x13u);
}

} // namespace
