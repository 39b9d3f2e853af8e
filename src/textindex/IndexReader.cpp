#include "textindex/IndexFile.h"
#include "textindex/IndexFormat.h"
#include "textindex/TextIndex.h"
#include "textindex/TextQuery.h"

#include "catalogue/BlockRunner.h"
#include "search/LikePattern.h"
#include "text/Utf8.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace textindex {

namespace {

namespace fs = std::filesystem;

// The papers whose texts a scan compares at a time: enough to keep every core busy, few enough
// that their compressed texts take little memory.
constexpr std::size_t kScanBatch = 256;

struct PaperRecord {
    std::int32_t id = 0;
    std::u16string key;
    std::uint64_t textOffset = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t textSize = 0;
};

// Where a section lies in the file.
struct Section {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    bool holds(std::uint64_t at, std::uint64_t length) const {
        return at <= size && length <= size - at;
    }
};

// One trigram's postings in a search: the papers of its directory one after another, and for the
// paper it stands at, its places one after another.
class TrigramCursor {
public:
    TrigramCursor(std::span<const std::uint8_t> postings, std::uint32_t directorySize,
                  std::uint32_t offsetInRun)
        : m_directory(postings.data()), m_directoryEnd(postings.data() + directorySize),
          m_places(postings.data() + directorySize), m_placesSize(postings.size() - directorySize),
          m_offsetInRun(offsetInRun) {}

    // The next paper of the directory; false at its end. Throws through `damaged` for bytes that
    // cannot be a directory.
    template <typename Damaged> bool nextPaper(std::uint32_t paperCount, Damaged damaged) {
        if (m_directory == m_directoryEnd) {
            return false;
        }
        std::uint32_t gap = 0;
        std::uint32_t size = 0;
        if (!format::readVarint(m_directory, m_directoryEnd, gap) ||
            !format::readVarint(m_directory, m_directoryEnd, size)) {
            damaged();
        }
        const std::uint64_t paper = static_cast<std::uint64_t>(m_previous + 1) + gap;
        if (paper >= paperCount || size > m_placesSize - m_placesUsed) {
            damaged();
        }
        m_paper = static_cast<std::uint32_t>(paper);
        m_previous = m_paper;
        m_place = m_places + m_placesUsed;
        m_placeEnd = m_place + size;
        m_placesUsed += size;
        m_started = false;
        return true;
    }

    std::uint32_t paper() const { return m_paper; }

    // The next place of the current paper at which the run would start; false at the last.
    template <typename Damaged> bool nextStart(Damaged damaged) {
        do {
            if (m_place == m_placeEnd) {
                return false;
            }
            std::uint32_t delta = 0;
            if (!format::readVarint(m_place, m_placeEnd, delta)) {
                damaged();
            }
            m_value = m_started ? m_value + delta : delta;
            m_started = true;
            // A trigram nearer the start of its paper than it is to the run's cannot be in it.
        } while (m_value < m_offsetInRun);
        return true;
    }

    std::uint32_t start() const { return m_value - m_offsetInRun; }

private:
    const std::uint8_t* m_directory;
    const std::uint8_t* m_directoryEnd;
    const std::uint8_t* m_places;
    std::uint64_t m_placesSize;
    std::uint32_t m_offsetInRun;
    std::int64_t m_previous = -1;
    std::uint64_t m_placesUsed = 0;
    std::uint32_t m_paper = 0;
    const std::uint8_t* m_place = nullptr;
    const std::uint8_t* m_placeEnd = nullptr;
    std::uint32_t m_value = 0;
    bool m_started = false;
};

// Leapfrogs the cursors to the first value they all stand at: `value(c)` is where cursor c
// stands, `advance(c)` moves it on (false at its end). True when they meet; the cursors then
// stand there. Each step either moves a cursor or raises the value looked for, so the loop ends
// with the bytes the cursors read.
template <typename Cursor, typename Value, typename Advance>
bool leapfrog(std::vector<Cursor>& cursors, Value value, Advance advance) {
    std::uint32_t target = value(cursors[0]);
    std::size_t agreeing = 1;
    for (std::size_t i = 1 % cursors.size(); agreeing < cursors.size();
         i = (i + 1) % cursors.size()) {
        Cursor& c = cursors[i];
        while (value(c) < target) {
            if (!advance(c)) {
                return false;
            }
        }
        if (value(c) == target) {
            ++agreeing;
        } else {
            target = value(c);
            agreeing = 1;
        }
    }
    return true;
}

} // namespace

