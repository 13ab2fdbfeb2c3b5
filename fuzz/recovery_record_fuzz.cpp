// A recovery record comes from a file anything may have written or cut
// short: reading any bytes never faults, and bytes that read as a whole
// record are exactly the bytes that record is written as, so no other bytes
// pass for one; the fields before its text read alike from its first bytes.
#include "store/recovery/record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedRecord decoded = decodeRecord(bytes);
    const DecodedRecord header = decodeRecordHeader(bytes);
    if (decoded.reading == RecordReading::whole) {
        const RecoveryRecord& fields = header.record;
        if (encodeRecord(decoded.record) != bytes || header.reading != RecordReading::whole ||
            fields.notePath != decoded.record.notePath ||
            fields.writtenAt != decoded.record.writtenAt ||
            fields.keptCopy != decoded.record.keptCopy || fields.kind != decoded.record.kind) {
            std::abort();
        }
    }
    return 0;
}
