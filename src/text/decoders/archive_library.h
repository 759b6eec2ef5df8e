// The archive library, which reads zip and compress (.Z) copies. It is loaded
// only when such a copy is met, so that a run on plain text or on the other
// formats never pays for loading it and the libraries it brings.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace orvdex {

struct ArchiveLibrary {
    decltype(&archive_read_new) read_new;
    decltype(&archive_read_free) read_free;
    decltype(&archive_read_support_filter_compress) support_filter_compress;
    decltype(&archive_read_support_format_raw) support_format_raw;
    decltype(&archive_read_support_format_zip_seekable) support_format_zip_seekable;
    decltype(&archive_read_set_callback_data) set_callback_data;
    decltype(&archive_read_set_read_callback) set_read_callback;
    decltype(&archive_read_set_seek_callback) set_seek_callback;
    decltype(&archive_read_open1) open1;
    decltype(&archive_read_next_header) next_header;
    decltype(&archive_read_data) read_data;
    decltype(&archive_filter_count) filter_count;
    decltype(&archive_filter_code) filter_code;
    decltype(&archive_error_string) error_string;
    decltype(&archive_errno) error_number;
    decltype(&archive_set_error) set_error;
};

// The library, loaded on the first call; null with `why` set when it cannot
// be loaded or lacks a function.
const ArchiveLibrary* archive_library(std::string& why);

} // namespace orvdex
