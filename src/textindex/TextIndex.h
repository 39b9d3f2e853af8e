#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textindex/Medium.h"

namespace textindex {

// The index of the papers' text, beside the catalogue in the program folder. The organiser's
// tool writes it; the browser only reads it.
inline constexpr char kFileName[] = "data-text.idx";

// The index file of a program folder (which ends in a path separator, or not).
std::filesystem::path indexPath(const std::filesystem::path& programFolder);

// A failure to read or write an index: missing, not an index of ours, of another format
// version, damaged, or unwritable. what() is English, for the tool and for logs; the browser
// shows its own Persian text.
class IndexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index of ours of another format version, which the tool must write again.
class IndexVersionError : public IndexError {
public:
    using IndexError::IndexError;
};

// One paper as the index holds it.
struct IndexedPaper {
    std::int32_t id = 0;     // the catalogue row's id
    std::u16string paperKey; // the row's paper key as stored ("oral\...", without ".pdf")
};

// A file as an index was made from it: its size in bytes and a hash of its bytes (XXH64, seed 0;
// the organiser's tool computes it), so that a later check can tell a changed file from a copy.
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const FileStamp&) const = default;
};

// A paper's text made ready for an index: the part of adding it that needs no index (white
// space, folding, compression), so that several threads can prepare texts while one adds them.
class PreparedText {
public:
    // Whether the paper holds no text.
    bool empty() const { return m_length == 0; }
    // The bytes it holds on the heap, for a caller that bounds how many wait to be added.
    std::size_t heapBytes() const {
        return m_packed.capacity() + m_grams.capacity() * sizeof(Gram) + m_places.capacity();
    }

private:
    friend class IndexWriter;
    // One gram of the folded text and its places, m_places[begin, begin + size).
    struct Gram {
        std::uint64_t gram = 0;
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    std::string m_packed; // the stored form's UTF-8, compressed
    std::size_t m_length = 0;
    std::uint32_t m_foldedLength = 0; // in code points
    std::vector<Gram> m_grams;        // ascending
    std::string m_places;             // the places of all of them, as the index holds them
};

// Writes a new index. Nothing reaches `path` until commit(): the index is built in a temporary
// file beside it and renamed over it at the end, so that a failed or interrupted build leaves
// the previous index as it was. Its memory stays within a fixed budget whatever the number of
// papers (a few dozen bytes a paper aside): the places of the papers' grams are spilled in
// sorted runs to temporary files beside the target (named as the index's own temporary file,
// with ".run-N" or ".grams" after it), merged at commit() and removed whatever happens.
class IndexWriter {
public:
    explicit IndexWriter(std::filesystem::path path);
    // With the bytes of places held before a spill (for tests: the default is 48 MiB).
    IndexWriter(std::filesystem::path path, std::size_t spillBudget);
    ~IndexWriter();
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    // Adds one paper's text as extracted (pages joined by line breaks). Runs of white space,
    // line breaks included, count as one space, since a line's end in a PDF is layout, not
    // text. An empty text records a paper that holds no text. Ids are unique.
    // `file`, when given, is the paper's file as it was read.
    void add(std::int32_t id, std::u16string_view paperKey, std::u16string_view text,
             std::optional<FileStamp> file = std::nullopt);
    // The same in two steps: prepare() may run on any thread, for the texts of several papers at
    // once; add() takes what it made. Throws IndexError for a text too long for an index.
    static PreparedText prepare(std::u16string_view text);
    void add(std::int32_t id, std::u16string_view paperKey, const PreparedText& text,
             std::optional<FileStamp> file = std::nullopt);
    // Records the catalogue file the papers' rows were read from.
    void recordCatalogue(FileStamp file);
    // Finishes the index and puts it in place.
    void commit();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A paper that a text search matched.
struct TextMatch {
    std::int32_t id = 0;
    std::u16string paperKey;
};

// An index opened read-only. Opening checks that the file is an index of ours, of this format;
// every later call may still find damage and throw IndexError. The const calls may run on any
// thread, several at once. What one search takes, in memory and in time, is bounded by a small
// multiple of the file's size, whatever the file holds.
class IndexReader {
public:
    // How a search that could be answered either way is: by where its pieces stand in the
    // texts, or by comparing the texts that hold them with it. Automatic takes the way that
    // reads less; tests ask for each.
    enum class Answering { Automatic, ByPlaces, ByTexts };
    // Throws IndexError when the file is missing, foreign, of another version, or damaged.
    explicit IndexReader(const std::filesystem::path& path,
                         Answering answering = Answering::Automatic);
    ~IndexReader();
    IndexReader(const IndexReader&) = delete;
    IndexReader& operator=(const IndexReader&) = delete;

    // The papers whose text matches "%" + searchText + "%" under the search's comparison rules
    // (search/LikePattern.h), in ascending id order. The search text is data only.
    std::vector<TextMatch> search(std::u16string_view searchText) const;
    // The same, stopping early once `stop` is requested (looked at often enough that a search
    // stops within milliseconds): what it then returns is incomplete, and the caller, who asked
    // for the stop, discards it.
    std::vector<TextMatch> search(std::u16string_view searchText, std::stop_token stop) const;

    // A paper's text as added (white space runs made one space), or nothing when the index has
    // no paper with this id.
    std::optional<std::u16string> paperText(std::int32_t id) const;

    // Every paper, in ascending id order, with whether its text is empty (for the tool's check).
    struct PaperState {
        IndexedPaper paper;
        bool hasText = false;
    };
    std::vector<PaperState> papers() const;

    // The files the index was made from (for the tool's check; a search never reads them): the
    // catalogue's, and each paper's by id, nothing for a file not recorded.
    struct Sources {
        std::optional<FileStamp> catalogue;
        std::vector<std::pair<std::int32_t, FileStamp>> papers; // ascending id
    };
    Sources sources() const;

    // When the index was built, as seconds since 1970 (UTC).
    std::int64_t builtAt() const;

    // What opening the index reads of the medium it is on, and what a first search of a common
    // word reads after it (the postings of the two largest grams), for the organiser's estimate
    // of a search from a disc or a stick.
    MediumReads openingReads(const MediumProfile& medium) const;
    MediumReads firstSearchReads(const MediumProfile& medium) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace textindex
