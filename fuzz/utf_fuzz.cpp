// Text conversion: UTF-16 survives the trip through UTF-8 unchanged, and
// UTF-8 converts (but for a zero byte) to a form that converts to itself.
#include "text/utf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkUtf8(std::string_view bytes) {
    const auto units = utf8ToUtf16(bytes);
    require(units.has_value() == (bytes.find('\0') == std::string_view::npos));
    if (!units) {
        return;
    }
    // One pass normalises invalid bytes to U+FFFD; a second pass changes nothing.
    const std::string once = utf16ToUtf8(*units);
    const auto again = utf8ToUtf16(once);
    require(again.has_value() && *again == *units);
    require(utf16ToUtf8(*again) == once);
}

void checkUtf16(const std::uint8_t* data, std::size_t size) {
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos) {
        units.resize(zero); // conversion stops at the first zero unit
    }
    const std::string utf8 = utf16ToUtf8(units);
    const auto back = utf8ToUtf16(utf8);
    require(back.has_value() && *back == units);
    // Converting where the units stand, as a window's text is, gives the same bytes.
    std::string buffer(reinterpret_cast<const char*>(data), size);
    utf16ToUtf8InPlace(buffer);
    require(buffer == utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    checkUtf16(data, size);
    return 0;
}
