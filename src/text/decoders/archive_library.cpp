#include "text/decoders/archive_library.h"

#include "platform/system.h"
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
    l.ok = find(h, "archive_read_new", a.read_new) && find(h, "archive_read_free", a.read_free) &&
           find(h, "archive_read_support_filter_compress", a.support_filter_compress) &&
           find(h, "archive_read_support_format_raw", a.support_format_raw) &&
           find(h, "archive_read_support_format_zip_seekable", a.support_format_zip_seekable) &&
           find(h, "archive_read_set_callback_data", a.set_callback_data) &&
           find(h, "archive_read_set_read_callback", a.set_read_callback) &&
           find(h, "archive_read_set_seek_callback", a.set_seek_callback) &&
           find(h, "archive_read_open1", a.open1) &&
           find(h, "archive_read_next_header", a.next_header) &&
           find(h, "archive_read_data", a.read_data) &&
           find(h, "archive_filter_count", a.filter_count) &&
           find(h, "archive_filter_code", a.filter_code) &&
           find(h, "archive_error_string", a.error_string) &&
           find(h, "archive_errno", a.error_number) && find(h, "archive_set_error", a.set_error);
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
