#include "textindex/IndexFile.h"
#include "textindex/IndexFormat.h"
#include "textindex/TextIndex.h"

#include "text/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <queue>
#include <random>
#include <system_error>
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

// A new file, for writing (and, with `readBack`, for reading what was written).
std::FILE* openForWriting(const fs::path& path, bool readBack = false) {
#ifdef _WIN32
    return _wfopen(path.wstring().c_str(), readBack ? L"w+b" : L"wb");
#else
    return std::fopen(path.c_str(), readBack ? "w+bx" : "wbx");
#endif
}

struct PaperEntry {
    std::int32_t id = 0;
    std::uint32_t textSize = 0;
    std::uint64_t keyEnd = 0;
    std::uint64_t textEnd = 0;
    std::uint32_t foldedLength = 0;
};

// The places of the grams spilled to disk before the merge: what the writer holds in memory
// (records and places) before it writes them out as a sorted run.
constexpr std::size_t kSpillBudget = std::size_t{48} << 20;
// Runs merged at once; past this many, they are merged into one run first.
constexpr std::size_t kMaxRuns = 96;
// Each run is read through a buffer of this size.
constexpr std::size_t kRunBuffer = std::size_t{64} << 10;

FileStamp notRecorded() {
    return {format::kNotRecorded, 0};
}

// One gram of one paper, held until the next spill.
struct Record {
    std::uint64_t gram = 0;
    std::uint32_t paper = 0;
    std::uint32_t size = 0;  // bytes of places
    std::uint64_t begin = 0; // in the places held
};

// A temporary file of the writer's, removed when it goes.
class SpillFile {
public:
    explicit SpillFile(fs::path path) : m_path(std::move(path)) {
        m_file = openForWriting(m_path, true);
        if (m_file == nullptr) {
            throw IndexError("cannot write the temporary file " + utf8Path(m_path) + ": " +
                             std::generic_category().message(errno));
        }
        m_buffer.resize(kRunBuffer);
        std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    }
    ~SpillFile() {
        close();
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void write(const void* bytes, std::size_t size) {
        if (size != 0 && std::fwrite(bytes, 1, size, m_file) != size) {
            fail();
        }
    }
    template <typename T> void put(T value) { write(&value, sizeof value); }

    // Reads what was written, from its start.
    void rewind() {
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
            fail();
        }
    }
    bool read(void* bytes, std::size_t size) {
        return size == 0 || std::fread(bytes, 1, size, m_file) == size;
    }
    template <typename T> T get() {
        T value{};
        if (!read(&value, sizeof value)) {
            fail();
        }
        return value;
    }
    // Copies `size` bytes of it, from where it stands, to `out`.
    template <typename Out> void copyTo(std::uint64_t size, Out& out) {
        char chunk[8192];
        while (size > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof chunk));
            if (!read(chunk, n)) {
                fail();
            }
            out.write(chunk, n);
            size -= n;
        }
    }
    void close() {
        if (m_file != nullptr) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }

private:
    [[noreturn]] void fail() const {
        throw IndexError("the temporary file " + utf8Path(m_path) +
                         " could not be written or read back");
    }

    fs::path m_path;
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
};

// A spilled run of grams, each with the papers (ascending) that hold it and their places:
//   u64 gram, u32 papers, u64 bytes of places; papers x (u32 paper, u32 size of its places);
//   the places.
// A run's papers all come after those of the runs before it.
class Run {
public:
    explicit Run(fs::path path) : m_file(std::move(path)) {}

    SpillFile& file() { return m_file; }

    void startReading() {
        m_file.rewind();
        next();
    }
    bool atEnd() const { return m_atEnd; }
    std::uint64_t gram() const { return m_gram; }
    std::uint32_t papers() const { return m_papers; }
    std::uint64_t placesSize() const { return m_placesSize; }
    // The current gram's papers and sizes, after which its places can be copied.
    void readPapers(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
        for (std::uint32_t i = 0; i < m_papers; ++i) {
            const auto paper = m_file.get<std::uint32_t>();
            const auto size = m_file.get<std::uint32_t>();
            out.emplace_back(paper, size);
        }
    }
    template <typename Out> void copyPlaces(Out& out) {
        m_file.copyTo(m_placesSize, out);
        next();
    }

private:
    void next() {
        m_atEnd = !m_file.read(&m_gram, sizeof m_gram);
        if (!m_atEnd) {
            m_papers = m_file.get<std::uint32_t>();
            m_placesSize = m_file.get<std::uint64_t>();
        }
    }

