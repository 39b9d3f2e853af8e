#include "textindex/IndexFile.h"
#include "textindex/IndexFormat.h"
#include "textindex/TextIndex.h"
#include "textindex/TextQuery.h"

#include "platform/BlockRunner.h"
#include "search/LikePattern.h"
#include "text/Utf8.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace textindex {

namespace {

namespace fs = std::filesystem;

// Trigrams a search reads the postings of, at most, for all its runs: a run of more is found
// through some of them and its candidates compared with the pattern, so that a long search text
// cannot make one search read the postings many times over.
constexpr std::size_t kMaxCursors = 24;

struct PaperRecord {
    std::int32_t id = 0;
    std::u16string key;
    std::uint64_t textBegin = 0; // in texts
    std::uint32_t packedSize = 0;
    std::uint32_t textSize = 0;
    std::uint32_t foldedLength = 0; // in code points
};

// Where a section lies in the file.
struct Section {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    bool holds(std::uint64_t at, std::uint64_t length) const {
        return at <= size && length <= size - at;
    }
};

// One gram's postings in a search: the papers of its directory one after another, and for the
// paper it stands at, its places one after another.
class TrigramCursor {
public:
    TrigramCursor(std::span<const std::uint8_t> postings, std::uint32_t directorySize,
                  std::uint32_t offsetInRun)
        : m_directory(postings.data() + (postings.size() - directorySize)),
          m_directoryEnd(postings.data() + postings.size()), m_places(postings.data()),
          m_placesSize(postings.size() - directorySize), m_offsetInRun(offsetInRun) {}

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

// A piece of one or two code points in a search: its places are those of the trigrams that
// start with it. Each trigram waits in a list of those at the same paper, so that moving on to a
// paper touches only the trigrams that hold it or lie behind it: the work is bounded by their
// directories and the papers, however many trigrams there are.
class StartingWith {
public:
    StartingWith(std::vector<TrigramCursor> trigrams, std::uint32_t paperCount)
        : m_trigrams(std::move(trigrams)), m_paperCount(paperCount) {}

    // The piece's places in `paper` (as run starts) that lie within its `textLength`, ascending,
    // into `out`. Papers are asked for in ascending order.
    template <typename Damaged>
    void gather(std::uint32_t paper, std::uint32_t textLength, Damaged damaged,
                std::vector<std::uint32_t>& out) {
        const auto moveOn = [&](std::size_t t) {
            if (m_trigrams[t].nextPaper(m_paperCount, damaged)) {
                m_after[t] = m_waiting[m_trigrams[t].paper()];
                m_waiting[m_trigrams[t].paper()] = t;
            }
        };
        if (!m_started) {
            m_started = true;
            m_waiting.assign(m_paperCount, kNone);
            m_after.assign(m_trigrams.size(), kNone);
            for (std::size_t t = 0; t < m_trigrams.size(); ++t) {
                moveOn(t);
            }
        }
        out.clear();
        // A trigram moves on to a later paper only, never into the list being walked.
        for (; m_at <= paper && m_at < m_paperCount; ++m_at) {
            std::size_t t = std::exchange(m_waiting[m_at], kNone);
            while (t != kNone) {
                const std::size_t after = m_after[t];
                TrigramCursor& trigram = m_trigrams[t];
                while (m_at == paper && trigram.nextStart(damaged)) {
                    if (trigram.start() < textLength) {
                        out.push_back(trigram.start());
                    }
                }
                moveOn(t);
                t = after;
            }
        }
        inOrder(out, textLength);
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    // Each place starts one trigram only. Dense places, as a common letter's, are put in order
    // through a bitmap of the text's places, sparse ones sorted.
    void inOrder(std::vector<std::uint32_t>& places, std::uint32_t textLength) {
        if (std::uint64_t{textLength} > 32 * std::uint64_t{places.size()} + 4096) {
            std::sort(places.begin(), places.end());
            return;
        }
        m_bits.assign(textLength / 64 + 1, 0);
        for (const std::uint32_t place : places) {
            m_bits[place / 64] |= std::uint64_t{1} << (place % 64);
        }
        places.clear();
        for (std::size_t word = 0; word < m_bits.size(); ++word) {
            for (std::uint64_t bits = m_bits[word]; bits != 0; bits &= bits - 1) {
                places.push_back(static_cast<std::uint32_t>(word * 64) +
                                 static_cast<std::uint32_t>(std::countr_zero(bits)));
            }
        }
    }

    std::vector<TrigramCursor> m_trigrams;
    std::uint32_t m_paperCount;
    std::vector<std::size_t> m_waiting; // by paper, the first trigram at it
    std::vector<std::size_t> m_after;   // by trigram, the next one at the same paper
    std::size_t m_at = 0;               // the first paper not yet walked
    std::vector<std::uint64_t> m_bits;
    bool m_started = false;
};

// Where a search walks a list of papers and, in those it needs, the places of one of its
// pieces: a trigram's own postings, or the directory of a short piece's gram with the places of
// the trigrams that start with it.
class PlaceCursor {
public:
    explicit PlaceCursor(TrigramCursor trigram) : m_cursor(trigram) {}
    PlaceCursor(TrigramCursor directory, std::unique_ptr<StartingWith> startingWith)
        : m_cursor(directory), m_startingWith(std::move(startingWith)) {}

