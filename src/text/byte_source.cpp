/*
 * Gives a reader the bytes of one input, unpacked if its first bytes match a known compressed
 * format. attach reads that head and picks the path; read then takes from the unpacker, which
 * pulls its input through raw_read, or from raw_read directly. The first failure is kept and ends
 * all later reads.
 */
#include "text/byte_source.h"

#include "platform/files.h"
#include "text/whole_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvdex {

ByteSource::~ByteSource() {
    packed_.reset(); // it reads the descriptor
    if (fd_ >= 0) close_file(fd_);
    if (whole_fd_ >= 0) close_file(whole_fd_);
}

// The descriptor belongs to this object from here on, even when attach fails. A size of 0 means
// the file's own is used.
void ByteSource::attach(int fd, const char* path, const ReaderTuning& tuning, std::uint64_t size) {
    fd_ = fd;
    path_ = path;
    const FileFacts facts = file_facts(fd);
    size_ = size != 0 ? size : facts.size;
    // file_positioned_ tells how the descriptor is read, positioned_ how the text given out may
    // be; they part once the input is unpacked.
    file_positioned_ = positioned_ = facts.positioned && !tuning.as_pipe;
    start_ = facts.offset;
    // A compressed copy is known by its first bytes.
    if (!read_full(fd, head_, sizeof head_, positioned_, start_, head_len_)) {
        fail(std::strerror(errno));
        return;
    }
    const FormatRow* format = format_of(head_, head_len_);
    if (format == nullptr) return;
    format_ = format;
    // Such a decoder must jump about in its input, which a pipe cannot do, so the pipe is first
    // copied to a file, beginning with the head already taken from it.
    if (format->offsets && format->decoder != nullptr && !file_positioned_) {
        std::string why;
        if (!copy_whole(fd_, {head_, head_len_}, tuning.most_copied, format->name, whole_fd_, size_,
                        why)) {
            fail(why);
            return;
        }
        file_positioned_ = positioned_ = true;
        start_ = 0;
    }
    packed_ = std::make_unique<PackedText>();
    // The unpacker keeps this address, so the object must not move while packed_ lives.
    const RawInput raw{raw_read, this, positioned_, start_, size_, {head_, head_len_}};
    if (!packed_->open(*format, raw)) fail(packed_->error());
    // The unpacked text has no offsets to read at, nor sections.
    positioned_ = false;
    size_ = start_ = 0;
}

long ByteSource::raw_read(void* self, char* to, std::size_t n, std::uint64_t off) {
    ByteSource& b = *static_cast<ByteSource*>(self);
    // A pipe cannot give its head twice, so it is replayed first: with 6 bytes held and n of 4,
    // calls give 4, then 2, then fresh input.
    if (b.head_pos_ < b.head_len_ && !b.file_positioned_) {
        const std::size_t k = std::min(n, b.head_len_ - b.head_pos_);
        std::memcpy(to, b.head_ + b.head_pos_, k);
        b.head_pos_ += k;
        return static_cast<long>(k);
    }
    return read_once(b.whole_fd_ >= 0 ? b.whole_fd_ : b.fd_, to, n, b.file_positioned_, off);
}

long ByteSource::read(char* to, std::size_t n, std::uint64_t off) {
    if (failed_) return -1;
    const long got = packed_ ? packed_->read(to, n) : raw_read(this, to, n, off);
    if (got < 0) fail(packed_ ? packed_->error() : std::strerror(errno));
    return got;
}

void ByteSource::fail(std::string why) {
    if (failed_) return;
    failed_ = true;
    failure_ = std::move(why);
}

bool ByteSource::check_rest(char* spare, std::size_t n) {
    if (!packed_) return true;
    // Past a Ctrl-Z the reading may have stopped at a fault it no longer needs:
    // the copy's own is asked again.
    long got;
    while ((got = packed_->read(spare, n)) > 0) {
    }
    if (got == 0) return true;
    fail(packed_->error());
    return false;
}

} // namespace orvdex
