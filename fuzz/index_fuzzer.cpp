// Does with any bytes what the browser and the tool's check do with a text index: opens them as
// data-text.idx, lists its papers and the files it was made from, searches it (a phrase, wildcard
// patterns, one, two and three characters, among them those the hostile seeds hold) and reads the
// text of a few papers. textindex::IndexError is the expected outcome of damage; anything else (a
// crash, another exception, a hang, a leak) is a finding.

#include "textindex/TextIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// The reader takes a file: each input is written to one of this process's own.
const std::filesystem::path& inputFile() {
    static const std::filesystem::path path = [] {
        const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        return std::filesystem::path(base) /
               ("paperdesk-index-fuzz-" + std::to_string(::getpid()) + ".idx");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = inputFile();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        if (!written) {
            return 0;
        }
    } else {
        return 0;
    }
    try {
        const textindex::IndexReader reader(path);
        (void)reader.builtAt();
        (void)reader.sources();
        const auto papers = reader.papers();
        for (const char16_t* text :
             {u"ندگی", u"learning", u"a%b_c", u"ی", u"in", u"ab", u"abc", u"_", u"%a_"}) {
            (void)reader.search(text);
        }
        std::size_t read = 0;
        for (const auto& paper : papers) {
            if (read++ == 4) {
                break;
            }
            (void)reader.paperText(paper.paper.id);
        }
    } catch (const textindex::IndexError&) {
    }
    return 0;
}
