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
        "reading zip and compress (.Z) copies needs " ORVDEX_ARCHIVE_LIBRARY ", which ";
    std::string reason;
    void* h = load_library(ORVDEX_ARCHIVE_LIBRARY, reason);
    if (h == nullptr) {
        l.why = intro + "cannot be loaded (" + one_line(reason) + ")";
        return l;
    }
    ArchiveLibrary& a = l.api;
#define ORVDEX_ARCHIVE_FIND(name, member) &&find(h, #name, a.member)
    l.ok = true ORVDEX_ARCHIVE_FUNCTIONS(ORVDEX_ARCHIVE_FIND);
#undef ORVDEX_ARCHIVE_FIND
    if (!l.ok) l.why = intro + "lacks a function orvdex uses";
    // Stays loaded for the rest of the run.
    return l;
}

} // namespace

const ArchiveLibrary* archive_library(std::string& why) {
    static const Loaded loaded = load();
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace orvdex
