/*
 * Turns a recovery record into bytes and back. The bytes are a magic line and a version line,
 * fields that each state their value's length, the text, and a closing line with a checksum of
 * what stands before it. decodeRecord checks version, then checksum, then fields, while
 * decodeRecordHeader reads just the fields before the text from a file's first bytes, with no
 * checksum to vouch for them. Both go through takeFieldsBeforeText, which expects the fields in
 * the order encodeRecordAround writes them, so the two must change together.
 */
#include "store/recovery/record.h"

#include "text/content_hash.h"

#include <charconv>
#include <optional>

namespace {

constexpr std::string_view magic = "Vintrel Notes recovery record\n";
constexpr std::string_view versionLine = "version 1\n";
constexpr std::string_view versionPrefix = "version ";
constexpr std::string_view endPrefix = "end ";
// Only a record that is not unsaved text names its kind, first: records of
// unsaved text read the same in every program that reads this version.
constexpr std::string_view tornNoteKind = "torn-note";

// Filled from the last digit back, so the width is sixteen whatever the value: 0x1f gives fourteen
// zeros and "1f". decodeRecord counts on that width to find the closing line.
std::string hex(std::uint64_t value) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    }
    return text;
}

// The length counts bytes and goes before the value, so a value may itself hold line ends or
// blanks: "note" with "a b.txt" becomes "note 7", a line end, "a b.txt", a line end.
void appendField(std::string& into, std::string_view name, std::string_view value) {
    into.append(name);
    into.push_back(' ');
    into.append(std::to_string(value.size()));
    into.push_back('\n');
    into.append(value);
    into.push_back('\n');
}

// The whole text must be the number: "12x", " 12", an empty text and a value too large for Number
// all give std::nullopt.
template <class Number> std::optional<Number> numberIn(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Takes the next field, which must be `name`; std::nullopt when it is not
// there whole.
std::optional<std::string_view> takeField(std::string_view& rest, std::string_view name) {
    // The blank is checked too, so that "note" does not match a field called "notes"; the size
    // test keeps the index after it in range.
    if (rest.substr(0, name.size()) != name || rest.size() <= name.size() ||
        rest[name.size()] != ' ') {
        return std::nullopt;
    }
    rest.remove_prefix(name.size() + 1);
    const std::size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::size_t> length = numberIn<std::size_t>(rest.substr(0, lineEnd));
    rest.remove_prefix(lineEnd + 1);
    // Compared so that no length, however large, overflows: a record's first
    // bytes are read before any checksum says they are whole.
    if (!length || *length >= rest.size() || rest[*length] != '\n') {
        return std::nullopt;
    }
    // A view into the caller's bytes, valid only as long as they are.
    const std::string_view value = rest.substr(0, *length);
    rest.remove_prefix(*length + 1);
    return value;
}

std::string signatureText(const NoteSignature& signature) {
    return signature.known ? std::to_string(signature.size) + ' ' + hex(signature.hash) : "none";
}

// "none" is a well-formed answer and gives a default signature; std::nullopt is kept for text that
// is neither that nor a size, a blank and a hash in hex.
std::optional<NoteSignature> signatureIn(std::string_view text) {
    if (text == "none") {
        return NoteSignature{};
    }
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const auto size = numberIn<std::uint64_t>(text.substr(0, blank));
    const auto hash = numberIn<std::uint64_t>(text.substr(blank + 1), 16);
    if (!size || !hash) {
        return std::nullopt;
    }
    return NoteSignature{true, *size, *hash};
}

// The fields before the text, and the text's length from its field's first
// line; `rest` is left at the text's first byte. std::nullopt when any of
// them is not there whole and well formed.
std::optional<std::size_t> takeFieldsBeforeText(std::string_view& rest, RecoveryRecord& record) {
    // The kind line may be missing, and the record then keeps its default kind; a kind other than
    // the known one fails the whole record.
    if (rest.substr(0, 5) == "kind ") {
        const auto kind = takeField(rest, "kind");
        if (!kind || *kind != tornNoteKind) {
            return std::nullopt;
        }
        record.kind = RecordKind::tornNote;
    }
    // Taken in file order and checked together below: a field that fails stays std::nullopt, so
    // whatever later calls make of the rest, the record is refused.
    const auto note = takeField(rest, "note");
    const auto written = takeField(rest, "written");
    const auto loaded = takeField(rest, "loaded");
    const auto invalid = takeField(rest, "invalid-utf8");
    const auto keptCopy = takeField(rest, "kept-copy");
    // Not read with takeField, which wants the value there whole: decodeRecordHeader may have
    // bytes that end inside the text.
    constexpr std::string_view textName = "text ";
    if (!note || !written || !loaded || !invalid || !keptCopy ||
        rest.substr(0, textName.size()) != textName) {
        return std::nullopt;
    }
    const auto writtenAt = numberIn<std::int64_t>(*written);
    const auto signature = signatureIn(*loaded);
    const std::size_t lineEnd = rest.find('\n');
    const auto textLength =
        lineEnd == std::string_view::npos
            ? std::nullopt
            : numberIn<std::size_t>(rest.substr(textName.size(), lineEnd - textName.size()));
    if (!writtenAt || !signature || (*invalid != "yes" && *invalid != "no") || !textLength) {
        return std::nullopt;
    }
    // Set only once all fields are good. The kind was set earlier, which is why callers clear the
    // record on failure.
    record.notePath = *note;
    record.writtenAt = *writtenAt;
    record.loaded = *signature;
    record.heldInvalidUtf8 = *invalid == "yes";
    record.keptCopy = *keptCopy;
    rest.remove_prefix(lineEnd + 1);
    return textLength;
}

DecodedRecord decodeFields(std::string_view rest) {
    DecodedRecord decoded;
    const std::optional<std::size_t> textLength = takeFieldsBeforeText(rest, decoded.record);
    // Exactly one line end must follow the text: for a length of 5, six bytes must be left. The
    // first size test keeps the subtraction from wrapping.
    if (!textLength || *textLength >= rest.size() || rest.size() - *textLength != 1 ||
        rest.back() != '\n') {
        decoded.record = {};
        return decoded;
    }
    decoded.record.text = rest.substr(0, *textLength);
    decoded.reading = RecordReading::whole;
    return decoded;
}

// The version line's verdict: the rest after it, or how the record reads
// when it is not this version's.
std::optional<std::string_view> afterVersion(std::string_view bytes, DecodedRecord& decoded) {
    if (bytes.substr(0, magic.size()) != magic) {
        return std::nullopt;
    }
    const std::string_view rest = bytes.substr(magic.size());
    if (rest.substr(0, versionLine.size()) == versionLine) {
        return rest.substr(versionLine.size());
    }
    // Without a line end, find gives npos and the line is all that is left.
    const std::string_view line = rest.substr(0, rest.find('\n'));
    const auto version = line.substr(0, versionPrefix.size()) == versionPrefix
                             ? numberIn<unsigned>(line.substr(versionPrefix.size()))
                             : std::nullopt;
    // "version 2" reads as an unknown version; "version 0" or a line with no number leaves the
    // reading at its default.
    if (version && *version > 1) {
        decoded.reading = RecordReading::unknownVersion;
    }
    return std::nullopt;
}

} // namespace

