#include "textindex/IndexFile.h"
#include "textindex/IndexFormat.h"
#include "textindex/TextIndex.h"

#include "text/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace textindex {

namespace {

namespace fs = std::filesystem;

// A name beside the target that no file has yet.
fs::path temporaryBeside(const fs::path& target) {
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kHex[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix = ".partial-";
        std::uint64_t bits = random();
        for (int i = 0; i < 12; ++i, bits >>= 4) {
            suffix.push_back(kHex[bits & 0xF]);
        }
        fs::path candidate = target;
        candidate += suffix;
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) {
            return candidate;
        }
    }
    throw IndexError("cannot find a free temporary name beside " + utf8Path(target));
}

std::FILE* openForWriting(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.wstring().c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

// One trigram's postings as they grow, paper by paper.
struct Postings {
    std::string directory;
    std::string places;
    std::uint32_t papers = 0;
    std::int64_t lastPaper = -1;
};

struct PaperEntry {
    std::int32_t id = 0;
    std::uint64_t keyOffset = 0;
    std::uint32_t keySize = 0;
    std::uint64_t textOffset = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t textSize = 0;
};

} // namespace

struct IndexWriter::State {
    fs::path target;
    // The index as it is built, which becomes the target.
    fs::path temporary;
    std::FILE* file = nullptr;
    std::uint64_t written = 0;
    std::vector<PaperEntry> papers;
    std::string keys;
    std::unordered_set<std::int32_t> ids;
    std::unordered_map<std::uint64_t, Postings> postings;
    bool failed = false;
    bool committed = false;

    ~State() {
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!committed) {
            std::error_code ec;
            fs::remove(temporary, ec);
        }
    }

    // A paper the index cannot take: the index stays as it was.
    [[noreturn]] void refuse(const std::string& what) const {
        throw IndexError("cannot write the text index " + utf8Path(target) + ": " + what);
    }
    // The file may now hold part of something: nothing more can be added.
    [[noreturn]] void fail(const std::string& what) {
        failed = true;
        refuse(what);
    }

    void write(const void* bytes, std::size_t size) {
        if (size != 0 && std::fwrite(bytes, 1, size, file) != size) {
            fail("the disk refused the data");
        }
        written += size;
    }
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    void writeTail();
};

IndexWriter::IndexWriter(std::filesystem::path path) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    std::error_code ec;
    s.target = fs::absolute(path, ec);
    if (ec) {
        s.target = std::move(path);
    }
    s.temporary = temporaryBeside(s.target);
    s.file = openForWriting(s.temporary);
    if (s.file == nullptr) {
        throw IndexError("cannot write the text index " + utf8Path(s.target) + ": " +
                         std::generic_category().message(errno));
    }
    // The header is written last, when the sections' places are known.
    const std::uint8_t header[format::kHeaderSize] = {};
    s.write(header, sizeof header);
}

IndexWriter::~IndexWriter() = default;

PreparedText IndexWriter::prepare(std::u16string_view text) {
    const std::u16string stored = format::storedForm(text);
    std::string utf8;
    text::appendUtf8(utf8, stored);
    if (utf8.size() > format::kMaxTextBytes) {
        throw IndexError("a paper's text is too long for the text index (" +
                         std::to_string(utf8.size()) + " bytes)");
    }
    PreparedText prepared;
    prepared.m_length = utf8.size();
    prepared.m_packed = format::compress(utf8);
    if (prepared.m_packed.empty() && !utf8.empty()) {
        throw IndexError("cannot compress a paper's text for the text index");
    }
    const std::u32string folded = format::foldedForm(stored);
    if (folded.size() < 3) {
        return prepared;
    }
    // Every trigram with its place, sorted: each trigram's places are then one run, ascending.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> places(folded.size() - 2);
    for (std::size_t i = 0; i + 2 < folded.size(); ++i) {
        places[i] = {format::trigram(folded[i], folded[i + 1], folded[i + 2]),
                     static_cast<std::uint32_t>(i)};
    }
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size();) {
        PreparedText::Trigram t;
        t.trigram = places[i].first;
        t.begin = prepared.m_places.size();
        std::uint32_t previous = 0;
        for (; i < places.size() && places[i].first == t.trigram; ++i) {
            format::appendVarint(prepared.m_places, places[i].second - previous);
            previous = places[i].second;
        }
        t.size = prepared.m_places.size() - t.begin;
        prepared.m_trigrams.push_back(t);
    }
    return prepared;
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, std::u16string_view text) {
    add(id, paperKey, prepare(text));
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, const PreparedText& text) {
    State& s = *m_state;
    if (s.file == nullptr || s.failed) {
        throw IndexError("the text index " + utf8Path(s.target) + " is already complete");
    }
    const std::string key = text::toUtf8(paperKey);
    const std::string idText = std::to_string(id);
    if (key.size() > format::kMaxKeyBytes) {
        s.refuse("the key of paper " + idText + " is too long");
    }
    if (s.papers.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
        s.refuse("too many papers");
    }
    if (!s.ids.insert(id).second) {
        s.refuse("paper " + idText + " is added twice");
    }
    const auto paper = static_cast<std::uint32_t>(s.papers.size());
    PaperEntry entry;
    entry.id = id;
    entry.keyOffset = s.keys.size();
    entry.keySize = static_cast<std::uint32_t>(key.size());
    entry.textOffset = s.written - format::kHeaderSize;
    entry.packedSize = static_cast<std::uint32_t>(text.m_packed.size());
    entry.textSize = static_cast<std::uint32_t>(text.m_length);
    s.write(text.m_packed);
    s.keys += key;
    s.papers.push_back(entry);
    for (const PreparedText::Trigram& t : text.m_trigrams) {
        Postings& p = s.postings[t.trigram];
        format::appendVarint(p.directory, static_cast<std::uint32_t>(paper - p.lastPaper - 1));
        format::appendVarint(p.directory, static_cast<std::uint32_t>(t.size));
        p.places.append(text.m_places, t.begin, t.size);
        p.lastPaper = paper;
        ++p.papers;
    }
}

