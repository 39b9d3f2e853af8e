#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace catalogue {

// What an entry's building has set so far. Building stops at the first failed read, and the
// entry keeps what was set before it; everything else shows the template's design values.
enum EntryPart : std::uint16_t {
    PartTitle = 1 << 0, // with it the entry shows its picture
    PartAuthors = 1 << 1,
    PartDetails = 1 << 2,
    PartPaperKey = 1 << 3,
    PartId = 1 << 4, // with it the entry's buttons work
    PartsComplete = (1 << 5) - 1,
};

// The texts of an entry.
enum class EntryText : std::uint8_t {
    Title,
    AuthorsLine, // "نویسندگان: " and the authors
    DetailsLine, // its form depends on the fill
    PaperKey,    // "oral\" or "poster\" and the file name
};
inline constexpr std::size_t kEntryTextCount = 4;

// A fixed text that an entry's text starts or ends with ("نویسندگان: ", a folder, the details
// line's labels), kept once for all entries rather than in each.
enum class EntryAffix : std::uint8_t {
    None,
    AuthorsPrefix, // texts::kAuthorsPrefix before
    OralDetails,   // texts::kOralDetails before
    PosterDetails, // texts::kPosterDetails before
    PagesLabel,    // texts::kPagesLabel after
    OralFolder,    // texts::kOralFolder before
    PosterFolder,  // texts::kPosterFolder before
};

// One text of an entry in its pieces: the fixed text before, the text read, the fixed text
// after.
struct EntryTextPieces {
    std::u16string_view before;
    std::u16string_view body;
    std::u16string_view after;

    std::size_t size() const { return before.size() + body.size() + after.size(); }
    std::u16string joined() const;
};

// One entry of the article list, as values. The texts read for it are runs of a text store that
// the entries built together share (a fill makes one store for many entries rather than four
// strings an entry), with the fixed texts around them named, not stored; copying an entry copies
// no text.
class ArticleEntry {
public:
    EntryTextPieces pieces(EntryText which) const;
    std::u16string text(EntryText which) const { return pieces(which).joined(); }
    std::u16string title() const { return text(EntryText::Title); }
    std::u16string authorsLine() const { return text(EntryText::AuthorsLine); }
    std::u16string detailsLine() const { return text(EntryText::DetailsLine); }
    std::u16string paperKey() const { return text(EntryText::PaperKey); }

    // Sets one text to a copy of value, in a store of this entry's own (for entries made one
    // at a time; a fill builds through EntryStore instead).
    void setText(EntryText which, std::u16string_view value);

    std::int32_t id() const { return m_id; }
    void setId(std::int32_t id) { m_id = id; }

    std::uint16_t parts = 0; // EntryPart bits

    bool has(EntryPart part) const { return (parts & part) != 0; }
    bool complete() const { return parts == PartsComplete; }

    // The store that holds the texts read (entries built together share one), or nullptr.
    const std::u16string* store() const { return m_store.get(); }

private:
    friend class EntryStore;
    // The affix in the top bits of the length: a text read is far shorter than 2^28 characters
    // (a memo holds at most 2^23).
    static constexpr unsigned kAffixShift = 28;
    static constexpr std::uint32_t kLengthMask = (std::uint32_t{1} << kAffixShift) - 1;
    struct Run {
        std::uint32_t offset = 0;
        std::uint32_t lengthAndAffix = 0;
    };
    std::int32_t m_id = 0;
    std::shared_ptr<const std::u16string> m_store;
    std::array<Run, kEntryTextCount> m_runs{};
};

// The text store of entries built together. Texts are appended in place and the entry keeps
// where they lie, so a store grows while its entries are built and is read only afterwards.
class EntryStore {
public:
    // Room made for so many characters (room never written is no memory taken).
    explicit EntryStore(std::size_t reserve = 0);

    // Makes entry one of this store's, its texts empty.
    void adopt(ArticleEntry& entry) const;
    // Marks where the next text starts; the text is then appended to text().
    std::size_t mark() const { return m_text->size(); }
    std::u16string& text() { return *m_text; }
    // Sets which text of entry to what text() holds from mark on, with the fixed text affix
    // around it. False, with text() cut back to mark, when the store has outgrown what an
    // entry can point into.
    [[nodiscard]] bool close(ArticleEntry& entry, EntryText which, std::size_t mark,
                             EntryAffix affix = EntryAffix::None) const;
    // Sets which text of entry to a copy of value with affix around it; false as for close().
    [[nodiscard]] bool set(ArticleEntry& entry, EntryText which, std::u16string_view value,
                           EntryAffix affix = EntryAffix::None);
    // True once the store is big enough that new entries had better go into another one.
    bool full() const { return m_text->size() > kFullSize; }

private:
    static constexpr std::size_t kFullSize = std::size_t{1} << 28;
    std::shared_ptr<std::u16string> m_text;
};

} // namespace catalogue
