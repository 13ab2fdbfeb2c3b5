// gdi32: fonts are kept as the LOGFONTW they were made from.
#include "winsim/procedures.h"
#include "winsim/window.h"

namespace winsim {

const Font* findFont(HFONT handle) {
    return findObject(desktop().fonts, handle);
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (logFont == nullptr) {
        return nullptr;
    }
    desktop().fonts.push_back(std::make_unique<Font>(Font{*logFont}));
    return handleOf<HFONT>(desktop().fonts.back().get());
}

} // namespace winsim