struct IndexReader::State {
    fs::path path;
    std::unique_ptr<IndexFile> file;
    std::int64_t builtAt = 0;
    std::vector<PaperRecord> papers; // by paper number
    std::vector<std::uint32_t> byId; // paper numbers, in ascending id order
    bool addedInIdOrder = true;
    Section texts;
    Section trigrams;
    std::uint64_t trigramCount = 0;
    Section postings;
    // What reads from the file fill, where it is not mapped.
    mutable std::vector<std::uint8_t> buffer;

    [[noreturn]] void damaged(const std::string& what) const {
        throw IndexError("the text index " + utf8Path(path) + " is damaged: " + what);
    }

    void readHeader();
    void readPapers(const Section& entries, const Section& keys);
    void checkReads() const {
        if (file->damaged()) {
            damaged("a part of it could not be read, or it changed while it was read");
        }
    }

    struct TrigramEntry {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::uint32_t directorySize = 0;
        std::uint32_t papers = 0;
    };
    std::optional<TrigramEntry> findTrigram(std::uint64_t trigram) const;
    std::vector<std::uint32_t> papersHolding(const std::u32string& run) const;
    std::vector<std::uint32_t> candidates(const TextQuery& query) const;

    std::string packedText(const PaperRecord& paper) const;
    std::string utf8Text(const PaperRecord& paper) const;
    std::vector<TextMatch> scan(const std::vector<std::uint32_t>& candidates,
                                const std::u16string& pattern) const;
    std::vector<TextMatch> matches(std::vector<std::uint32_t> found) const;
};

void IndexReader::State::readHeader() {
    std::uint8_t header[format::kHeaderSize];
    if (file->size() < format::kHeaderSize) {
        throw IndexError(utf8Path(path) + " is not a text index of PaperDesk");
    }
    const auto bytes = file->read(0, format::kHeaderSize, buffer);
    std::copy(bytes.begin(), bytes.end(), header);
    checkReads();
    namespace h = format::header;
    if (!std::equal(std::begin(format::kMagic), std::end(format::kMagic),
                    reinterpret_cast<const char*>(header + h::kMagicAt))) {
        throw IndexError(utf8Path(path) + " is not a text index of PaperDesk");
    }
    const auto version = format::load<std::uint32_t>(header + h::kVersionAt);
    if (version != format::kVersion) {
        throw IndexError("the text index " + utf8Path(path) + " is of format " +
                         std::to_string(version) + ", not " + std::to_string(format::kVersion));
    }
    builtAt = format::load<std::int64_t>(header + h::kBuiltAtAt);
    const std::uint64_t fileSize = file->size();
    const auto section = [&](std::size_t at, std::uint64_t size) {
        const Section s{format::load<std::uint64_t>(header + at), size};
        if (s.offset < format::kHeaderSize || !Section{0, fileSize}.holds(s.offset, s.size)) {
            damaged("a part of it lies outside the file");
        }
        return s;
    };
    const auto sized = [&](std::size_t at) {
        return section(at, format::load<std::uint64_t>(header + at + 8));
    };
    // Counts of fixed entries: bounded by the file before they are multiplied.
    const auto counted = [&](std::size_t at, std::uint64_t count, std::size_t entrySize) {
        if (count > fileSize / entrySize) {
            damaged("it counts more entries than it can hold");
        }
        return section(at, count * entrySize);
    };
    texts = sized(h::kTextsAt);
    const Section keys = sized(h::kKeysAt);
    postings = sized(h::kPostingsAt);
    const std::uint32_t paperCount = format::load<std::uint32_t>(header + h::kPaperCountAt);
    const Section entries = counted(h::kPapersAt, paperCount, format::kPaperEntrySize);
    trigramCount = format::load<std::uint64_t>(header + h::kTrigramsAt + 8);
    trigrams = counted(h::kTrigramsAt, trigramCount, format::kTrigramEntrySize);
    readPapers(entries, keys);
}

