// What the simulated user does with the keyboard and the mouse: each step
// posts the input Windows would post, and the program takes it from its queue.
#include "text/utf.h"
#include "winsim/report.h"
#include "winsim/steps.h"
#include "winsim/system_constants.h"
#include "winsim/units.h"
#include "winsim/user_text.h"
#include "winsim/window.h"

namespace winsim {

namespace {

constexpr LPARAM altDownBit = LPARAM(1) << 29;
constexpr LPARAM keyReleasedBits = (LPARAM(1) << 30) | (LPARAM(1) << 31);

enum class Stroke { down, up };

// The modifiers held while a key goes down or up.
struct Held {
    // Shift is left out because neither the message nor the lParam that postKey builds depends on
    // it.
    bool alt = false;
    bool ctrl = false;
};

// With Alt held (and Ctrl not), keys are system keys.
void postKey(WORD vk, Stroke stroke, Held held, WPARAM extra = 0) {
    // Alt+F4 thus arrives as WM_SYSKEYDOWN, while Ctrl+Alt+F4 arrives as WM_KEYDOWN, though its
    // lParam still carries altDownBit.
    const bool system = held.alt && !held.ctrl;
    const bool down = stroke == Stroke::down;
    const UINT message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The lowest bits hold the repeat count, here one press. A key-up also says that the key was
    // down before and is now being released.
    const LPARAM lParam = 1 | (held.alt ? altDownBit : 0) | (down ? 0 : keyReleasedBits);
    postInput(nullptr, message, vk | extra, lParam);
}

// Modifiers go down in the order Ctrl, Shift, Alt and come up in reverse around the key itself.
// Ctrl+Shift+S gives Ctrl down, Shift down, S down, S up, Shift up, Ctrl up, so the program finds
// the modifiers held when S arrives.
void postStroke(const Key& key) {
    if (key.ctrl) {
        postKey(VK_CONTROL, Stroke::down, {});
    }
    if (key.shift) {
        postKey(VK_SHIFT, Stroke::down, {.ctrl = key.ctrl});
    }
    if (key.alt) {
        // Alt counts as held in its own key-down, so pressed without Ctrl it is already a system
        // key.
        postKey(VK_MENU, Stroke::down, {.alt = true, .ctrl = key.ctrl});
    }
    postKey(key.vk, Stroke::down, {.alt = key.alt, .ctrl = key.ctrl});
    postKey(key.vk, Stroke::up, {.alt = key.alt, .ctrl = key.ctrl});
    if (key.alt) {
        // Alt let go after another key: a plain key-up
        postKey(VK_MENU, Stroke::up, {.ctrl = key.ctrl});
    }
    if (key.shift) {
        postKey(VK_SHIFT, Stroke::up, {.ctrl = key.ctrl});
    }
    if (key.ctrl) {
        postKey(VK_CONTROL, Stroke::up, {});
    }
}

// A character without a key of its own on a US keyboard comes as VK_PACKET,
// one stroke per UTF-16 unit, as on-screen keyboards and input methods send it.
void postPacket(char16_t unit) {
    // The character travels in the high word of wParam, above the key code: "é" (U+00E9) with
    // VK_PACKET (0xE7) gives 0x00E900E7.
    const WPARAM carried = static_cast<WPARAM>(unit) << 16;
    postKey(VK_PACKET, Stroke::down, {}, carried);
    postKey(VK_PACKET, Stroke::up, {}, carried);
}

// Types the first character and answers how many units it took.
std::size_t typeFirst(std::u16string_view units) {
    // `units` must not be empty. User::type queues nothing for an empty text, and queueTyping goes
    // on only while units are left.
    const char16_t unit = units[0];
    if (unit == u'\r' || unit == u'\n') {
        postStroke(key(VK_RETURN));
        // A "\r\n" pair is one Enter and uses up both units; counting only the first would type a
        // second Enter for the "\n".
        return unit == u'\r' && units.size() > 1 && units[1] == u'\n' ? 2 : 1;
    }
    // For the space and the digits the virtual key code equals the character code, so the unit
    // serves as the key.
    if (unit == u'\t' || unit == u'\b' || unit == u' ' || (unit >= u'0' && unit <= u'9')) {
        postStroke(key(unit == u'\t' ? VK_TAB : unit == u'\b' ? VK_BACK : WORD(unit)));
        return 1;
    }
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) {
        // The unit is known to be a letter here, and capitals come before small letters, so one
        // comparison tells them apart. Both "a" and "A" become key 0x41, the capital with Shift
        // held.
        const bool upper = unit <= u'Z';
        postStroke(Key{WORD(upper ? unit : unit - u'a' + u'A'), false, upper, false});
        return 1;
    }
    postPacket(unit);
    // Both halves of a surrogate pair go out in the same step, so an emoji such as U+1F600 is
    // posted as 0xD83D and 0xDE00 with no other step between them. A high surrogate without its
    // partner is posted alone.
    if (isHighSurrogate(unit) && units.size() > 1 && isLowSurrogate(units[1])) {
        postPacket(units[1]);
        return 2;
    }
    return 1;
}

// Where typing goes among the queued steps: after them, or, for the rest of
// a text being typed, next.
enum class Turn { afterTheQueued, next };

// One step per character, so the program handles each keystroke before the
// next arrives, as it would with a person typing.
void queueTyping(std::u16string units, Turn turn) {
    // The step types one character and queues the rest as a new step: type("hi") posts "h" and
    // leaves type("i"). The description therefore shows what is still to be typed, which is what
    // pendingSteps reports.
    Step step = userAction("type(" + quoted(toUtf8(units)) + ")", [units] {
        const std::size_t used = typeFirst(units);
        if (used < units.size()) {
            queueTyping(units.substr(used), Turn::next);
        }
    });
    if (turn == Turn::afterTheQueued) {
        queueStep(std::move(step));
    } else {
        // The rest of the text goes to the front, so a press() queued after type() waits until the
        // whole text is typed.
        story().steps.push_front(std::move(step));
    }
}

// Clicking into a window that is not active activates it first; a minimised
// window shows nothing to click.
Window* clickable(Focus control, std::string_view what) {
    // Every value other than Focus::editor means the list. Null is returned only after the story
    // has been abandoned, so callers need only stop.
    const bool editor = control == Focus::editor;
    Window* target = editor ? editorWindow() : listWindow();
    Window* main = mainWindow();
    // The target is tested before `main` is read: both controls are looked for among the main
    // window's children, so a target found implies a main window, while without one `main` may be
    // null.
    if (target == nullptr || main->minimized || main->disabled) {
        abandonStory("The simulated user meant to " + std::string(what) + ", but " +
                     (target == nullptr
                          ? std::string(editor ? "there is no editor" : "there is no list")
                      : main->minimized ? std::string("the main window is minimised")
                                        : std::string("a dialog holds the main window")) +
                     " (" + describeScreen() + ").");
        return nullptr;
    }
    if (desktop().active != main) {
        activate(main, WA_CLICKACTIVE);
    }
    return target;
}

// Where the item is shown; one above the first item shown is scrolled to
// first, as a person would.
LPARAM pointOnItem(ListState& list, int index) {
    // Scrolling changes the list's state directly, and it has to come before the point is worked
    // out, or the row would be negative. With item 3 on top, item 5 is clicked two rows down, in
    // the middle of its height.
    if (index < list.topIndex) {
        list.topIndex = index;
    }
    return makeLParam(10, (index - list.topIndex) * listItemHeight + listItemHeight / 2);
}

// Below the last item, where a click only focuses the list.
constexpr int belowTheItems = 0x7FFF;

enum class Clicks { once, twice };

void clickItem(std::string_view name, Clicks clicks) {
    const bool twice = clicks == Clicks::twice;
    const std::string what =
        std::string(twice ? "double-click" : "click") + " the list item " + quoted(name);
    Window* list = clickable(Focus::list, what);
    if (list == nullptr) {
        return;
    }
    const std::u16string wanted = fromUtf8(name);
    const auto& items = list->list->items;
    std::string shown;
    // The first item with exactly this name is clicked, so a later duplicate cannot be reached by
    // name. Names passed over are collected in `shown`, which holds the full list by the time the
    // failure message needs it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == wanted) {
            const LPARAM point = pointOnItem(*list->list, static_cast<int>(i));
            postInput(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
            postInput(list, WM_LBUTTONUP, 0, point);
            // A double click is down, up, double-click, up: the second press comes as
            // WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so the program sees an ordinary
            // click first.
            if (twice) {
                postInput(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
                postInput(list, WM_LBUTTONUP, 0, point);
            }
            return;
        }
        shown += (shown.empty() ? "" : ", ") + quoted(toUtf8(items[i]));
    }
    abandonStory("The simulated user meant to " + what + ", but the list holds " +
                 (shown.empty() ? "no items" : shown) + ".");
}

// Separators are skipped, so an empty label cannot match one. The result points into `menu` and is
// good only as long as its items stay put.
const MenuItem* findItem(const Menu& menu, std::u16string_view label) {
    for (const MenuItem& item : menu.items) {
        if ((item.flags & MF_SEPARATOR) == 0 && labelOf(item.text) == label) {
            return &item;
        }
    }
    return nullptr;
}

// Labels are given in the form findItem compares, so a name from the failure message can be used
// in chooseMenu as it stands.
std::string labelsOf(const Menu& menu) {
    std::string labels;
    for (const MenuItem& item : menu.items) {
        if ((item.flags & MF_SEPARATOR) == 0) {
            labels += (labels.empty() ? "" : ", ") + quoted(toUtf8(labelOf(item.text)));
        }
    }
    return labels;
}

void choose(const std::string& menuName, const std::string& itemName) {
    const std::string what = "choose " + quoted(menuName) + " > " + quoted(itemName);
    Window* main = mainWindow();
    if (main == nullptr || main->menu == nullptr || main->minimized || main->disabled) {
        abandonStory("The simulated user meant to " + what + ", but there is no menu bar to use (" +
                     describeScreen() + ").");
        return;
    }
    const MenuItem* popup = findItem(*main->menu, fromUtf8(menuName));
    // A top-level entry without a submenu is refused as well, since there is nothing in it to
    // choose from.
    if (popup == nullptr || popup->submenu == nullptr) {
        abandonStory("The simulated user meant to " + what + ", but the menu bar holds " +
                     labelsOf(*main->menu) + ".");
        return;
    }
    const MenuItem* item = findItem(*popup->submenu, fromUtf8(itemName));
    // An item that opens a further submenu is not a command, so only two levels can be chosen.
    if (item == nullptr || item->submenu != nullptr) {
        abandonStory("The simulated user meant to " + what + ", but that menu holds " +
                     labelsOf(*popup->submenu) + ".");
        return;
    }
    if ((item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
        abandonStory("The simulated user meant to " + what + ", but the item is disabled.");
        return;
    }
    if (desktop().active != main) {
        activate(main, WA_CLICKACTIVE);
    }
    // No menu is opened on the way; the program gets just the command. The zero high word and zero
    // lParam mark it as coming from a menu rather than from an accelerator or a control.
    postMessage(main, WM_COMMAND, makeWParam(static_cast<WORD>(item->id), 0), 0);
}

// Returns null once the story is abandoned. Unlike clickable it accepts a minimised window, which
// restore() depends on.
Window* requireMain(const std::string& what) {
    Window* main = mainWindow();
    if (main == nullptr) {
        abandonStory("The simulated user meant to " + what + ", but there is no main window.");
    }
    return main;
}

} // namespace

// Letter keys are named by their capitals, so ctrl('s') and ctrl('S') are the same key. Other
// characters pass unchanged, and the cast through unsigned char keeps a negative char from being
// sign-extended.
Key ctrl(char letter) {
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    return Key{WORD(static_cast<unsigned char>(upper)), true, false, false};
}
Key key(WORD vk) {
    return Key{vk};
}
Key alt(WORD vk) {
    return Key{vk, false, false, true};
}
Key shift(WORD vk) {
    return Key{vk, false, true, false};
}

// The text is converted at the call and not when the step runs, so text that cannot be converted
// is reported at once and queues nothing. An empty text queues nothing either, as typeFirst needs
// at least one unit.
void User::type(std::string_view utf8) {
    const auto units = utf8ToUtf16(utf8);
    if (!units) {
        reportFailure("The simulated user cannot type a zero character: type(" + quoted(utf8) +
                      ").");
        return;
    }
    if (!units->empty()) {
        queueTyping(*units, Turn::afterTheQueued);
    }
}

void User::press(Key k) {
    queueStep(userAction("press(" + keyText(k) + ")", [k] { postStroke(k); }));
}

void User::clickListItem(std::string_view name) {
    queueStep(userAction("clickListItem(" + quoted(name) + ")",
                         [name = std::string(name)] { clickItem(name, Clicks::once); }));
}

void User::doubleClickListItem(std::string_view name) {
    queueStep(userAction("doubleClickListItem(" + quoted(name) + ")",
                         [name = std::string(name)] { clickItem(name, Clicks::twice); }));
}

void User::clickEditor() {
    queueStep(userAction("clickEditor()", [] {
        if (Window* editor = clickable(Focus::editor, "click the editor")) {
            postInput(editor, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(10, 10));
            postInput(editor, WM_LBUTTONUP, 0, makeLParam(10, 10));
        }
    }));
}

void User::scrollEditor(int notchesDown) {
    queueStep(userAction("scrollEditor(" + std::to_string(notchesDown) + ")", [notchesDown] {
        if (Window* editor = clickable(Focus::editor, "turn the wheel over the editor")) {
            // Windows counts wheel turns away from the user as positive, hence the minus sign. Two
            // notches down are -240, which is 0xFF10 as a WORD and 0xFF100000 in wParam. The
            // product must fit in 16 signed bits, so 273 notches is the limit either way.
            const auto delta = static_cast<WORD>(static_cast<short>(-notchesDown * WHEEL_DELTA));
            postInput(editor, WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, 0);
        }
    }));
}

void User::scrollList(int notchesDown) {
    queueStep(userAction("scrollList(" + std::to_string(notchesDown) + ")", [notchesDown] {
        // As with a click, clickable activates the main window first if another one is active.
        if (Window* list = clickable(Focus::list, "turn the wheel over the list")) {
            const auto delta = static_cast<WORD>(static_cast<short>(-notchesDown * WHEEL_DELTA));
            postInput(list, WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, 0);
        }
    }));
}

void User::clickList() {
    queueStep(userAction("clickList()", [] {
        if (Window* list = clickable(Focus::list, "click the list")) {
            // The vertical position is the largest a signed 16-bit coordinate can hold, so the
            // click lands on no item and the selection stays.
            postInput(list, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(10, belowTheItems));
            postInput(list, WM_LBUTTONUP, 0, makeLParam(10, belowTheItems));
        }
    }));
}

void User::chooseMenu(std::string_view menu, std::string_view item) {
    queueStep(
        userAction("chooseMenu(" + quoted(menu) + ", " + quoted(item) + ")",
                   [menu = std::string(menu), item = std::string(item)] { choose(menu, item); }));
}

void User::close() {
    queueStep(userAction("close()", [] {
        if (Window* main = requireMain("close the window")) {
            // Posted, so the program meets the request in its own message loop, like the other
            // window commands below.
            postMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }));
}

void User::minimize() {
    queueStep(userAction("minimize()", [] {
        if (Window* main = requireMain("minimise the window")) {
            postMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
    }));
}

void User::restore() {
    queueStep(userAction("restore()", [] {
        if (Window* main = requireMain("restore the window")) {
            postMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
    }));
}

void User::resize(int width, int height) {
    queueStep(userAction("resize(" + std::to_string(width) + ", " + std::to_string(height) + ")",
                         [width, height] {
                             // Resizing acts on the window at once instead of going through the
                             // queue.
                             if (Window* main = requireMain("resize the window")) {
                                 resizeWindow(main, width, height);
                             }
                         }));
}

void User::switchAwayAndBack() {
    queueStep(userAction("switchAwayAndBack()", [] {
        if (Window* main = requireMain("switch to another program and back")) {
            // Passing no window takes the activation away from the program. Both changes happen
            // within one step, so no other step comes between them, and WA_ACTIVE says that the
            // return was not by mouse click.
            activate(nullptr, WA_INACTIVE);
            activate(main, WA_ACTIVE);
        }
    }));
}

void User::endSession() {
    // The winsim:: is needed: inside a member function the plain name would mean User::endSession.
    // The same goes for endSessionAnyway below.
    queueStep(userAction("endSession()", [] { winsim::endSession(); }));
}

void User::endSessionAnyway() {
    queueStep(userAction("endSessionAnyway()", [] { winsim::endSessionAnyway(); }));
}

void User::endSessionWhileAsked() {
    Step step = userAction("endSessionWhileAsked()", [] {
        // The steps are dropped before WM_ENDSESSION goes out, so nothing queued is left when the
        // program's own code runs in answer to it.
        story().steps.clear(); // the box is never answered
        winsim::endSessionNow();
        throw ProgramKilled{};
    });
    // As a free action the step may run while a box is showing, which is the one moment it is
    // meant for.
    step.kind = StepKind::freeAction;
    queueStep(std::move(step));
}

void User::wait(unsigned milliseconds) {
    queueStep(userAction("wait(" + std::to_string(milliseconds) + ")", [milliseconds] {
        auto& d = desktop();
        // The deadline counts from the simulated clock at the time the step runs, not from when it
        // was queued. The step itself returns at once.
        d.waitUntil = d.clock + milliseconds;
    }));
}

void User::killProgram() {
    queueStep(userAction("killProgram()", [] {
        // What the user meant to do after this, the program never sees.
        story().steps.clear();
        // The exception unwinds through the program to whoever runs it, so the clearing has to be
        // done before the throw.
        throw ProgramKilled{};
    }));
}

} // namespace winsim
