#include "lookup/directory_completion.h"

#include "lookup/directory_section.h"
#include "lookup/listing_format.h"
#include "output/diagnostics.h"
#include "output/stdout_writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/streams.h"
#include "text/line_source.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvdex {

namespace {

enum class Request { none, directory, names, from_names };

Request request_of(const char* value) {
    if (value == nullptr) return Request::none;
    if (std::strcmp(value, "directory") == 0) return Request::directory;
    if (std::strcmp(value, "directory-names") == 0) return Request::names;
    if (std::strcmp(value, "directory-from-names") == 0) return Request::from_names;
    return Request::none;
}

// The directories a word completes to, gathered as the names come: one level
// under the word's last "/", each once, in the order first met.
class Candidates {
  public:
    // The word's form is kept in the answers.
    explicit Candidates(std::string_view word) : word_(word), prefix_(directory_word_form(word)) {
        typed_ = word.substr(prefix_.size());
        const std::size_t slash = typed_.rfind('/');
        level_ = slash == std::string_view::npos ? 0 : slash + 1;
    }

    // What a -d word must start with for any of its directories to be
    // offered: the bare part of the word, as a header begins.
    std::string_view typed() const { return typed_; }

    // One directory of the listing (or ".", the top).
    void offer(std::string_view dir) {
        if (dir.empty() || !dir.starts_with(typed_)) return;
        if (dir == "." && !prefix_.empty()) return; // "./." and "/pc/." name nothing
        const std::size_t slash = dir.find('/', level_);
        const std::string_view name = dir.substr(0, slash);
        auto [at, added] = index_.try_emplace(std::string(name), names_.size());
        if (added) {
            names_.push_back(&at->first);
            nested_.push_back(false);
        }
        if (slash != std::string_view::npos) nested_[at->second] = true;
    }

    void write(StdoutWriter& out) const {
        // The top as results write it, alone and before a name.
        if (kArchiveRoot.starts_with(word_) && kArchiveRoot != word_)
            put(out, "", kArchiveRoot, "");
        if (kArchiveRoot.starts_with(word_)) put(out, "", kArchiveRoot, "/");
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::string& name = *names_[i];
            // A bare name that starts with "-" would be read as options.
            const std::string_view prefix =
                prefix_.empty() && name.starts_with('-') ? kHeaderPrefix : prefix_;
            put(out, prefix, name, nested_[i] ? "/" : "");
        }
    }

  private:
    static void put(StdoutWriter& out, std::string_view prefix, std::string_view name,
                    std::string_view slash) {
        // No word of a command line holds a NUL byte.
        if (name.find('\0') != std::string_view::npos) return;
        out_bytes(out, prefix);
        out_bytes(out, name);
        out_bytes(out, slash);
        out_char(out, '\n');
    }

    std::string_view word_, prefix_, typed_;
    std::size_t level_ = 0; // where the names' last level starts
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<const std::string*> names_; // in the order first met
    std::vector<bool> nested_;
};

// The directories of the listing opened in `listing`, "." first, each to
// `take`; false, with its message, when it could not be read.
template <typename Take> bool each_directory(LineSource& listing, Take take) {
    take(std::string_view("."));
    TextItem item;
    ReadStatus got;
    while ((got = listing.next(item)) == ReadStatus::item) {
        if (item.kind != ItemKind::line) continue;
        const TextLine& line = item.line;
        if (classify_line(line.text, line.has_newline) == LineClass::header)
            take(header_of(line.text).path);
    }
    if (got != ReadStatus::failed && listing.check_rest()) return true;
    report_read_failure(listing.path(), listing.failure());
    return false;
}

std::int64_t answer(Request request, const ReaderTuning& tuning, int argc, char* argv[],
                    StdoutWriter& out) {
    const std::string_view word = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    Candidates candidates(word);
    // Only the headers that can start the word's bare part are looked at.
    const std::string needle = std::string(kHeaderPrefix) + std::string(candidates.typed());
    LineSourceSetup setup;
    setup.tuning = tuning;
    if (request == Request::directory) setup.filter = make_line_filter(needle);
    LineSource source;
    if (request == Request::from_names) {
        source.attach(kStdinFd, "standard input", setup);
        TextItem item;
        ReadStatus got;
        while ((got = source.next(item)) == ReadStatus::item)
            if (item.kind == ItemKind::line) candidates.offer(item.line.text);
        if (got == ReadStatus::failed) {
            report_read_failure(source.path(), source.failure());
            return -1;
        }
    } else {
        // A shell asking wants answers, not messages: a listing that cannot
        // be read gives none.
        const char* path = environment_value("ORVEL_LST");
        if (path == nullptr || !source.open(path, setup)) return -1;
        if (request == Request::names) {
            // Kept by a shell only where asking again would be slow.
            if (source.format() == nullptr || !source.format()->slow) return 1;
            return each_directory(source,
                                  [&](std::string_view dir) {
                                      out_bytes(out, dir);
                                      out_char(out, '\n');
                                  })
                       ? 0
                       : -1;
        }
        if (!each_directory(source, [&](std::string_view dir) { candidates.offer(dir); }))
            return -1;
    }
    candidates.write(out);
    return 0;
}

} // namespace

std::int64_t answer_completion(const ReaderTuning& tuning, int argc, char* argv[],
                               StdoutWriter& out, bool& answered) {
    const Request request = request_of(environment_value("ORVDEX_COMPLETE"));
    answered = request != Request::none;
    if (!answered) return 0;
    const std::int64_t status = answer(request, tuning, argc, argv, out);
    out_flush(out);
    return out.failed ? -1 : status;
}

} // namespace orvdex
