#include "store/note_identity.h"

#include <new>

NoteIdentity noteIdentityOf(std::string_view path) {
    try {
        return fsIdentityOf(path);
    } catch (const std::bad_alloc&) {
        return std::nullopt; // not known: a rename of it is taken for a removal
    }
}