    SpillFile m_file;
    bool m_atEnd = true;
    std::uint64_t m_gram = 0;
    std::uint32_t m_papers = 0;
    std::uint64_t m_placesSize = 0;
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
    // The files the index is made from: the catalogue, then each paper's.
    std::vector<FileStamp> sources{notRecorded()};
    bool recorded = false;
    std::unordered_set<std::int32_t> ids;
    // The grams' places since the last spill, and the runs spilled.
    std::vector<Record> records;
    std::string places;
    std::vector<std::unique_ptr<Run>> runs;
    std::size_t runsMade = 0;
    std::size_t spillBudget = kSpillBudget;
    bool failed = false;
    bool committed = false;

    ~State() {
        runs.clear();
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

    fs::path spillPath(const std::string& suffix) const {
        fs::path path = temporary;
        path += suffix;
        return path;
    }
    std::unique_ptr<Run> newRun() {
        return std::make_unique<Run>(spillPath(".run-" + std::to_string(runsMade++)));
    }
    void spill();
    void mergeRuns();
    template <typename Gram> void merge(Gram gram);
    void writeTail();
};

// Writes the records held as a run, sorted by gram (a paper's records come in the order of the
// papers, so a stable sort keeps each gram's papers ascending).
void IndexWriter::State::spill() {
    if (records.empty()) {
        return;
    }
    if (runs.size() == kMaxRuns) {
        mergeRuns();
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.gram < b.gram; });
    auto run = newRun();
    SpillFile& out = run->file();
    for (std::size_t i = 0; i < records.size();) {
        std::size_t end = i;
        std::uint64_t bytes = 0;
        for (; end < records.size() && records[end].gram == records[i].gram; ++end) {
            bytes += records[end].size;
        }
        out.put<std::uint64_t>(records[i].gram);
        out.put<std::uint32_t>(static_cast<std::uint32_t>(end - i));
        out.put<std::uint64_t>(bytes);
        for (std::size_t r = i; r < end; ++r) {
            out.put<std::uint32_t>(records[r].paper);
            out.put<std::uint32_t>(records[r].size);
        }
        for (std::size_t r = i; r < end; ++r) {
            out.write(places.data() + records[r].begin, records[r].size);
        }
        i = end;
    }
    runs.push_back(std::move(run));
    records.clear();
    places.clear();
}

// Merges the runs, a gram at a time in ascending order, each gram's papers taken from the runs
// in their order; `gram(value, runs)` writes one gram from the runs that hold it.
template <typename Gram> void IndexWriter::State::merge(Gram gram) {
    for (auto& run : runs) {
        run->startReading();
    }
    // (gram, run): the least first, and of one gram the earlier run first.
    using Head = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!runs[r]->atEnd()) {
            heads.emplace(runs[r]->gram(), r);
        }
    }
    std::vector<Run*> holding;
    while (!heads.empty()) {
        const std::uint64_t value = heads.top().first;
        holding.clear();
        std::vector<std::size_t> taken;
        while (!heads.empty() && heads.top().first == value) {
            taken.push_back(heads.top().second);
            holding.push_back(runs[heads.top().second].get());
            heads.pop();
        }
        gram(value, holding);
        for (const std::size_t r : taken) {
            if (!runs[r]->atEnd()) {
                if (runs[r]->gram() <= value) {
                    throw IndexError("a temporary file of the text index was read back out of "
                                     "order");
                }
                heads.emplace(runs[r]->gram(), r);
            }
        }
    }
}

