// A zip read through a pipe is copied whole before it is judged, up to the
// bound the reader's tuning sets, and past it refused in one line.
#include "support/in_process_run.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(WholeCopy, AZipThroughAPipeIsCopiedUpToItsBound) {
    const std::string zip = FIXTURE_DIR "/packed/basic.lst.zip";
    in_process::set_variable("ORVEL_LST", zip.c_str());
    orvdex::ReaderTuning tuning;
    tuning.as_pipe = true;
    tuning.most_copied = std::filesystem::file_size(zip);
    const in_process::Outcome whole = in_process::run({"-s", "edit"}, tuning);
    EXPECT_EQ(whole.result, 4) << whole.err;
    const std::uint64_t size = tuning.most_copied;
    for (const auto& [most, bound] :
         {std::pair{size - 1, std::to_string(size - 1) + " bytes"}, {256, "256 bytes"}}) {
        tuning.most_copied = most;
        EXPECT_EQ(
            in_process::run({"-s", "edit"}, tuning),
            (in_process::Outcome{-1, "",
                                 "orvdex: " + zip +
                                     ": a zip read through a pipe is copied whole first, up "
                                     "to " +
                                     bound + ", and this one is larger: name its file instead\n"}));
    }
    in_process::clear_variable("ORVEL_LST");
}

} // namespace
