#include "text/dos_text_reader.h"

#include "output/diagnostics.h"
#include "text/file_read.h"
#include "text/section_reader.h"

#include <cerrno>

namespace orvdex {

namespace {

// A compressed copy is known by its first bytes. On a file that cannot be read
// at an offset they are read here, and go to the text or to the decoder.
void look_for_packing(TextReader& r, std::uint64_t here) {
    TextSource& src = r.source;
    char head[kMagicBytes];
    const std::uint64_t from = src.positioned ? here : 0;
    std::size_t n = 0;
    if (!read_full(src.fd, head, sizeof head, src.positioned, from, n)) {
        r.buffer.fail(errno);
        return;
    }
    const Packing packing = packing_of(head, n);
    if (packing == Packing::none) {
        if (!src.positioned) r.buffer.put_first(head, n); // the start of the text
        return;
    }
    if (!compressed_open(src.packed, src.fd, src.positioned, from, r.size,
                         src.positioned ? std::string() : std::string(head, n), packing))
        src.failure = compressed_error(*src.packed);
    // The unpacked text has no offsets to read at, nor sections.
    src.positioned = false;
    r.size = 0;
    r.buffer.restart(0);
    if (!src.failure.empty()) r.buffer.fail(EIO);
}

} // namespace

TextReader::TextReader() = default;

TextReader::~TextReader() {
    sections.reset(); // its threads read the descriptor
    if (source.fd >= 0) close_file(source.fd);
}

void text_reader_attach(TextReader& r, int fd, const char* path, const ReaderTuning& tuning) {
    r.sections.reset();
    r.sections_decided = false;
    TextSource& src = r.source;
    if (src.fd >= 0) close_file(src.fd);
    src.fd = fd;
    src.path = path;
    src.packed.reset();
    src.failure.clear();
    r.tuning = tuning;
    const FileFacts facts = file_facts(fd);
    r.size = facts.size;
    // Read from where the descriptor stands.
    src.positioned = facts.positioned;
    r.buffer.restart(src, facts.offset);
    r.buffer.forget_carried();
    r.buffer.clear_stop();
    look_for_packing(r, facts.offset);
}

bool text_reader_open(TextReader& reader, const char* path, const ReaderTuning& tuning) {
    const int fd = open_for_reading(path);
    if (fd < 0) return false;
    text_reader_attach(reader, fd, path, tuning);
    return true;
}

int text_reader_fd(const TextReader& r) {
    return r.source.fd;
}

bool text_reader_check_rest(TextReader& r) {
    TextSource& src = r.source;
    if (!src.packed || r.buffer.read_failed()) return true;
    // The run is over: the buffer's lines are no longer needed.
    std::size_t room = 0;
    char* spare = r.buffer.spare_block(room);
    long got;
    while ((got = compressed_read(*src.packed, spare, room)) > 0) {
    }
    if (got == 0) return true;
    err_printf("orvdex: %s: %s\n", src.path, compressed_error(*src.packed).c_str());
    return false;
}

void text_reader_set_batcher(TextReader& r, const LineBatcher* batcher) {
    r.batcher = batcher;
}

ReadStatus read_line(TextReader& r, const LineFilter* f, TextLine& line) {
    line.kept = {};
    line.has_kept = false;
    line.looked = false;
    line.kept_stop_known = false;
    line.batch = false;
    line.has_mark = false;
    SeqStatus got;
    if (r.tuning.plain) {
        got = r.buffer.next_plain(line);
    } else {
        if (f != nullptr && f->needle.empty()) f = nullptr;
        if (f != nullptr && !r.sections_decided) {
            r.sections_decided = true;
            start_sections(r, *f);
        }
        got = r.sections ? next_from_sections(r, f, line) : r.buffer.next(f, line);
    }
    switch (got) {
    case SeqStatus::line: return ReadStatus::line;
    case SeqStatus::failed: return ReadStatus::failed;
    default: return ReadStatus::end;
    }
}

} // namespace orvdex
