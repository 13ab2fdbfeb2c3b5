#include "editing/document.h"

#include "shell/globals.h"
#include "text/paths.h"

std::string currentFile;
bool modified = false;

std::string captionFor(const std::string& file, bool isModified) {
    std::string title;
    if (isModified) {
        title = "\u25CF ";
    }
    if (!file.empty()) {
        title.append(baseName(file));
        title.append(" \u2014 ");
    }
    title.append(appName);
    return title;
}

void updateTitle() {
    setWindowText(hwndMain, captionFor(currentFile, modified));
}