// The text to store is the one passed in; record.text is not looked at.
RecordPieces encodeRecordAround(const RecoveryRecord& record, std::string_view text) {
    RecordPieces pieces;
    std::string& head = pieces.head;
    head.reserve(record.notePath.size() + record.keptCopy.size() + 256);
    head.append(magic);
    head.append(versionLine);
    if (record.kind == RecordKind::tornNote) {
        appendField(head, "kind", tornNoteKind);
    }
    appendField(head, "note", record.notePath);
    appendField(head, "written", std::to_string(record.writtenAt));
    appendField(head, "loaded", signatureText(record.loaded));
    appendField(head, "invalid-utf8", record.heldInvalidUtf8 ? "yes" : "no");
    appendField(head, "kept-copy", record.keptCopy);
    head.append("text ");
    head.append(std::to_string(text.size()));
    head.push_back('\n');
    pieces.text = text;
    ContentHashing checksum;
    addToContentHash(checksum, head);
    addToContentHash(checksum, text);
    // The line end after the text is part of the checksum though it is stored in the tail:
    // decodeRecord hashes all but the closing line, and this must cover the same bytes.
    addToContentHash(checksum, "\n");
    pieces.tail = "\n";
    pieces.tail.append(endPrefix);
    pieces.tail.append(hex(contentHashOf(checksum)));
    pieces.tail.push_back('\n');
    return pieces;
}

std::string encodeRecord(const RecoveryRecord& record) {
    const RecordPieces pieces = encodeRecordAround(record, record.text);
    std::string bytes;
    bytes.reserve(pieces.head.size() + pieces.text.size() + pieces.tail.size());
    bytes.append(pieces.head).append(pieces.text).append(pieces.tail);
    return bytes;
}

DecodedRecord decodeRecord(std::string_view bytes) {
    DecodedRecord decoded;
    // Checked before the checksum, so that a record of a later version is reported as such even if
    // it ends differently.
    if (!afterVersion(bytes, decoded)) {
        return decoded;
    }
    // The closing line: "end " and sixteen hex digits of the checksum of all before it.
    constexpr std::size_t endLength = endPrefix.size() + 16 + 1;
    // Keeps the subtractions below from wrapping, and the closing line from overlapping the first
    // two lines. That line is 4 + 16 + 1 = 21 bytes.
    if (bytes.size() < magic.size() + versionLine.size() + endLength) {
        return decoded;
    }
    const std::string_view end = bytes.substr(bytes.size() - endLength);
    const std::string_view body = bytes.substr(0, bytes.size() - endLength);
    // Compared as text: a checksum read back in another spelling (capitals)
    // is a changed record.
    if (end != std::string(endPrefix) + hex(contentHash(body)) + "\n") {
        return decoded;
    }
    return decodeFields(body.substr(magic.size() + versionLine.size()));
}

// A whole reading here speaks for the fields before the text only: the text is left unset and its
// stated length is not compared with anything.
DecodedRecord decodeRecordHeader(std::string_view firstBytes) {
    DecodedRecord decoded;
    std::optional<std::string_view> rest = afterVersion(firstBytes, decoded);
    // Tests whether a length was found, not its value, so a record with an empty text passes.
    if (rest && takeFieldsBeforeText(*rest, decoded.record)) {
        decoded.reading = RecordReading::whole;
    } else {
        decoded.record = {};
    }
    return decoded;
}