void IndexReader::State::readPapers(const Section& entries, const Section& keys) {
    std::vector<std::uint8_t> keyBuffer;
    const auto keyBytes = file->read(keys.offset, static_cast<std::size_t>(keys.size), keyBuffer);
    const auto bytes = file->read(entries.offset, static_cast<std::size_t>(entries.size), buffer);
    const std::size_t count = bytes.size() / format::kPaperEntrySize;
    papers.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + i * format::kPaperEntrySize;
        PaperRecord& p = papers[i];
        p.id = format::load<std::int32_t>(e);
        const auto keySize = format::load<std::uint32_t>(e + 4);
        const auto keyOffset = format::load<std::uint64_t>(e + 8);
        p.textOffset = format::load<std::uint64_t>(e + 16);
        p.packedSize = format::load<std::uint32_t>(e + 24);
        p.textSize = format::load<std::uint32_t>(e + 28);
        if (keySize > format::kMaxKeyBytes || !Section{0, keys.size}.holds(keyOffset, keySize) ||
            !texts.holds(p.textOffset, p.packedSize) || p.textSize > format::kMaxTextBytes ||
            (p.textSize == 0) != (p.packedSize == 0)) {
            damaged("paper " + std::to_string(p.id) + " is out of bounds");
        }
        p.key = text::fromUtf8(
            std::string_view(reinterpret_cast<const char*>(keyBytes.data() + keyOffset), keySize));
    }
    byId.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        byId[i] = static_cast<std::uint32_t>(i);
    }
    std::stable_sort(byId.begin(), byId.end(), [this](std::uint32_t a, std::uint32_t b) {
        return papers[a].id < papers[b].id;
    });
    for (std::size_t i = 0; i < count; ++i) {
        addedInIdOrder = addedInIdOrder && byId[i] == i;
        if (i > 0 && papers[byId[i]].id == papers[byId[i - 1]].id) {
            damaged("paper " + std::to_string(papers[byId[i]].id) + " is in it twice");
        }
    }
    checkReads();
}

std::optional<IndexReader::State::TrigramEntry>
IndexReader::State::findTrigram(std::uint64_t trigram) const {
    std::uint64_t low = 0;
    std::uint64_t high = trigramCount;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const std::uint8_t* e = file->read(trigrams.offset + middle * format::kTrigramEntrySize,
                                           format::kTrigramEntrySize, buffer)
                                    .data();
        const auto found = format::load<std::uint64_t>(e);
        if (found < trigram) {
            low = middle + 1;
        } else if (found > trigram) {
            high = middle;
        } else {
            TrigramEntry entry{
                format::load<std::uint64_t>(e + 8), format::load<std::uint64_t>(e + 16),
                format::load<std::uint32_t>(e + 24), format::load<std::uint32_t>(e + 28)};
            if (!postings.holds(entry.offset, entry.size) || entry.directorySize > entry.size ||
                entry.size > std::numeric_limits<std::size_t>::max() ||
                entry.papers > papers.size()) {
                damaged("a trigram's postings lie outside it");
            }
            return entry;
        }
    }
    return std::nullopt;
}

