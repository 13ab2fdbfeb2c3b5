// A recovery record comes from a file anything may have written or cut
// short: reading any bytes never faults, and bytes that read as a whole
// record are exactly the bytes that record is written as, so no other bytes
// pass for one.
#include "store/recovery/record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedRecord decoded = decodeRecord(bytes);
    if (decoded.reading == RecordReading::whole && encodeRecord(decoded.record) != bytes) {
        std::abort();
    }
    return 0;
}
