#include "text/byte_source.h"

#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvdex {

ByteSource::~ByteSource() {
    packed_.reset(); // it reads the descriptor
    if (fd_ >= 0) close_file(fd_);
}

void ByteSource::attach(int fd, const char* path, std::uint64_t size, bool as_pipe) {
    fd_ = fd;
    path_ = path;
    const FileFacts facts = file_facts(fd);
    size_ = size != 0 ? size : facts.size;
    positioned_ = facts.positioned && !as_pipe;
    start_ = facts.offset;
    // A compressed copy is known by its first bytes. From a file that cannot
    // be read at an offset they are read here, and go to the text or to the
    // decoder.
    char head[kMagicBytes];
    std::size_t n = 0;
    if (!read_full(fd, head, sizeof head, positioned_, start_, n)) {
        fail(std::strerror(errno));
        return;
    }
    const FormatRow* format = format_of(head, n);
    if (format == nullptr) {
        if (!positioned_) head_.assign(head, n); // the start of the text
        return;
    }
    packed_ = std::make_unique<PackedText>();
    const std::string_view first(head, n);
    if (!packed_->open(*format, fd, positioned_, start_, size_,
                       positioned_ ? std::string() : std::string(first), first))
        fail(packed_->error());
    // The unpacked text has no offsets to read at, nor sections.
    positioned_ = false;
    size_ = start_ = 0;
}

long ByteSource::read(char* to, std::size_t n, std::uint64_t off) {
    if (failed_) return -1;
    if (packed_) {
        const long got = packed_->read(to, n);
        if (got < 0) fail(packed_->error());
        return got;
    }
    if (head_pos_ < head_.size()) {
        const std::size_t k = std::min(n, head_.size() - head_pos_);
        std::memcpy(to, head_.data() + head_pos_, k);
        head_pos_ += k;
        return static_cast<long>(k);
    }
    const long got = read_once(fd_, to, n, positioned_, off);
    if (got < 0) fail(std::strerror(errno));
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
