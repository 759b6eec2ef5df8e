/*
 * Binds the archive library at run time and hands out its functions as a table of pointers. The
 * first request loads the shared object and looks up each listed name; the outcome, good or bad,
 * is kept in one static that later requests read. Callers get the table only when every lookup
 * succeeded, otherwise null and a reason.
 */
#include "text/decoders/archive_library.h"

#include "platform/process.h"
#include "text/decoders/decoding.h"

namespace orvdex {

namespace {

// The shared object's name comes from the build, which knows the one it was
// configured against.
#ifndef ORVDEX_ARCHIVE_LIBRARY
#define ORVDEX_ARCHIVE_LIBRARY "libarchive.so.13"
#endif

struct Loaded {
    ArchiveLibrary api{};
    bool ok = false;
    std::string why;
};

template <typename F> bool find(void* handle, const char* name, F& to) {
    void* sym = library_function(handle, name);
    to = reinterpret_cast<F>(sym);
    return sym != nullptr;
}

Loaded load() {
    Loaded l;
    const std::string intro =
        "reading compress (.Z) copies needs " ORVDEX_ARCHIVE_LIBRARY ", which ";
    std::string reason;
    bool no_memory = false;
    void* h = load_library(ORVDEX_ARCHIVE_LIBRARY, reason, no_memory);
    if (h == nullptr) {
        l.why = no_memory ? "out of memory loading " ORVDEX_ARCHIVE_LIBRARY
                            ", which reads compress (.Z) copies ("
                          : intro + "cannot be loaded (";
        l.why += one_line(reason) + ")";
        return l;
    }
    ArchiveLibrary& a = l.api;
#define ORVDEX_ARCHIVE_FIND(name, member) &&find(h, #name, a.member)
    // Expands to true && find(...) && find(...), so the first missing symbol stops the lookups and
    // leaves the later members null.
    l.ok = true ORVDEX_ARCHIVE_FUNCTIONS(ORVDEX_ARCHIVE_FIND);
#undef ORVDEX_ARCHIVE_FIND
    if (!l.ok) l.why = intro + "lacks a function orvdex uses";
    // Stays loaded for the rest of the run.
    return l;
}

} // namespace

const ArchiveLibrary* archive_library(std::string& why) {
    // Initialised once, even with concurrent first callers; a failed load is remembered too, not
    // retried.
    static const Loaded loaded = load();
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace orvdex
