/*
 * Reduces a file's bytes to their length and content hash.
 */
#include "store/note_signature.h"

#include "text/content_hash.h"

NoteSignature signatureOf(std::string_view bytes) {
    return NoteSignature{true, bytes.size(), contentHash(bytes)};
}
