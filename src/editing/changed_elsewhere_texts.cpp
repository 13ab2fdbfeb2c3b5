/*
 * Builds the wording shown when another program has changed a file, joining fixed sentences with
 * the names passed in; it only returns strings, so showing them and acting on the answer is left
 * to the caller.
 */
#include "editing/changed_elsewhere_texts.h"

namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

// The Yes, No and Cancel lines promise what the caller does for each answer, so the two must
// change together.
std::string changedElsewhereQuestion(std::string_view name, std::string_view copyName) {
    return quoted(name) + " was changed by another program after you opened it.\n\n" +
           "Yes: replace it with your text. What the other program wrote is kept in " +
           quoted(copyName) + " beside it.\n" + "No: save your text under another name, and " +
           quoted(name) + " stays as it is.\n" + "Cancel: save nothing.";
}

std::string theirTextKeptText(std::string_view name, std::string_view copyPath) {
    return "What the other program wrote in " + quoted(name) + " is kept in:\n" +
           std::string(copyPath);
}

std::string changedWhileEditingText(std::string_view name) {
    return quoted(name) + " was changed by another program.\n\n" +
           "Your text here stays as you typed it, not saved. When you save it, you will be " +
           "asked whether to replace what the other program wrote.";
}