    template <typename Damaged> bool nextPaper(std::uint32_t paperCount, Damaged damaged) {
        m_gathered = false;
        return m_cursor.nextPaper(paperCount, damaged);
    }
    // The folded length of the paper it stands at, past which no place is wanted.
    void setTextLength(std::uint32_t length) { m_textLength = length; }
    std::uint32_t paper() const { return m_cursor.paper(); }

    template <typename Damaged> bool nextStart(Damaged damaged) {
        if (!m_startingWith) {
            return m_cursor.nextStart(damaged);
        }
        if (!m_gathered) {
            m_gathered = true;
            m_startingWith->gather(m_cursor.paper(), m_textLength, damaged, m_places);
            m_next = 0;
        }
        if (m_next == m_places.size()) {
            return false;
        }
        m_start = m_places[m_next++];
        return true;
    }
    std::uint32_t start() const { return m_startingWith ? m_start : m_cursor.start(); }

private:
    TrigramCursor m_cursor;
    std::unique_ptr<StartingWith> m_startingWith;
    std::vector<std::uint32_t> m_places; // the short piece's, in the current paper
    std::size_t m_next = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_textLength = 0;
    bool m_gathered = false;
};

// Leapfrogs the cursors to the first value they all stand at: `value(c)` is where cursor c
// stands, `advance(c)` moves it on (false at its end). True when they meet; the cursors then
// stand there. Each step either moves a cursor or raises the value looked for, so the loop ends
// with the bytes the cursors read.
template <typename Cursor, typename Value, typename Advance>
bool leapfrog(std::span<Cursor> cursors, Value value, Advance advance) {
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
    Answering answering = Answering::Automatic;
    std::unique_ptr<IndexFile> file;
    std::int64_t builtAt = 0;
    std::vector<PaperRecord> papers; // by paper number
    std::vector<std::uint32_t> byId; // paper numbers, in ascending id order
    bool addedInIdOrder = true;
    Section texts;
    Section grams;
    std::uint64_t gramCount = 0;
    Section postings;
    Section sources;
    Section entries; // the papers'
    Section keys;

    [[noreturn]] void damaged(const std::string& what) const {
        throw IndexError("the text index " + utf8Path(path) + " is damaged: " + what);
    }

    void readHeader();
    // Parts of the file read as one when no more than this lies between them.
    static constexpr std::uint64_t kNearBytes = 1 << 20;
    void readDirectoryAhead(std::vector<Section> parts) const;
    // The parts' runs of bytes read as one: offset and size, in file order.
    static std::vector<std::pair<std::uint64_t, std::uint64_t>>
    directoryRuns(std::vector<Section> parts);
    void readPapers(const Section& entries, const Section& keys);
    void checkReads() const {
        if (file->damaged()) {
            damaged("a part of it could not be read, or it changed while it was read");
        }
    }

    struct GramEntry {
        std::uint64_t begin = 0; // in postings
        std::uint64_t size = 0;
        std::uint32_t directorySize = 0;
        std::uint32_t papers = 0;
    };
    // The first gram entry not below `gram` (gramCount when none), and an entry's gram and
    // postings.
    std::uint64_t lowerBound(std::uint64_t gram, std::vector<std::uint8_t>& buffer) const;
    std::pair<std::uint64_t, GramEntry> entryAt(std::uint64_t index,
                                                std::vector<std::uint8_t>& buffer) const;
    std::optional<GramEntry> findGram(std::uint64_t gram, std::vector<std::uint8_t>& buffer) const;
    // The trigrams in a range of grams, ascending (their postings lie side by side).
    std::vector<GramEntry> gramsIn(format::GramRange range,
                                   std::vector<std::uint8_t>& buffer) const;
    // One list a placed search walks: a trigram's postings, or the directory of a short piece's
    // gram with the trigrams that start with it, at its place in a segment.
    struct PlacedGram {
        GramEntry entry;
        std::uint32_t offset = 0;
        bool shortPiece = false;
        std::vector<GramEntry> startingWith;
        std::uint64_t bytes() const {
            std::uint64_t sum = entry.size;
            for (const GramEntry& e : startingWith) {
                sum += e.size;
            }
            return sum;
        }
    };
    // The papers whose folded text holds the run, ascending; `complete` is cleared when they
    // may be more than those (the run was found through some of its trigrams only).
    std::vector<std::uint32_t> papersHolding(const std::u32string& run, std::size_t& cursorsLeft,
                                             bool& complete, const std::stop_token& stop) const;
    static std::vector<std::uint32_t> coveringOffsets(std::size_t length);
    // The lists that place a piece at `offset` in its segment, appended; false when a gram of it
    // is in no paper.
    bool addPiece(const std::u32string& piece, std::uint32_t offset,
                  std::vector<PlacedGram>& lists) const;
    std::vector<std::uint32_t> placedPapers(std::vector<std::vector<PlacedGram>> segments,
                                            const std::vector<std::size_t>& lengths,
                                            const std::stop_token& stop) const;
    std::optional<std::vector<std::uint32_t>>
    placedMatches(const TextQuery& query, Answering answering, const std::stop_token& stop) const;
    std::vector<std::uint32_t> candidates(const TextQuery& query, bool& complete,
                                          const std::stop_token& stop) const;

    std::string_view packedText(const PaperRecord& paper, std::vector<std::uint8_t>& buffer) const;
    std::string utf8Text(const PaperRecord& paper) const;
    std::vector<TextMatch> scan(const std::vector<std::uint32_t>& candidates,
                                const std::u16string& pattern, const std::stop_token& stop) const;
    std::vector<TextMatch> matches(std::vector<std::uint32_t> found) const;
};

void IndexReader::State::readHeader() {
    std::uint8_t header[format::kHeaderSize];
    if (file->size() < format::kHeaderSize) {
        throw IndexError(utf8Path(path) + " is not a text index of PaperDesk");
    }
    std::vector<std::uint8_t> buffer;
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
        throw IndexVersionError("the text index " + utf8Path(path) + " is of format " +
                                std::to_string(version) + ", not " +
                                std::to_string(format::kVersion) +
                                ": build it again with paperdesk-catalogue index");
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
    keys = sized(h::kKeysAt);
    postings = sized(h::kPostingsAt);
    const std::uint32_t paperCount = format::load<std::uint32_t>(header + h::kPaperCountAt);
    entries = counted(h::kPapersAt, paperCount, format::kPaperEntrySize);
    gramCount = format::load<std::uint64_t>(header + h::kGramsAt + 8);
    grams = counted(h::kGramsAt, gramCount, format::kGramEntrySize);
    // Only where it lies is checked here: what it holds is read when the tool asks for it.
    sources = sized(h::kSourcesAt);
    if (sources.size != 0 &&
        sources.size != (std::uint64_t{paperCount} + 1) * format::kSourceEntrySize) {
        damaged("its record of the files it was made from is not one entry a paper");
    }
    // Each section has bytes of its own.
    Section all[] = {texts, keys, postings, entries, grams, sources};
    std::sort(std::begin(all), std::end(all),
              [](const Section& a, const Section& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < std::size(all); ++i) {
        if (all[i - 1].size > 0 && all[i].size > 0 &&
            all[i - 1].offset + all[i - 1].size > all[i].offset) {
            damaged("two of its parts overlap");
        }
    }
    readDirectoryAhead({grams, entries, keys});
    readPapers(entries, keys);
}

// Opening reads the papers and their keys, and each search looks its grams up in the gram table
// by halves: scattered small reads, each a seek on a disc. Read ahead together in file order
// (the writer puts them side by side at the end), they cost one.
void IndexReader::State::readDirectoryAhead(std::vector<Section> parts) const {
    for (const auto& [offset, size] : directoryRuns(std::move(parts))) {
        file->readAhead(offset, size);
    }
}

std::vector<std::pair<std::uint64_t, std::uint64_t>>
IndexReader::State::directoryRuns(std::vector<Section> parts) {
    std::sort(parts.begin(), parts.end(),
              [](const Section& a, const Section& b) { return a.offset < b.offset; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    for (const Section& part : parts) {
        if (runs.empty() || part.offset > runs.back().first + runs.back().second + kNearBytes) {
            runs.emplace_back(part.offset, 0);
        }
        runs.back().second =
            std::max(runs.back().second, part.offset + part.size - runs.back().first);
    }
    return runs;
}

void IndexReader::State::readPapers(const Section& entries, const Section& keys) {
    std::vector<std::uint8_t> entryBuffer;
    std::vector<std::uint8_t> keyBuffer;
    const auto keyBytes = file->read(keys.offset, static_cast<std::size_t>(keys.size), keyBuffer);
    const auto bytes =
        file->read(entries.offset, static_cast<std::size_t>(entries.size), entryBuffer);
    const std::size_t count = bytes.size() / format::kPaperEntrySize;
    papers.resize(count);
    // Each paper's key and text start where the previous one's end: none can share a byte.
    std::uint64_t keyBegin = 0;
    std::uint64_t textBegin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + i * format::kPaperEntrySize;
        PaperRecord& p = papers[i];
        namespace f = format::paper;
        p.id = format::load<std::int32_t>(e + f::kIdAt);
        p.textSize = format::load<std::uint32_t>(e + f::kTextSizeAt);
        // Only compared with places: any value is safe, a wrong one merely finds less.
        p.foldedLength = format::load<std::uint32_t>(e + f::kFoldedLengthAt);
        const auto keyEnd = format::load<std::uint64_t>(e + f::kKeyEndAt);
        const auto textEnd = format::load<std::uint64_t>(e + f::kTextEndAt);
        if (keyEnd < keyBegin || keyEnd > keys.size || keyEnd - keyBegin > format::kMaxKeyBytes ||
            textEnd < textBegin || textEnd > texts.size ||
            textEnd - textBegin > std::numeric_limits<std::uint32_t>::max() ||
            p.textSize > format::kMaxTextBytes ||
            p.textSize > (textEnd - textBegin) * format::kMaxInflation ||
            (p.textSize == 0) != (textEnd == textBegin)) {
            damaged("paper " + std::to_string(p.id) + " is out of bounds");
        }
        p.textBegin = textBegin;
        p.packedSize = static_cast<std::uint32_t>(textEnd - textBegin);
        p.key = text::fromUtf8(std::string_view(
            reinterpret_cast<const char*>(keyBytes.data() + keyBegin), keyEnd - keyBegin));
        keyBegin = keyEnd;
        textBegin = textEnd;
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

std::uint64_t IndexReader::State::lowerBound(std::uint64_t gram,
                                             std::vector<std::uint8_t>& buffer) const {
    std::uint64_t low = 0;
    std::uint64_t high = gramCount;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const auto found = format::load<std::uint64_t>(
            file->read(grams.offset + middle * format::kGramEntrySize, 8, buffer).data());
        if (found < gram) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::pair<std::uint64_t, IndexReader::State::GramEntry>
IndexReader::State::entryAt(std::uint64_t index, std::vector<std::uint8_t>& buffer) const {
    const auto endOf = [&](std::uint64_t entry) {
        return format::load<std::uint64_t>(
            file->read(grams.offset + entry * format::kGramEntrySize + 8, 8, buffer).data());
    };
    const std::uint8_t* e =
        file->read(grams.offset + index * format::kGramEntrySize, format::kGramEntrySize, buffer)
            .data();
    const auto gram = format::load<std::uint64_t>(e);
    const auto end = format::load<std::uint64_t>(e + 8);
    GramEntry entry{0, 0, format::load<std::uint32_t>(e + 16), format::load<std::uint32_t>(e + 20)};
    entry.begin = index == 0 ? 0 : endOf(index - 1);
    // A directory entry takes two bytes at least.
    if (entry.begin > end || end > postings.size ||
        end - entry.begin > std::numeric_limits<std::size_t>::max() ||
        entry.directorySize > end - entry.begin || entry.papers > papers.size() ||
        entry.papers > entry.directorySize / 2) {
        damaged("a gram's postings lie outside it");
    }
    entry.size = end - entry.begin;
    return {gram, entry};
}

std::optional<IndexReader::State::GramEntry>
IndexReader::State::findGram(std::uint64_t gram, std::vector<std::uint8_t>& buffer) const {
    const std::uint64_t index = lowerBound(gram, buffer);
    if (index == gramCount) {
        return std::nullopt;
    }
    const auto [found, entry] = entryAt(index, buffer);
    if (found != gram) {
        return std::nullopt;
    }
    return entry;
}

std::vector<IndexReader::State::GramEntry>
IndexReader::State::gramsIn(format::GramRange range, std::vector<std::uint8_t>& buffer) const {
    std::vector<GramEntry> found;
    std::uint64_t previous = 0;
    for (std::uint64_t index = lowerBound(range.first, buffer); index < gramCount; ++index) {
        const auto [gram, entry] = entryAt(index, buffer);
        if (gram > range.last) {
            break;
        }
        // The table is in ascending order: a gram out of it would be missed, or met twice.
        if (!found.empty() && gram <= previous) {
            damaged("its grams are out of order");
        }
        previous = gram;
        found.push_back(entry);
    }
    return found;
}

// The papers whose folded text holds the run, ascending. A single code point or a pair is found
// in the directory of its gram. For a longer run, the trigrams at every third place of it, and
// its last, cover each of its characters: a paper holds the run exactly where they all stand at
// their places in it.
std::vector<std::uint32_t> IndexReader::State::papersHolding(const std::u32string& run,
                                                             std::size_t& cursorsLeft,
                                                             bool& complete,
                                                             const std::stop_token& stop) const {
    std::vector<std::uint32_t> found;
    const auto paperCount = static_cast<std::uint32_t>(papers.size());
    const auto broken = [this] { damaged("a gram's postings cannot be read"); };
    if (run.size() < 3) {
        std::vector<std::uint8_t> buffer;
        const auto entry = findGram(
            run.size() == 1 ? format::single(run[0]) : format::pair(run[0], run[1]), buffer);
        if (!entry) {
            return found;
        }
        TrigramCursor cursor(file->read(postings.offset + entry->begin,
                                        static_cast<std::size_t>(entry->size), buffer),
                             entry->directorySize, 0);
        while (cursor.nextPaper(paperCount, broken)) {
            found.push_back(cursor.paper());
        }
        return found;
    }
    std::vector<std::uint32_t> offsets = coveringOffsets(run.size());
    // Past the search's share of trigrams, some of them spread over the run find a superset.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(cursorsLeft, offsets.size()));
    if (allowed < offsets.size()) {
        std::vector<std::uint32_t> some;
        for (std::size_t i = 0; i < allowed; ++i) {
            some.push_back(
                offsets[i * (offsets.size() - 1) / std::max<std::size_t>(1, allowed - 1)]);
        }
        offsets = std::move(some);
        complete = false;
    }
    cursorsLeft -= std::min(cursorsLeft, offsets.size());
    std::vector<PlacedGram> lists;
    std::vector<std::uint8_t> buffer;
    for (const std::uint32_t o : offsets) {
        const auto entry = findGram(format::trigram(run[o], run[o + 1], run[o + 2]), buffer);
        if (!entry) {
            return found;
        }
        lists.push_back({*entry, o, false, {}});
    }
    return placedPapers({std::move(lists)}, {run.size()}, stop);
}

// The trigrams' places in a run of `length` code points (3 or more) that cover each of its
// characters: every third, and the last.
std::vector<std::uint32_t> IndexReader::State::coveringOffsets(std::size_t length) {
    std::vector<std::uint32_t> offsets;
    for (std::size_t o = 0; o + 3 <= length; o += 3) {
        offsets.push_back(static_cast<std::uint32_t>(o));
    }
    if (offsets.back() != length - 3) {
        offsets.push_back(static_cast<std::uint32_t>(length - 3));
    }
    return offsets;
}

bool IndexReader::State::addPiece(const std::u32string& piece, std::uint32_t offset,
                                  std::vector<PlacedGram>& lists) const {
    std::vector<std::uint8_t> buffer;
    if (piece.size() >= 3) {
        for (const std::uint32_t o : coveringOffsets(piece.size())) {
            const auto entry =
                findGram(format::trigram(piece[o], piece[o + 1], piece[o + 2]), buffer);
            if (!entry) {
                return false;
            }
            lists.push_back({*entry, offset + o, false, {}});
        }
        return true;
    }
    const bool single = piece.size() == 1;
    const auto entry =
        findGram(single ? format::single(piece[0]) : format::pair(piece[0], piece[1]), buffer);
    if (!entry) {
        return false;
    }
    lists.push_back({*entry, offset, true,
                     gramsIn(single ? format::trigramsStartingWith(piece[0])
                                    : format::trigramsStartingWith(piece[0], piece[1]),
                             buffer)});
    return true;
}

// The papers in whose folded text each segment stands in turn, none overlapping the one
// before, ascending. A segment stands at a place where all its lists stand at their places in
// it, and ends within the text; its earliest place after the one before will do. The cursors
// walk the directories side by side, each segment's rarest leading, and read places only in
// the papers that hold every gram, and there only until the segments are placed.
std::vector<std::uint32_t>
IndexReader::State::placedPapers(std::vector<std::vector<PlacedGram>> segments,
                                 const std::vector<std::size_t>& lengths,
                                 const std::stop_token& stop) const {
    std::vector<std::uint32_t> found;
    const auto paperCount = static_cast<std::uint32_t>(papers.size());
    const auto broken = [this] { damaged("a gram's postings cannot be read"); };
    // A gram read more than once is read once (where the file is read rather than mapped, its
    // bytes are held once); the trigrams that start with a short piece lie side by side and are
    // read as one.
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<std::pair<GramEntry, std::span<const std::uint8_t>>> read;
    const auto postingsOf = [&](const GramEntry& entry) {
        for (const auto& [e, bytes] : read) {
            if (e.begin == entry.begin && e.size == entry.size) {
                return bytes;
            }
        }
        buffers.emplace_back();
        read.emplace_back(entry, file->read(postings.offset + entry.begin,
                                            static_cast<std::size_t>(entry.size), buffers.back()));
        return read.back().second;
    };
    std::vector<PlaceCursor> cursors;
    std::vector<std::size_t> ends; // of each segment's cursors
    for (auto& lists : segments) {
        std::sort(lists.begin(), lists.end(), [](const PlacedGram& a, const PlacedGram& b) {
            return a.entry.papers < b.entry.papers;
        });
        for (const PlacedGram& list : lists) {
            const TrigramCursor own(postingsOf(list.entry), list.entry.directorySize, list.offset);
            if (list.shortPiece && list.startingWith.empty()) {
                // No trigram starts with it: it is nowhere.
                return found;
            }
            if (!list.shortPiece) {
                cursors.emplace_back(own);
                continue;
            }
            const GramEntry& first = list.startingWith.front();
            const GramEntry& last = list.startingWith.back();
            buffers.emplace_back();
            const auto all = file->read(
                postings.offset + first.begin,
                static_cast<std::size_t>(last.begin + last.size - first.begin), buffers.back());
            std::vector<TrigramCursor> trigrams;
            trigrams.reserve(list.startingWith.size());
            for (const GramEntry& e : list.startingWith) {
                trigrams.emplace_back(all.subspan(static_cast<std::size_t>(e.begin - first.begin),
                                                  static_cast<std::size_t>(e.size)),
                                      e.directorySize, list.offset);
            }
            cursors.emplace_back(own,
                                 std::make_unique<StartingWith>(std::move(trigrams), paperCount));
        }
        ends.push_back(cursors.size());
    }
    const auto nextPaper = [&](PlaceCursor& c) { return c.nextPaper(paperCount, broken); };
    const auto paperOf = [](const PlaceCursor& c) { return c.paper(); };
    const auto nextStart = [&](PlaceCursor& c) { return c.nextStart(broken); };
    const auto startOf = [](const PlaceCursor& c) { return c.start(); };
    // Each segment's first place at or after `from` that ends within the text; false when it
    // has none (a later place ends later still).
    const auto place = [&](std::span<PlaceCursor> segment, std::uint64_t from, std::uint64_t length,
                           std::uint64_t textLength) {
        for (PlaceCursor& c : segment) {
            do {
                if (!nextStart(c)) {
                    return false;
                }
            } while (c.start() < from);
        }
        return leapfrog(segment, startOf, nextStart) && segment[0].start() + length <= textLength;
    };
    for (PlaceCursor& c : cursors) {
        if (!nextPaper(c)) {
            return found;
        }
    }
    const std::span<PlaceCursor> all(cursors);
    while (!stop.stop_requested() && leapfrog(all, paperOf, nextPaper)) {
        const std::uint32_t textLength = papers[cursors[0].paper()].foldedLength;
        for (PlaceCursor& c : cursors) {
            c.setTextLength(textLength);
        }
        std::uint64_t from = 0;
        bool placed = true;
        for (std::size_t s = 0; s < segments.size() && placed; ++s) {
            const std::size_t begin = s == 0 ? 0 : ends[s - 1];
            const auto segment = all.subspan(begin, ends[s] - begin);
            placed = place(segment, from, lengths[s], textLength);
            from = placed ? segment[0].start() + std::uint64_t{lengths[s]} : 0;
        }
        if (placed) {
            found.push_back(cursors[0].paper());
        }
        if (!nextPaper(cursors[0])) {
            break;
        }
    }
    return found;
}

// The papers whose text matches a placeable pattern, ascending; nothing when it needs more
// trigrams than a search may read, or, unless told otherwise, when placing it would read more
// than comparing its candidates' texts (about as many as its rarest gram's papers).
std::optional<std::vector<std::uint32_t>>
IndexReader::State::placedMatches(const TextQuery& query, Answering answering,
                                  const std::stop_token& stop) const {
    std::vector<std::vector<PlacedGram>> segments;
    std::vector<std::size_t> lengths;
    std::size_t trigrams = 0;
    for (const TextQuery::Segment& segment : query.segments) {
        std::vector<PlacedGram> lists;
        for (const auto& piece : segment.pieces) {
            if (!addPiece(piece.text, static_cast<std::uint32_t>(piece.offset), lists)) {
                return std::vector<std::uint32_t>{};
            }
        }
        for (const PlacedGram& list : lists) {
            trigrams += list.shortPiece ? 0 : 1;
        }
        segments.push_back(std::move(lists));
        lengths.push_back(segment.length);
    }
    if (trigrams > kMaxCursors) {
        return std::nullopt;
    }
    if (answering == Answering::Automatic && !papers.empty()) {
        std::uint64_t placing = 0;
        std::uint64_t rarest = papers.size();
        for (const auto& lists : segments) {
            for (const PlacedGram& list : lists) {
                placing += list.bytes();
                rarest = std::min<std::uint64_t>(rarest, list.entry.papers);
            }
        }
        if (placing > rarest * (texts.size / papers.size())) {
            return std::nullopt;
        }
    }
    return placedPapers(std::move(segments), lengths, stop);
}

// The papers that may match the query, ascending: those that hold every run.
std::vector<std::uint32_t> IndexReader::State::candidates(const TextQuery& query, bool& complete,
                                                          const std::stop_token& stop) const {
    std::size_t cursorsLeft = kMaxCursors;
    std::vector<std::uint32_t> found =
        papersHolding(query.runs.front(), cursorsLeft, complete, stop);
    for (std::size_t r = 1; r < query.runs.size() && !found.empty(); ++r) {
        if (cursorsLeft == 0 && query.runs[r].size() >= 3) {
            complete = false;
            continue;
        }
        const std::vector<std::uint32_t> more =
            papersHolding(query.runs[r], cursorsLeft, complete, stop);
        std::vector<std::uint32_t> both;
        std::set_intersection(found.begin(), found.end(), more.begin(), more.end(),
                              std::back_inserter(both));
        found = std::move(both);
    }
    return found;
}

std::string_view IndexReader::State::packedText(const PaperRecord& paper,
                                                std::vector<std::uint8_t>& buffer) const {
    const auto bytes = file->read(texts.offset + paper.textBegin, paper.packedSize, buffer);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string IndexReader::State::utf8Text(const PaperRecord& paper) const {
    std::vector<std::uint8_t> buffer;
    std::string utf8;
    if (!format::decompress(packedText(paper, buffer), paper.textSize, utf8)) {
        damaged("the text of paper " + std::to_string(paper.id) + " cannot be read");
    }
    return utf8;
}

// The candidates whose texts match the pattern. Decompressing the texts is most of the time a
// scan takes: they are compared side by side on several cores, each worker with a pattern and
// buffers of its own (a LikePattern is for one thread at a time), reading its candidates' bytes
// where they lie.
std::vector<TextMatch> IndexReader::State::scan(const std::vector<std::uint32_t>& candidates,
                                                const std::u16string& pattern,
                                                const std::stop_token& stop) const {
    struct Worker {
        std::unique_ptr<search::LikePattern> pattern;
        std::vector<std::uint8_t> buffer;
        std::string utf8;
        std::exception_ptr failure;
    };
    enum : std::uint8_t { kNoMatch, kMatch, kDamaged };
    const unsigned count = platform::workerCount(candidates.size());
    std::vector<Worker> workers(count);
    std::vector<std::uint8_t> outcome(candidates.size(), kNoMatch);
    platform::runBlocks(candidates.size(), count, [&](std::size_t i, unsigned w) {
        Worker& worker = workers[w];
        if (worker.failure || stop.stop_requested()) {
            return;
        }
        const PaperRecord& paper = papers[candidates[i]];
        try {
            if (!worker.pattern) {
                worker.pattern = std::make_unique<search::LikePattern>(pattern);
            }
            // The pattern starts and ends with '%': a prefix that matches will do.
            const auto inflated =
                format::decompressFinding(packedText(paper, worker.buffer), paper.textSize,
                                          worker.utf8, [&](std::size_t prefix) {
                                              return worker.pattern->matches(text::fromUtf8(
                                                  std::string_view(worker.utf8).substr(0, prefix)));
                                          });
            outcome[i] = inflated == format::Inflated::Damaged ? kDamaged
                         : inflated == format::Inflated::Found ? kMatch
                                                               : kNoMatch;
        } catch (...) { // out of memory, or a read that failed
            worker.failure = std::current_exception();
        }
    });
    for (Worker& worker : workers) {
        if (worker.failure) {
            std::rethrow_exception(worker.failure);
        }
    }
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (outcome[i] == kDamaged) {
            damaged("the text of paper " + std::to_string(papers[candidates[i]].id) +
                    " cannot be read");
        }
        if (outcome[i] == kMatch) {
            found.push_back(candidates[i]);
        }
    }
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

IndexReader::IndexReader(const std::filesystem::path& path, Answering answering)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = path;
    s.answering = answering;
    s.file = std::make_unique<IndexFile>(path);
    s.readHeader();
}

IndexReader::~IndexReader() = default;

std::vector<TextMatch> IndexReader::search(std::u16string_view searchText) const {
    return search(searchText, std::stop_token());
}

std::vector<TextMatch> IndexReader::search(std::u16string_view searchText,
                                           std::stop_token stop) const {
    const State& s = *m_state;
    const TextQuery query = makeTextQuery(searchText);
    std::vector<TextMatch> result;
    if (query.matchesAll) {
        result = s.matches(s.byId);
    } else if (query.runs.empty()) {
        result = s.scan(s.byId, query.pattern, stop);
    } else if (auto placed = query.exact || !query.placeable || s.answering == Answering::ByTexts
                                 ? std::nullopt
                                 : s.placedMatches(query, s.answering, stop)) {
        result = s.matches(std::move(*placed));
    } else {
        bool complete = true;
        std::vector<std::uint32_t> found = s.candidates(query, complete, stop);
        result = query.exact && complete ? s.matches(std::move(found))
                                         : s.scan(found, query.pattern, stop);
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

IndexReader::Sources IndexReader::sources() const {
    const State& s = *m_state;
    Sources result;
    if (s.sources.size == 0) {
        return result;
    }
    std::vector<std::uint8_t> buffer;
    const auto bytes =
        s.file->read(s.sources.offset, static_cast<std::size_t>(s.sources.size), buffer);
    const auto entry = [&](std::size_t i) -> std::optional<FileStamp> {
        const std::uint8_t* e = bytes.data() + i * format::kSourceEntrySize;
        const auto size = format::load<std::uint64_t>(e);
        if (size == format::kNotRecorded) {
            return std::nullopt;
        }
        return FileStamp{size, format::load<std::uint64_t>(e + 8)};
    };
    result.catalogue = entry(0);
    for (const std::uint32_t paper : s.byId) {
        if (const auto stamp = entry(std::size_t{paper} + 1)) {
            result.papers.emplace_back(s.papers[paper].id, *stamp);
        }
    }
    s.checkReads();
    return result;
}

MediumReads IndexReader::firstSearchReads(const MediumProfile& medium) const {
    const State& s = *m_state;
    // The postings of the two largest grams: a common word's trigrams are among them, and a
    // rarer text's lists are shorter. The gram table was read whole at opening.
    std::uint64_t largest[2] = {0, 0};
    std::vector<std::uint8_t> buffer;
    std::uint64_t begin = 0;
    constexpr std::uint64_t kEntriesRead = 4096;
    for (std::uint64_t first = 0; first < s.gramCount; first += kEntriesRead) {
        const std::uint64_t count = std::min(kEntriesRead, s.gramCount - first);
        const auto bytes =
            s.file->read(s.grams.offset + first * format::kGramEntrySize,
                         static_cast<std::size_t>(count * format::kGramEntrySize), buffer);
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto end =
                format::load<std::uint64_t>(bytes.data() + i * format::kGramEntrySize + 8);
            const std::uint64_t size = end >= begin ? std::min(end - begin, s.postings.size) : 0;
            begin = end;
            if (size > largest[1]) {
                largest[1] = std::min(size, largest[0]);
                largest[0] = std::max(size, largest[0]);
            }
        }
    }
    s.checkReads();
    MediumReads reads;
    for (const std::uint64_t size : largest) {
        if (size > 0) {
            // The directory after the places is read first, then the places: a seek back.
            reads += sequentialRead(size, medium);
            reads.seeks += 1;
        }
    }
    return reads;
}

MediumReads IndexReader::openingReads(const MediumProfile& medium) const {
    const State& s = *m_state;
    MediumReads reads = sequentialRead(format::kHeaderSize, medium);
    for (const auto& run : State::directoryRuns({s.grams, s.entries, s.keys})) {
        reads += sequentialRead(run.second, medium);
    }
    return reads;
}

std::int64_t IndexReader::builtAt() const {
    return m_state->builtAt;
}

} // namespace textindex