// The papers whose folded text holds the run, ascending. The trigrams at every third place of
// the run, and its last, cover each of its characters: a paper holds the run exactly where they
// all stand at their places in it.
std::vector<std::uint32_t> IndexReader::State::papersHolding(const std::u32string& run) const {
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> offsets;
    for (std::size_t o = 0; o + 3 <= run.size(); o += 3) {
        offsets.push_back(static_cast<std::uint32_t>(o));
    }
    if (offsets.back() != run.size() - 3) {
        offsets.push_back(static_cast<std::uint32_t>(run.size() - 3));
    }
    struct List {
        TrigramEntry entry;
        std::uint32_t offset = 0;
        std::vector<std::uint8_t> buffer;
    };
    std::vector<List> lists;
    for (const std::uint32_t o : offsets) {
        const auto entry = findTrigram(format::trigram(run[o], run[o + 1], run[o + 2]));
        if (!entry) {
            return found;
        }
        lists.push_back({*entry, o, {}});
    }
    // The rarest trigram leads: the others are only read where it stands.
    std::sort(lists.begin(), lists.end(),
              [](const List& a, const List& b) { return a.entry.papers < b.entry.papers; });
    std::vector<TrigramCursor> cursors;
    cursors.reserve(lists.size());
    for (List& l : lists) {
        const auto bytes = file->read(postings.offset + l.entry.offset,
                                      static_cast<std::size_t>(l.entry.size), l.buffer);
        cursors.emplace_back(bytes, l.entry.directorySize, l.offset);
    }
    const auto paperCount = static_cast<std::uint32_t>(papers.size());
    const auto broken = [this] { damaged("a trigram's postings cannot be read"); };
    const auto nextPaper = [&](TrigramCursor& c) { return c.nextPaper(paperCount, broken); };
    const auto paperOf = [](const TrigramCursor& c) { return c.paper(); };
    const auto nextStart = [&](TrigramCursor& c) { return c.nextStart(broken); };
    const auto startOf = [](const TrigramCursor& c) { return c.start(); };
    for (TrigramCursor& c : cursors) {
        if (!nextPaper(c)) {
            return found;
        }
    }
    while (leapfrog(cursors, paperOf, nextPaper)) {
        bool placed = true;
        for (TrigramCursor& c : cursors) {
            placed = placed && nextStart(c);
        }
        if (placed && leapfrog(cursors, startOf, nextStart)) {
            found.push_back(cursors[0].paper());
        }
        if (!nextPaper(cursors[0])) {
            break;
        }
    }
    return found;
}

// The papers that may match the query, ascending: those that hold every run.
std::vector<std::uint32_t> IndexReader::State::candidates(const TextQuery& query) const {
    std::vector<std::uint32_t> found = papersHolding(query.runs.front());
    for (std::size_t r = 1; r < query.runs.size() && !found.empty(); ++r) {
        const std::vector<std::uint32_t> more = papersHolding(query.runs[r]);
        std::vector<std::uint32_t> both;
        std::set_intersection(found.begin(), found.end(), more.begin(), more.end(),
                              std::back_inserter(both));
        found = std::move(both);
    }
    return found;
}

