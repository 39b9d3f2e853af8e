#pragma once

#include "catalogue/ArticleEntry.h"
#include "platform/BlockRunner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

// A fill reads its table in blocks of this many data pages, the blocks side by side on several
// cores (platform::runBlocks); a small table is one block, read on the calling thread alone.
inline constexpr std::size_t kBlockPages = 32;

// What a fill's failure concerns.
enum class ErrorKind {
    File,       // the catalogue file: missing, unreadable, damaged, or not of articles
    Field,      // a field of a row: missing, or of a type it cannot be read as
    Conversion, // a text that is no number
};

// Every failure of a fill, with the message the user is shown and its kind, which the start-up
// error box names.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, ErrorKind kind) : std::runtime_error(message), m_kind(kind) {}
    ErrorKind kind() const { return m_kind; }

private:
    ErrorKind m_kind;
};

// A paper whose text a search matched, as the index of the papers' text names it: the row's id
// and its paper key ("oral\\" or "poster\\" and the file name).
struct PaperTextMatch {
    std::int32_t id = 0;
    std::u16string paperKey;
};

// The match of `matches` (ascending by id) with this id, or nullptr. It names the row's paper
// only when its paper key is the row's too.
const PaperTextMatch* findPaperTextMatch(const std::vector<PaperTextMatch>& matches,
                                         std::int32_t id);

// Which fields a search looks in.
struct SearchFields {
    bool title = true;
    bool authors = true;
    // The papers whose text matched, in ascending id order, or nullptr when the search does not
    // look in the papers' text. A row is one of them when its id and its paper key both agree:
    // an index made for an earlier catalogue may give an id to another paper.
    const std::vector<PaperTextMatch>* paperText = nullptr;
};

class Connection;

// The catalogue "data.mdb" of one program folder. The connection (the file opened read-only,
// with writers shut out) is made by the first fill and held until the object is destroyed.
class Catalogue {
public:
    // programFolder ends in a path separator, as the program derives it.
    explicit Catalogue(std::string programFolder);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    const std::string& programFolder() const { return m_programFolder; }

    // The user's decimal separator, used when a floating column is read as text.
    void setDecimalSeparator(char16_t separator) { m_decimalSeparator = separator; }

    // The start-up load: every row in ascending id order, each built as a start-up listing
    // entry and appended to out. On a failed read the entry under construction is appended
    // with what it had, and Error is thrown. Its workers leave spareCores cores free for what
    // the caller does meanwhile (the window being built beside it).
    void loadListing(std::vector<ArticleEntry>& out, unsigned spareCores = 0);
    // Called on another thread while loadListing runs (the window waiting for the load it
    // started): reads rows for it, and returns once none is left to take. What loadListing
    // gives and throws stays the same.
    void helpLoading() { m_loadingHelp.help(); }

    // One search: the rows whose chosen fields match "%" + text + "%", or whose paper is one of
    // fields.paperText, in storage order, each built as a search-result entry and appended to
    // out; failures as for loadListing. The text is only ever data for the comparison. With no
    // field chosen nothing matches.
    void search(std::u16string_view text, SearchFields fields, std::vector<ArticleEntry>& out);

    class PendingSearch;
    // A search whose papers' text matches are still to come (the index being searched on
    // another thread): reads the rows now, matches the chosen fields and builds their entries,
    // and builds ahead, within a bound, the entries of rows that only the matches may add, so
    // that what is left once they come is mostly choosing among entries already built. Nothing
    // is thrown here; every failure comes from PendingSearch::finish, as search() gives it.
    // fields.paperText is not looked at: the matches come with finish(). The search holds no
    // more than about 2 MB of entries built ahead, however large the catalogue.
    PendingSearch beginSearch(std::u16string_view text, SearchFields fields);

private:
    Connection& connection();

    std::string m_programFolder;
    char16_t m_decimalSeparator = u'.';
    platform::BlockRunHelp m_loadingHelp;
    std::unique_ptr<Connection> m_connection;
};

// A search begun by Catalogue::beginSearch; its catalogue outlives it.
class Catalogue::PendingSearch {
public:
    PendingSearch(PendingSearch&&) noexcept;
    PendingSearch& operator=(PendingSearch&&) noexcept;
    ~PendingSearch();

    // Appends and throws what catalogue.search(text, fields, out) would, for the text this
    // search began with: at once from what was prepared when fields chooses the fields it began
    // with, by that search otherwise. Once only.
    void finish(SearchFields fields, std::vector<ArticleEntry>& out);

    struct State;

private:
    friend class Catalogue;
    explicit PendingSearch(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace catalogue