// Merges the runs into one, which takes their place.
void IndexWriter::State::mergeRuns() {
    auto merged = newRun();
    SpillFile& out = merged->file();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    merge([&](std::uint64_t value, const std::vector<Run*>& holding) {
        std::uint64_t count = 0;
        std::uint64_t bytes = 0;
        for (const Run* run : holding) {
            count += run->papers();
            bytes += run->placesSize();
        }
        out.put<std::uint64_t>(value);
        out.put<std::uint32_t>(static_cast<std::uint32_t>(count));
        out.put<std::uint64_t>(bytes);
        for (Run* run : holding) {
            list.clear();
            run->readPapers(list);
            for (const auto& [paper, size] : list) {
                out.put<std::uint32_t>(paper);
                out.put<std::uint32_t>(size);
            }
        }
        for (Run* run : holding) {
            run->copyPlaces(out);
        }
    });
    runs.clear();
    runs.push_back(std::move(merged));
}

IndexWriter::IndexWriter(std::filesystem::path path) : IndexWriter(std::move(path), kSpillBudget) {}

IndexWriter::IndexWriter(std::filesystem::path path, std::size_t spillBudget)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.spillBudget = spillBudget;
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
    if (folded.size() > std::numeric_limits<std::uint32_t>::max() - 2) {
        throw IndexError("a paper's text is too long for the text index");
    }
    prepared.m_foldedLength = static_cast<std::uint32_t>(folded.size());
    // Every trigram with its place, sorted: each trigram's places are then one run, ascending.
    // The last two places start trigrams filled up with the end of the text.
    const std::size_t n = folded.size();
    const auto at = [&](std::size_t i) { return i < n ? folded[i] : format::kEndOfText; };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> places(n);
    for (std::size_t i = 0; i < n; ++i) {
        places[i] = {format::trigram(folded[i], at(i + 1), at(i + 2)),
                     static_cast<std::uint32_t>(i)};
    }
    std::sort(places.begin(), places.end());
    // The pairs and single code points, without places of their own: each starts a trigram,
    // in whose order they then come.
    std::vector<std::uint64_t> pairs;
    std::vector<std::uint64_t> singles;
    for (std::size_t i = 0; i < places.size();) {
        PreparedText::Gram g;
        g.gram = places[i].first;
        g.begin = static_cast<std::uint32_t>(prepared.m_places.size());
        std::uint32_t previous = 0;
        for (; i < places.size() && places[i].first == g.gram; ++i) {
            format::appendVarint(prepared.m_places, places[i].second - previous);
            previous = places[i].second;
        }
        g.size = static_cast<std::uint32_t>(prepared.m_places.size() - g.begin);
        prepared.m_grams.push_back(g);
        const auto second = static_cast<char32_t>((g.gram >> 21) & format::kCodePointBits);
        const std::uint64_t pair = format::kShortGram | (g.gram >> 21);
        const std::uint64_t single = format::single(static_cast<char32_t>(g.gram >> 42));
        if (second != format::kEndOfText && (pairs.empty() || pairs.back() != pair)) {
            pairs.push_back(pair);
        }
        if (singles.empty() || singles.back() != single) {
            singles.push_back(single);
        }
    }
    // Every pair sorts after every trigram, and before every single.
    for (const auto* grams : {&pairs, &singles}) {
        for (const std::uint64_t gram : *grams) {
            prepared.m_grams.push_back({gram, 0, 0});
        }
    }
    // A prepared text may wait a while to be added, beside others: without the room left by
    // their growth its vectors hold a quarter less.
    prepared.m_grams.shrink_to_fit();
    prepared.m_places.shrink_to_fit();
    return prepared;
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, std::u16string_view text,
                      std::optional<FileStamp> file) {
    add(id, paperKey, prepare(text), file);
}