void IndexWriter::State::writeTail() {
    std::uint8_t header[format::kHeaderSize] = {};
    namespace h = format::header;
    std::copy(std::begin(format::kMagic), std::end(format::kMagic), header + h::kMagicAt);
    format::store<std::uint32_t>(header + h::kVersionAt, format::kVersion);
    format::store<std::uint32_t>(header + h::kPaperCountAt,
                                 static_cast<std::uint32_t>(papers.size()));
    format::store<std::int64_t>(header + h::kBuiltAtAt,
                                std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    format::store<std::uint64_t>(header + h::kTextsAt, format::kHeaderSize);
    format::store<std::uint64_t>(header + h::kTextsAt + 8, written - format::kHeaderSize);

    format::store<std::uint64_t>(header + h::kPapersAt, written);
    for (const PaperEntry& p : papers) {
        std::uint8_t entry[format::kPaperEntrySize];
        format::store<std::int32_t>(entry, p.id);
        format::store<std::uint32_t>(entry + 4, p.keySize);
        format::store<std::uint64_t>(entry + 8, p.keyOffset);
        format::store<std::uint64_t>(entry + 16, p.textOffset);
        format::store<std::uint32_t>(entry + 24, p.packedSize);
        format::store<std::uint32_t>(entry + 28, p.textSize);
        write(entry, sizeof entry);
    }
    format::store<std::uint64_t>(header + h::kKeysAt, written);
    format::store<std::uint64_t>(header + h::kKeysAt + 8, keys.size());
    write(keys);

    std::vector<std::uint64_t> trigrams;
    trigrams.reserve(postings.size());
    for (const auto& [trigram, p] : postings) {
        trigrams.push_back(trigram);
    }
    std::sort(trigrams.begin(), trigrams.end());
    format::store<std::uint64_t>(header + h::kTrigramsAt, written);
    format::store<std::uint64_t>(header + h::kTrigramsAt + 8, trigrams.size());
    std::uint64_t offset = 0;
    for (const std::uint64_t trigram : trigrams) {
        const Postings& p = postings.at(trigram);
        if (p.directory.size() > std::numeric_limits<std::uint32_t>::max()) {
            fail("a trigram is in too many papers");
        }
        std::uint8_t entry[format::kTrigramEntrySize];
        format::store<std::uint64_t>(entry, trigram);
        format::store<std::uint64_t>(entry + 8, offset);
        format::store<std::uint64_t>(entry + 16, p.directory.size() + p.places.size());
        format::store<std::uint32_t>(entry + 24, static_cast<std::uint32_t>(p.directory.size()));
        format::store<std::uint32_t>(entry + 28, p.papers);
        write(entry, sizeof entry);
        offset += p.directory.size() + p.places.size();
    }
    format::store<std::uint64_t>(header + h::kPostingsAt, written);
    format::store<std::uint64_t>(header + h::kPostingsAt + 8, offset);
    for (const std::uint64_t trigram : trigrams) {
        auto found = postings.find(trigram);
        write(found->second.directory);
        write(found->second.places);
        postings.erase(found);
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        fail("cannot go back to its start");
    }
    write(header, sizeof header);
}

void IndexWriter::commit() {
    State& s = *m_state;
    if (s.committed) {
        return;
    }
    if (s.file == nullptr || s.failed) {
        throw IndexError("the text index " + utf8Path(s.target) + " could not be completed");
    }
    s.writeTail();
    const bool closed = std::fclose(s.file) == 0;
    s.file = nullptr;
    if (!closed) {
        s.fail("the disk refused the data");
    }
    std::error_code ec;
    fs::rename(s.temporary, s.target, ec);
    if (ec) {
        throw IndexError("cannot put the text index in place as " + utf8Path(s.target) + ": " +
                         ec.message());
    }
    s.committed = true;
}

} // namespace textindex
