#include "app/ProgramFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using app::ByteRange;
using app::ProgramSegment;

// A program as lld lays it out: read-only data from the file's start, code after it.
const std::vector<ProgramSegment> kSegments{
    {0x0, 0x0, 0x4000},       // headers, relocations, read-only data
    {0x5000, 0x4000, 0x3000}, // code, one page further on in memory than in the file
    {0x9000, 0x7000, 0x800}}; // writable data
constexpr std::uint64_t kFileSize = 0x7800;

struct Case {
    std::string what;
    std::vector<ProgramSegment> segments;
    std::vector<ByteRange> parts;
    std::uint64_t fileSize;
    std::vector<ByteRange> runs;
};

// The marks come from the running program, the segments and the size from its file: any of them
// may be off (a damaged file, a link not placed as the marks say), and then the runs are none,
// so that the whole file is read, never a range outside it.
TEST(ProgramFile, PlacedRunsLieInTheFileOrAreNone) {
    constexpr std::uint64_t kHuge = ~std::uint64_t{0};
    const std::vector<Case> cases{
        {"code and data, in file order",
         kSegments,
         {{0x5100, 0x6000}, {0x0, 0x2000}},
         kFileSize,
         {{0x0, 0x2000}, {0x4100, 0x5000}}},
        {"a part to its segment's last byte",
         kSegments,
         {{0x5000, 0x8000}},
         kFileSize,
         {{0x4000, 0x7000}}},
        {"parts that touch are one run",
         kSegments,
         {{0x0, 0x4000}, {0x5000, 0x5800}},
         kFileSize,
         {{0x0, 0x4800}}},
        {"marks in reverse", kSegments, {{0x6000, 0x5100}}, kFileSize, {}},
        {"an empty part", kSegments, {{0x5100, 0x5100}}, kFileSize, {}},
        {"a mark outside every segment", kSegments, {{0x4100, 0x4200}}, kFileSize, {}},
        {"marks in two segments", kSegments, {{0x3000, 0x5100}}, kFileSize, {}},
        {"an end in memory only", {{0x9000, 0x7000, 0x800}}, {{0x9000, 0x9900}}, kFileSize, {}},
        {"a segment past the file's end", kSegments, {{0x9000, 0x9100}}, 0x7400, {}},
        {"a segment's offset near the integers' end",
         {{0x0, kHuge - 0x10, 0x1000}},
         {{0x0, 0x100}},
         kFileSize,
         {}},
        {"a segment's size near the integers' end",
         {{0x0, 0x10, kHuge - 0x8}},
         {{0x0, 0x100}},
         kFileSize,
         {}},
        {"marks near the integers' end",
         {{kHuge - 0x2000, 0x0, 0x1000}},
         {{kHuge - 0x1800, kHuge}},
         kFileSize,
         {}},
        {"no segments", {}, {{0x0, 0x100}}, kFileSize, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::placedRuns(c.segments, c.parts, c.fileSize), c.runs) << c.what;
    }
}

} // namespace
