// The archive library, which reads compress (.Z) copies. It is loaded
// only when such a copy is met, so that a run on plain text or on the other
// formats never pays for loading it and the libraries it brings.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace orvdex {

// Each function of the library orvdex calls, stated once: its name there,
// and the member that holds it.
#define ORVDEX_ARCHIVE_FUNCTIONS(X)                                                                \
    X(archive_read_new, read_new)                                                                  \
    X(archive_read_free, read_free)                                                                \
    X(archive_read_support_filter_compress, support_filter_compress)                               \
    X(archive_read_support_format_raw, support_format_raw)                                         \
    X(archive_read_set_callback_data, set_callback_data)                                           \
    X(archive_read_set_read_callback, set_read_callback)                                           \
    X(archive_read_open1, open1)                                                                   \
    X(archive_read_next_header, next_header)                                                       \
    X(archive_read_data, read_data)                                                                \
    X(archive_filter_count, filter_count)                                                          \
    X(archive_filter_code, filter_code)                                                            \
    X(archive_error_string, error_string)                                                          \
    X(archive_errno, error_number)                                                                 \
    X(archive_set_error, set_error)

struct ArchiveLibrary {
// A member's name cannot stand in parentheses.
#define ORVDEX_ARCHIVE_MEMBER(name, member)                                                        \
    decltype(&(name)) member; // NOLINT(bugprone-macro-parentheses)
    ORVDEX_ARCHIVE_FUNCTIONS(ORVDEX_ARCHIVE_MEMBER)
#undef ORVDEX_ARCHIVE_MEMBER
};

// The library, loaded on the first call; null with `why` set when it cannot
// be loaded or lacks a function.
const ArchiveLibrary* archive_library(std::string& why);

} // namespace orvdex
