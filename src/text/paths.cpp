/*
 * Builds and takes apart path text by characters alone, without asking the file system. Joining
 * first strings the elements together and then cleans the whole, so doubled separators inside an
 * element go the same way as those at a seam.
 */
#include "text/paths.h"

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

std::string joinPath(std::initializer_list<std::string_view> elements) {
    std::string joined;
    for (std::string_view element : elements) {
        if (element.empty()) {
            continue;
        }
        // Testing the text so far rather than the element's position keeps a leading empty element
        // from leaving a separator: "", "a" gives "a".
        if (!joined.empty()) {
            joined.push_back('\\');
        }
        joined.append(element);
    }
    // Clean: one separator between elements, none at the end (but a root
    // like "C:\" or "/" keeps its own, and a network path its leading pair).
    std::string cleaned;
    cleaned.reserve(joined.size());
    std::size_t keep = 0;
    if (joined.size() > 2 && isSeparator(joined[0]) && isSeparator(joined[1])) {
        cleaned.append(joined, 0, 2);
        keep = 2;
    }
    // The first separator of a run stays as written, slash or backslash: "C:\" and "notes" join as
    // "C:\\notes" and come out as "C:\notes".
    for (char c : std::string_view(joined).substr(keep)) {
        if (isSeparator(c) && cleaned.size() > keep && isSeparator(cleaned.back())) {
            continue;
        }
        cleaned.push_back(c);
    }
    while (cleaned.size() > 1 && isSeparator(cleaned.back()) &&
           !(cleaned.size() == 3 && cleaned[1] == ':')) {
        cleaned.pop_back();
    }
    return cleaned;
}

// A path ending in a separator gives an empty name. The result views the caller's characters, so
// it must not outlive them.
std::string_view baseName(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string readablePath(std::string_view path) {
    constexpr std::string_view extended = "\\\\?\\";
    constexpr std::string_view network = "UNC\\";
    if (path.substr(0, extended.size()) != extended) {
        return std::string(path);
    }
    const std::string_view rest = path.substr(extended.size());
    if (rest.substr(0, network.size()) == network) {
        return "\\\\" + std::string(rest.substr(network.size()));
    }
    return std::string(rest);
}
