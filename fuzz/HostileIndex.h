#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text indexes made to take a reader's memory or time: each of its structures laid out by hand,
// so that ranges may share bytes, streams inflate past what they say and counts run large. The
// tests keep each as a regression case; the index fuzzer starts from smaller ones.
namespace hostile {

// An index's parts as the file holds them, every end and count as given (nothing derived).
struct Layout {
    struct Paper {
        std::int32_t id = 0;
        std::uint32_t textSize = 0;
        std::uint64_t keyEnd = 0;
        std::uint64_t textEnd = 0;
        std::uint32_t foldedLength = 0;
    };
    struct Gram {
        std::uint64_t gram = 0;
        std::uint64_t end = 0;
        std::uint32_t directorySize = 0;
        std::uint32_t papers = 0;
    };
    std::vector<Paper> papers;
    std::string keys;
    std::string texts;
    std::vector<Gram> grams;
    std::string postings;
    std::string sources; // the files it was made from, as the file holds them
};

// The file of a layout, its sections in the writer's order.
std::string serialize(const Layout& layout);

struct Case {
    const char* name;
    std::string bytes;
};

// The hostile files, each about `bytes` long (a few MiB as they were found; the fuzzer's seeds
// smaller).
std::vector<Case> cases(std::size_t bytes);

} // namespace hostile
