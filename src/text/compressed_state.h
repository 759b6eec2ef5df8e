// The state of a compressed copy being read, shared by the gzip decoder in
// compressed_source.cpp and the other formats' decoders, which each build
// takes from one file: compressed_formats_all.cpp (bzip2, xz, zstd, zip and
// .Z) or compressed_formats_gzip_only.cpp (none of them, each refused by name).
#pragma once

#include "text/compressed_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <zlib.h>

namespace orvdex {

struct OtherFormatState; // defined by the file of the other formats' decoders

struct CompressedSource {
    // The packed bytes: `head` (already read from an unseekable file) first,
    // then the file, through `block`. in[0, in_len) is what a decoder has not
    // taken yet.
    std::uint64_t offset = 0; // of the next pread
    std::uint64_t size = 0;
    std::size_t head_pos = 0;
    std::unique_ptr<char[]> block;
    const char* in = nullptr;
    std::size_t in_len = 0;
    std::uint64_t fetched = 0; // packed bytes handed to a decoder so far

    std::unique_ptr<z_stream> gz;
    OtherFormatState* other = nullptr; // owned; freed by close_other_format

    std::string head;
    std::string error;
    Packing packing = Packing::none;
    int fd = -1;        // not owned
    int read_errno = 0; // of a failed read: the reason given, whatever the decoder says
    bool positioned = false;
    bool fetched_all = false; // a read met the end of the file: nothing more to take
    bool finished = false;
    bool failed = false;    // reported once the bytes unpacked before it are handed out
    bool in_member = false; // gzip: a member has begun and its end must still come
    bool padding = false;   // gzip: zero bytes after the last member
};

inline constexpr std::size_t kPackedBlock = std::size_t{64} << 10;

// The first reason wins: a read error's, whatever the decoder says after it.
void fail_with(CompressedSource& s, std::string why);
void fail_damaged(CompressedSource& s, const std::string& why);

// The next packed bytes: the head first, then the file. 0 at its end, -1 on
// a read error (recorded).
long fetch(CompressedSource& s, const void** out);
// For the stream decoders: more input once the last is taken. False on a
// read error, which fails the source.
bool fill(CompressedSource& s);
// Leaves `left` bytes of the input untaken.
void take(CompressedSource& s, std::size_t left);
bool at_end_of_input(const CompressedSource& s);

// The formats other than gzip. Opening fails the source (with its reason)
// when the format cannot be read; reading fills to[0, n) with what it can,
// and tells its end or its fault through `finished` and `failed`.
bool open_other_format(CompressedSource& s);
std::size_t read_other_format(CompressedSource& s, char* to, std::size_t n);
void close_other_format(CompressedSource& s);

} // namespace orvdex
