#pragma once

#include <cstdint>
#include <vector>

namespace app {

// Reads the program's own file ahead in file order, unless the system holds most of what it would
// read already. Run from a disc, the pages the start-up touches would otherwise be read each
// with its neighbours as they are met: some hundred and seventy seeks, 19 s on a DVD. The
// portable program is linked with its read-only data and the start-up's code together, after
// what the loader reads, to a mark (cmake/PortableLinux.cmake), and reads that run alone;
// another build reads the whole file. Called first thing, before the libraries' and the program's
// constructors (main.cpp); it writes nothing.
void readProgramAhead();

// The same for a file the start-up reads whole, the catalogue: read in file order first, it is
// one seek, where the listing's threads, reading their blocks side by side, would make it many.
void readFileAhead(const char* path);

// A loaded segment of a program: where it lies in memory as linked, and its bytes in the file.
struct ProgramSegment {
    std::uint64_t address = 0;
    std::uint64_t fileOffset = 0;
    std::uint64_t fileSize = 0;
};

// The bytes [begin, end).
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// The runs of the program's file that hold its placed parts, each part given by the linked
// addresses of its first mark and its last ([begin, end)), in file order, touching ones joined.
// Empty when a part's marks do not lie in order within the file bytes of one segment, or a
// segment reaches past the file's end: the link did not place the parts as the marks say, and
// the caller reads the whole file instead.
std::vector<ByteRange> placedRuns(const std::vector<ProgramSegment>& segments,
                                  const std::vector<ByteRange>& parts, std::uint64_t fileSize);

} // namespace app