void IndexWriter::recordCatalogue(FileStamp file) {
    State& s = *m_state;
    s.sources.front() = file.size == format::kNotRecorded ? notRecorded() : file;
    s.recorded = s.recorded || file.size != format::kNotRecorded;
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, const PreparedText& text,
                      std::optional<FileStamp> file) {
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
    s.write(text.m_packed);
    s.keys += key;
    s.papers.push_back({id, static_cast<std::uint32_t>(text.m_length), s.keys.size(),
                        s.written - format::kHeaderSize, text.m_foldedLength});
    // A size of kNotRecorded could be no file's: it stands for none.
    s.sources.push_back(file && file->size != format::kNotRecorded ? *file : notRecorded());
    s.recorded = s.recorded || s.sources.back().size != format::kNotRecorded;
    try {
        for (const PreparedText::Gram& g : text.m_grams) {
            s.records.push_back({g.gram, paper, g.size, s.places.size()});
            s.places.append(text.m_places, g.begin, g.size);
        }
        if (s.records.size() * sizeof(Record) + s.places.size() >= s.spillBudget) {
            s.spill();
        }
    } catch (...) {
        s.failed = true; // the paper's grams are in part held, in part not
        throw;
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

    // The postings, merged from the runs; the grams' entries go to a file of their own meanwhile,
    // and after the postings.
    spill();
    const std::uint64_t postingsAt = written;
    SpillFile grams(spillPath(".grams"));
    std::uint64_t gramCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    std::string directory;
    struct Out {
        State& s;
        void write(const char* bytes, std::size_t size) { s.write(bytes, size); }
    } out{*this};
    merge([&](std::uint64_t value, const std::vector<Run*>& holding) {
        list.clear();
        for (Run* run : holding) {
            run->readPapers(list);
        }
        for (Run* run : holding) {
            run->copyPlaces(out);
        }
        directory.clear();
        std::int64_t last = -1;
        for (const auto& [paper, size] : list) {
            format::appendVarint(directory, static_cast<std::uint32_t>(paper - last - 1));
            format::appendVarint(directory, size);
            last = paper;
        }
        if (directory.size() > std::numeric_limits<std::uint32_t>::max()) {
            fail("a gram is in too many papers");
        }
        write(directory);
        std::uint8_t entry[format::kGramEntrySize];
        format::store<std::uint64_t>(entry, value);
        format::store<std::uint64_t>(entry + 8, written - postingsAt);
        format::store<std::uint32_t>(entry + 16, static_cast<std::uint32_t>(directory.size()));
        format::store<std::uint32_t>(entry + 20, static_cast<std::uint32_t>(list.size()));
        grams.write(entry, sizeof entry);
        ++gramCount;
    });
    runs.clear();
    format::store<std::uint64_t>(header + h::kPostingsAt, postingsAt);
    format::store<std::uint64_t>(header + h::kPostingsAt + 8, written - postingsAt);
    format::store<std::uint64_t>(header + h::kGramsAt, written);
    format::store<std::uint64_t>(header + h::kGramsAt + 8, gramCount);
    grams.rewind();
    grams.copyTo(gramCount * format::kGramEntrySize, out);

    format::store<std::uint64_t>(header + h::kPapersAt, written);
    for (const PaperEntry& p : papers) {
        namespace e = format::paper;
        std::uint8_t entry[format::kPaperEntrySize];
        format::store<std::int32_t>(entry + e::kIdAt, p.id);
        format::store<std::uint32_t>(entry + e::kTextSizeAt, p.textSize);
        format::store<std::uint64_t>(entry + e::kKeyEndAt, p.keyEnd);
        format::store<std::uint64_t>(entry + e::kTextEndAt, p.textEnd);
        format::store<std::uint32_t>(entry + e::kFoldedLengthAt, p.foldedLength);
        write(entry, sizeof entry);
    }
    format::store<std::uint64_t>(header + h::kKeysAt, written);
    format::store<std::uint64_t>(header + h::kKeysAt + 8, keys.size());
    write(keys);
    // Last, apart from all a search reads.
    const std::uint64_t sourcesAt = written;
    format::store<std::uint64_t>(header + h::kSourcesAt, sourcesAt);
    if (recorded) {
        for (const FileStamp& source : sources) {
            std::uint8_t entry[format::kSourceEntrySize];
            format::store<std::uint64_t>(entry, source.size);
            format::store<std::uint64_t>(entry + 8, source.hash);
            write(entry, sizeof entry);
        }
    }
    format::store<std::uint64_t>(header + h::kSourcesAt + 8, written - sourcesAt);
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
    try {
        s.writeTail();
    } catch (...) {
        s.failed = true;
        throw;
    }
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