std::string IndexReader::State::packedText(const PaperRecord& paper) const {
    const auto bytes = file->read(texts.offset + paper.textOffset, paper.packedSize, buffer);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string IndexReader::State::utf8Text(const PaperRecord& paper) const {
    std::string utf8;
    if (!format::decompress(packedText(paper), paper.textSize, utf8)) {
        damaged("the text of paper " + std::to_string(paper.id) + " cannot be read");
    }
    return utf8;
}

// The candidates whose texts match the pattern. Decompressing the texts is most of the time a
// scan takes: they are compared side by side on several cores, each worker with a pattern of
// its own (a LikePattern is for one thread at a time).
std::vector<TextMatch> IndexReader::State::scan(const std::vector<std::uint32_t>& candidates,
                                                const std::u16string& pattern) const {
    struct Candidate {
        std::uint32_t paper = 0;
        std::string packed;
        bool matched = false;
        bool damaged = false;
    };
    struct Worker {
        std::unique_ptr<search::LikePattern> pattern;
        std::string utf8;
        std::exception_ptr failure;
    };
    std::vector<Worker> workers;
    std::vector<Candidate> batch;
    std::vector<std::uint32_t> found;
    const auto compare = [&] {
        const unsigned count = catalogue::workerCount(batch.size());
        if (workers.size() < count) {
            workers.resize(count);
        }
        catalogue::runBlocks(batch.size(), count, [&](std::size_t i, unsigned w) {
            Worker& worker = workers[w];
            Candidate& c = batch[i];
            try {
                if (!worker.pattern) {
                    worker.pattern = std::make_unique<search::LikePattern>(pattern);
                }
                c.damaged = !format::decompress(c.packed, papers[c.paper].textSize, worker.utf8);
                c.matched = !c.damaged && worker.pattern->matches(text::fromUtf8(worker.utf8));
            } catch (...) { // out of memory
                worker.failure = std::current_exception();
            }
        });
        for (Worker& worker : workers) {
            if (worker.failure) {
                std::rethrow_exception(worker.failure);
            }
        }
        for (const Candidate& c : batch) {
            if (c.damaged) {
                damaged("the text of paper " + std::to_string(papers[c.paper].id) +
                        " cannot be read");
            }
            if (c.matched) {
                found.push_back(c.paper);
            }
        }
        batch.clear();
    };
    for (const std::uint32_t paper : candidates) {
        batch.push_back({paper, packedText(papers[paper])});
        if (batch.size() == kScanBatch) {
            compare();
        }
    }
    compare();
    return matches(std::move(found));
}

// The papers as matches, in ascending id order.
std::vector<TextMatch> IndexReader::State::matches(std::vector<std::uint32_t> found) const {
    if (!addedInIdOrder) {
        std::sort(found.begin(), found.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return papers[a].id < papers[b].id; });
    }
    std::vector<TextMatch> result;
    result.reserve(found.size());
    for (const std::uint32_t paper : found) {
        result.push_back(TextMatch{papers[paper].id, papers[paper].key});
    }
    return result;
}

IndexReader::IndexReader(const std::filesystem::path& path) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = path;
    s.file = std::make_unique<IndexFile>(path);
    s.readHeader();
}

IndexReader::~IndexReader() = default;

std::vector<TextMatch> IndexReader::search(std::u16string_view searchText) const {
    const State& s = *m_state;
    const TextQuery query = makeTextQuery(searchText);
    std::vector<TextMatch> result;
    if (query.matchesAll) {
        result = s.matches(s.byId);
    } else if (query.runs.empty()) {
        result = s.scan(s.byId, query.pattern);
    } else if (query.exact) {
        result = s.matches(s.candidates(query));
    } else {
        result = s.scan(s.candidates(query), query.pattern);
    }
    s.checkReads();
    return result;
}

std::optional<std::u16string> IndexReader::paperText(std::int32_t id) const {
    const State& s = *m_state;
    const auto at = std::lower_bound(
        s.byId.begin(), s.byId.end(), id,
        [&s](std::uint32_t paper, std::int32_t wanted) { return s.papers[paper].id < wanted; });
    std::optional<std::u16string> text;
    if (at != s.byId.end() && s.papers[*at].id == id) {
        text = text::fromUtf8(s.utf8Text(s.papers[*at]));
        s.checkReads();
    }
    return text;
}

std::vector<IndexReader::PaperState> IndexReader::papers() const {
    const State& s = *m_state;
    std::vector<PaperState> result;
    result.reserve(s.byId.size());
    for (const std::uint32_t paper : s.byId) {
        const PaperRecord& p = s.papers[paper];
        result.push_back(PaperState{IndexedPaper{p.id, p.key}, p.textSize > 0});
    }
    return result;
}

std::int64_t IndexReader::builtAt() const {
    return m_state->builtAt;
}

} // namespace textindex
