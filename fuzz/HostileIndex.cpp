#include "HostileIndex.h"

#include "textindex/IndexFormat.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace hostile {

namespace format = textindex::format;

namespace {

template <typename T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A directory of papers 0 .. count-1, each with `placesSize` bytes of places.
std::string directory(std::uint32_t count, std::uint32_t placesSize) {
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        format::appendVarint(out, 0);
        format::appendVarint(out, placesSize);
    }
    return out;
}

// The grams a search for "ab", "a", "b" and "abc" reads, each in every paper, the trigram's
// places one a paper; their postings share nothing.
void addGrams(Layout& layout, std::uint32_t papers) {
    const auto add = [&](std::uint64_t gram, std::uint32_t placesSize) {
        std::string places(static_cast<std::size_t>(papers) * placesSize, '\0');
        const std::string dir = directory(papers, placesSize);
        layout.postings += places + dir;
        layout.grams.push_back(
            {gram, layout.postings.size(), static_cast<std::uint32_t>(dir.size()), papers});
    };
    add(format::trigram(U'a', U'b', U'c'), 1);
    add(format::pair(U'a', U'b'), 0);
    add(format::single(U'a'), 0);
    add(format::single(U'b'), 0);
}

// `size` bytes of 'a' compressed as tightly as zlib can, as a hostile writer would.
std::string deflated(std::size_t size) {
    const std::string text(size, 'a');
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(size), 9);
    packed.resize(packedSize);
    return packed;
}

} // namespace

std::string serialize(const Layout& layout) {
    std::string out(format::kHeaderSize, '\0');
    namespace h = format::header;
    const auto at = [&](std::size_t field, std::uint64_t value) {
        std::memcpy(out.data() + field, &value, sizeof value);
    };
    std::memcpy(out.data(), format::kMagic, sizeof format::kMagic);
    const std::uint32_t version = format::kVersion;
    std::memcpy(out.data() + h::kVersionAt, &version, sizeof version);
    const auto count = static_cast<std::uint32_t>(layout.papers.size());
    std::memcpy(out.data() + h::kPaperCountAt, &count, sizeof count);
    at(h::kTextsAt, out.size());
    at(h::kTextsAt + 8, layout.texts.size());
    out += layout.texts;
    at(h::kPostingsAt, out.size());
    at(h::kPostingsAt + 8, layout.postings.size());
    out += layout.postings;
    at(h::kGramsAt, out.size());
    at(h::kGramsAt + 8, layout.grams.size());
    for (const Layout::Gram& g : layout.grams) {
        put(out, g.gram);
        put(out, g.end);
        put(out, g.directorySize);
        put(out, g.papers);
    }
    at(h::kPapersAt, out.size());
    for (const Layout::Paper& p : layout.papers) {
        put(out, p.id);
        put(out, p.textSize);
        put(out, p.keyEnd);
        put(out, p.textEnd);
        put(out, p.foldedLength);
    }
    at(h::kKeysAt, out.size());
    at(h::kKeysAt + 8, layout.keys.size());
    out += layout.keys;
    at(h::kSourcesAt, out.size());
    at(h::kSourcesAt + 8, layout.sources.size());
    out += layout.sources;
    return out;
}

std::vector<Case> cases(std::size_t bytes) {
    std::vector<Case> out;
    // Many papers naming one long key: as many entries as the file holds.
    {
        Layout l;
        l.keys = std::string(format::kMaxKeyBytes, 'k');
        const std::size_t count = bytes / format::kPaperEntrySize;
        for (std::size_t i = 0; i < count; ++i) {
            l.papers.push_back({static_cast<std::int32_t>(i), 0, l.keys.size(), 0});
        }
        out.push_back({"many papers after one long key", serialize(l)});
        // Each key's end before the one before it: every key overlaps the first.
        for (std::size_t i = 1; i < count; i += 2) {
            l.papers[i].keyEnd = 0;
        }
        out.push_back({"keys that go back", serialize(l)});
    }
    // Many papers whose compressed texts all take the whole texts section, or go back into it: a
    // small valid stream at its start and noise after it.
    {
        Layout l;
        const std::string text = "ab ab ab";
        l.texts = format::compress(text);
        l.texts.resize(bytes / 2, 'x');
        const std::size_t count = bytes / 2 / format::kPaperEntrySize;
        for (std::size_t i = 0; i < count; ++i) {
            l.papers.push_back({static_cast<std::int32_t>(i),
                                static_cast<std::uint32_t>(text.size()), 0, l.texts.size()});
        }
        addGrams(l, static_cast<std::uint32_t>(count));
        out.push_back({"texts that share one range", serialize(l)});
        for (std::size_t i = 1; i < count; i += 2) {
            l.papers[i].textEnd = 0;
        }
        out.push_back({"texts that go back", serialize(l)});
    }
    // One stream of 64 MiB of text (64 KiB compressed) that every paper names: whole, or each
    // paper with a copy of a smaller such stream and a size within the bound that the stream
    // would inflate past.
    {
        Layout l;
        l.texts = deflated(std::size_t{64} << 20);
        const std::size_t count = std::max<std::size_t>(bytes / format::kPaperEntrySize, 1);
        for (std::size_t i = 0; i < count; ++i) {
            l.papers.push_back({static_cast<std::int32_t>(i), 64u << 20, 0, l.texts.size()});
        }
        addGrams(l, static_cast<std::uint32_t>(count));
        out.push_back({"one stream of 64 MiB for every paper", serialize(l)});

        l.texts.clear();
        const std::string stream = deflated(std::size_t{1} << 20);
        for (std::size_t i = 0; i < count && l.texts.size() + stream.size() <= bytes; ++i) {
            l.texts += stream;
            l.papers[i] = {static_cast<std::int32_t>(i),
                           static_cast<std::uint32_t>(stream.size() * format::kMaxInflation), 0,
                           l.texts.size()};
        }
        l.papers.resize(l.texts.size() / stream.size());
        l.grams.clear();
        l.postings.clear();
        addGrams(l, static_cast<std::uint32_t>(l.papers.size()));
        out.push_back({"streams that inflate past their size", serialize(l)});
    }
    // Grams whose postings all end at the section's end, or go back, or count more papers than
    // their directories hold.
    {
        Layout l;
        l.texts = format::compress("abc");
        l.papers.push_back({1, 3, 0, l.texts.size()});
        addGrams(l, 1);
        // After the trigram "abc", as many of others as the file holds, all ending where it does.
        const Layout::Gram first = l.grams.front();
        const std::size_t count = bytes / format::kGramEntrySize;
        std::vector<Layout::Gram> more;
        for (std::size_t i = 0; i < count; ++i) {
            more.push_back({first.gram + 1 + i, first.end, first.directorySize, 1});
        }
        l.grams.insert(l.grams.begin() + 1, more.begin(), more.end());
        out.push_back({"grams after one range", serialize(l)});
        for (std::size_t i = 0; i + 1 < l.grams.size(); i += 2) {
            l.grams[i].end = 0;
        }
        out.push_back({"grams that go back", serialize(l)});
        for (Layout::Gram& g : l.grams) {
            g.end = first.end;
            g.papers = ~0u;
        }
        out.push_back({"grams of countless papers", serialize(l)});
    }
    return out;
}

} // namespace hostile
