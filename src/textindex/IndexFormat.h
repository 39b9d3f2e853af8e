#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What an index file holds, shared by the writer and the reader.
namespace textindex::format {

// PRAGMA application_id: "PDTX", so that no other SQLite file passes for an index.
inline constexpr std::int32_t kApplicationId = 0x50445458;
// PRAGMA user_version: raised whenever the tables or what they hold change.
inline constexpr std::int32_t kVersion = 1;

// The statements that make the tables; the reader compares an index's schema with them.
inline constexpr char kMetaTable[] = "CREATE TABLE meta(format INTEGER NOT NULL, "
                                     "built_at INTEGER NOT NULL)";
// length: the UTF-8 size of the text, which `text` holds compressed with zlib.
inline constexpr char kPapersTable[] = "CREATE TABLE papers(id INTEGER PRIMARY KEY, "
                                       "key TEXT NOT NULL, length INTEGER NOT NULL, "
                                       "text BLOB NOT NULL)";
// The folded texts, rowid = papers.id. Contentless: the texts are in papers.
inline constexpr char kFtsTable[] =
    "CREATE VIRTUAL TABLE fts USING fts5(t, tokenize='trigram case_sensitive 1', "
    "detail=full, content='')";
// The tables FTS5 makes for fts.
inline constexpr const char* kFtsShadowTables[] = {"fts_data", "fts_idx", "fts_docsize",
                                                   "fts_config"};

// Bounds of what one paper may hold, in UTF-8 bytes: far above any paper, low enough that a
// damaged length cannot make the reader allocate without limit.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxKeyBytes = 4096;

// The text with each lone surrogate U+FFFD, as UTF-8 would have it.
std::u16string withoutLoneSurrogates(std::u16string_view text);

// A text as the index stores it: each run of white space (Unicode's White_Space) one space,
// none at either end, and a lone surrogate U+FFFD.
std::u16string storedForm(std::u16string_view text);

// The comparison form (search::fold) of a stored text or of a literal part of a search text,
// as UTF-8 for FTS5: a U+0000, which an FTS5 query cannot hold, becomes U+FFFD. `out` is
// cleared first; returns the number of code points.
std::size_t foldedForm(std::u16string_view text, std::string& out);

// zlib, an empty text as nothing; compress() gives nothing when it fails (out of memory).
// decompress() returns false when `packed` is not `length` bytes compressed.
std::string compress(std::string_view text);
bool decompress(std::string_view packed, std::size_t length, std::string& out);

} // namespace textindex::format
