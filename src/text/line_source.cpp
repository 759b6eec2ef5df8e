#include "text/line_source.h"

#include "platform/files.h"

namespace orvdex {

namespace {

ReadStatus status_of(SeqStatus s) {
    switch (s) {
    case SeqStatus::item: return ReadStatus::item;
    case SeqStatus::failed: return ReadStatus::failed;
    default: return ReadStatus::end;
    }
}

// Sections pay where a regular file of plain text is large enough, and filtered.
bool worth_sections(const ByteSource& b, const LineSourceSetup& s) {
    if (!s.filter || s.filter->needle.empty() || !b.positioned()) return false;
    return worth_sections(s.tuning, b.size() > b.start() ? b.size() - b.start() : 0);
}

} // namespace

bool LineSource::open(const char* path, const LineSourceSetup& setup) {
    const int fd = open_for_reading(path);
    if (fd < 0) return false;
    attach(fd, path, setup);
    return true;
}

void LineSource::attach(int fd, const char* path, const LineSourceSetup& setup,
                        std::uint64_t size) {
    bytes_.attach(fd, path, setup.tuning, size);
    // A verdict known now (a zip that does not hold, a copy this build
    // cannot read) fails the source before anything is read of it.
    failed_ = bytes_.failed();
    if (worth_sections(bytes_, setup)) {
        sectioned_ = std::make_unique<SectionedSource>();
        sectioned_->start(bytes_, *setup.filter, setup.batcher, setup.every_first, setup.tuning);
        return;
    }
    in_order_.start(bytes_, setup.filter ? &*setup.filter : nullptr, setup.every_first,
                    setup.tuning);
}

ReadStatus LineSource::next(TextItem& item) {
    const ReadStatus got = status_of(sectioned_ ? sectioned_->next(item) : in_order_.next(item));
    // Stays set: no later call clears it.
    if (got == ReadStatus::failed) failed_ = true;
    return got;
}

bool LineSource::check_rest() {
    // The run is over: the lines read are no longer needed.
    std::size_t room = 0;
    char* spare = sectioned_ ? sectioned_->spare_block(room) : in_order_.spare_block(room);
    if (bytes_.check_rest(spare, room)) return true;
    failed_ = true;
    return false;
}

} // namespace orvdex
