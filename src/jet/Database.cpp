#include "jet/Database.h"

#include "jet/CodePages.h"
#include "jet/JetFormat.h"
#include "jet/LongValueOwners.h"
#include "jet/Rc4.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace jet {

using namespace detail;

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw Error(message);
}

std::string num(std::uint64_t n) {
    return std::to_string(n);
}

// How a column's value is found in a row, worked out once per table.
struct ColumnLayout {
    ColumnType type = ColumnType::Text;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t size = 0;
    bool fixed = false;
    std::uint8_t scale = 0;
};

// A row's place on its page.
struct RowSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The longest chain of moved-row pointers followed before the row counts as damaged; Jet
// re-points the original slot when a row moves again, so real files have chains of one.
constexpr int kMaxMovedRowHops = 8;

// 255 columns with names of 64 characters and 32 indexes take under 64 KB (16 pages); a
// definition over many more pages is damage, and is not copied page after page.
constexpr int kMaxDefinitionPages = 64;

constexpr const char* kUnreadable =
    "a page of the file could not be read, or the file was changed while it was open";

} // namespace

// What the whole reader shares about one open file.
struct DatabaseCore {
    struct Entry {
        std::u16string name;
        std::uint32_t tdefPage = 0;
        bool system = false;
    };

    std::shared_ptr<const PageSource> source;
    const std::atomic<bool>* damage = nullptr; // the source's mark
    std::vector<std::uint8_t> decrypted;       // the pages unmasked, when the file masks them
    std::span<const std::uint8_t> bytes;
    const Format* format = nullptr;
    std::uint32_t pageCount = 0;
    std::uint16_t codePage = 1252;
    std::vector<Entry> tables;
    std::unique_ptr<LongValueOwners> longValueOwners;

    // Throws once the source is marked: what was read may hold zeros where the file's pages
    // could not be read, or pages of another file.
    void checkIntact() const {
        if (damage->load(std::memory_order_acquire)) {
            fail(kUnreadable);
        }
    }

    // What read() returns, once the source is seen unmarked after it. Whatever read() throws
    // gives way to the damage when the source is marked or the file has changed, since that is
    // the cause: a rewritten file reads as a damaged one.
    template <class Read> auto intact(Read&& read) const -> decltype(read()) {
        try {
            auto result = read();
            checkIntact();
            return result;
        } catch (...) {
            source->lookForChanges();
            checkIntact();
            throw;
        }
    }

    // The page, or an error naming what needed it.
    const std::uint8_t* page(std::uint32_t number, const char* what) const {
        if (number >= pageCount) {
            fail(std::string(what) + " refers to page " + num(number) +
                 ", beyond the end of the file (" + num(pageCount) + " pages)");
        }
        return bytes.data() + static_cast<std::size_t>(number) * format->pageSize;
    }

    // The bytes of one slot of a data page, checked against the page and its slot table.
    RowSpan slot(const std::uint8_t* pg, std::uint32_t pageNumber, std::uint32_t index,
                 std::uint32_t slotCount) const {
        const std::size_t table = format->slotTable();
        const std::size_t start = le16(pg + table + 2 * index) & kSlotOffsetMask;
        const std::size_t end =
            index == 0 ? format->pageSize : (le16(pg + table + 2 * (index - 1)) & kSlotOffsetMask);
        if (start < table + 2 * static_cast<std::size_t>(slotCount) || start > end ||
            end > format->pageSize) {
            fail("damaged data page " + num(pageNumber) + ": row " + num(index) +
                 " lies outside the page");
        }
        return {pg + start, end - start};
    }

    // The slot count of a data page, checked against the page size.
    std::uint32_t slotCount(const std::uint8_t* pg, std::uint32_t pageNumber) const {
        const std::uint32_t n = le16(pg + format->dataRowCount);
        if (format->slotTable() + 2 * static_cast<std::size_t>(n) > format->pageSize) {
            fail("damaged data page " + num(pageNumber) + ": its row count " + num(n) +
                 " does not fit the page");
        }
        return n;
    }

    // The row a page/row pointer (row in the low byte, page above) designates; rowCount, when
    // given, gets the number of rows of its page.
    RowSpan pointedRow(std::uint32_t pointer, const char* what,
                       std::uint32_t* rowCount = nullptr) const {
        const std::uint32_t pageNumber = pointer >> 8;
        const std::uint32_t index = pointer & 0xFF;
        const std::uint8_t* pg = page(pageNumber, what);
        if (pg[0] != kPageData) {
            fail(std::string(what) + " refers to page " + num(pageNumber) +
                 ", which is not a data page");
        }
        const std::uint32_t n = slotCount(pg, pageNumber);
        if (index >= n) {
            fail(std::string(what) + " refers to row " + num(index) + " of page " +
                 num(pageNumber) + ", which has " + num(n) + " rows");
        }
        if (rowCount != nullptr) {
            *rowCount = n;
        }
        return slot(pg, pageNumber, index, n);
    }

    // The long-value row a pointer designates, taken for the value `valueId`: a row that
    // already serves another value is damage, whichever value reaches it first.
    RowSpan longValueRow(std::uint32_t pointer, const char* what, std::uint64_t valueId) const {
        std::uint32_t rows = 0;
        const RowSpan row = pointedRow(pointer, what, &rows);
        if (!longValueOwners->claim(pointer >> 8, pointer & 0xFF, rows, valueId)) {
            fail("damaged long value: row " + num(pointer & 0xFF) + " of page " +
                 num(pointer >> 8) + " holds another value too");
        }
        return row;
    }

    void appendText(const std::uint8_t* p, std::size_t n, std::u16string& out) const {
        if (format->version == 3) {
            appendCodePageText(codePage, {p, n}, out);
            return;
        }
        const std::size_t base = out.size();
        out.resize(base + jet4TextBound(p, n));
        out.resize(base + decodeJet4Text(p, n, out.data() + base));
    }

    // The most characters n bytes of Jet 4 text decode to: room made once, and no more.
    static std::size_t jet4TextBound(const std::uint8_t* p, std::size_t n) {
        return n >= 2 && p[0] == 0xFF && p[1] == 0xFE ? n - 2 : n / 2;
    }

    // Jet 4 text (UTF-16LE, or compressed: FF FE, then one-byte characters, each 00 byte
    // switching to two-byte characters and back) decoded into dst, which has room for
    // jet4TextBound(p, n) characters; returns how many it wrote.
    static std::size_t decodeJet4Text(const std::uint8_t* p, std::size_t n, char16_t* dst) {
        char16_t* const start = dst;
        if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
            bool compressed = true;
            std::size_t i = 2;
            while (i < n) {
                if (p[i] == 0) {
                    compressed = !compressed;
                    ++i;
                } else if (compressed) {
                    *dst++ = p[i];
                    ++i;
                } else if (i + 1 < n) {
                    *dst++ = static_cast<char16_t>(le16(p + i));
                    i += 2;
                } else {
                    break;
                }
            }
            return static_cast<std::size_t>(dst - start);
        }
        const std::size_t chars = n / 2;
        if (chars == 0) {
            return 0; // an empty value may have no bytes to point at, and memcpy takes none
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(dst, p, 2 * chars); // the stored form is the machine's
        } else {
            for (std::size_t i = 0; i < chars; ++i) {
                dst[i] = static_cast<char16_t>(le16(p + 2 * i));
            }
        }
        return chars;
    }

    // The bytes of a long value (Memo, OLE) whose 12-byte header is field: a span of the file
    // when the value lies in one piece, else collected into scratch. valueId names the value
    // (LongValueOwners::valueId): the long-value rows it reaches are its own.
    std::span<const std::uint8_t> longValue(std::span<const std::uint8_t> field,
                                            std::vector<std::uint8_t>& scratch,
                                            std::uint64_t valueId) const {
        if (field.empty()) {
            return {};
        }
        if (field.size() < 12) {
            fail("damaged long value: its header is " + num(field.size()) + " bytes long");
        }
        const std::uint32_t head = le32(field.data());
        const std::uint32_t length = head & 0x3FFFFFFF;
        const std::uint32_t kind = head & 0xC0000000;
        const std::uint32_t pointer = le32(field.data() + 4);
        if (kind == 0x80000000) {
            if (length > field.size() - 12) {
                fail("damaged long value: " + num(length) + " bytes said to follow inline, " +
                     num(field.size() - 12) + " there");
            }
            return field.subspan(12, length);
        }
        if (kind == 0x40000000) {
            const RowSpan row = longValueRow(pointer, "a long value", valueId);
            if (length > row.size) {
                fail("damaged long value: " + num(length) + " bytes said to be on page " +
                     num(pointer >> 8) + ", its row holds " + num(row.size));
            }
            return {row.data, length};
        }
        if (kind != 0) {
            fail("damaged long value: unknown storage kind");
        }
        // A chain of rows, each starting with the pointer to the next. Every row visited is
        // remembered, so a chain that loops ends with an error rather than going round.
        scratch.clear();
        scratch.reserve(std::min<std::size_t>(length, bytes.size()));
        std::unordered_set<std::uint32_t> visited;
        std::uint32_t next = pointer;
        while (scratch.size() < length) {
            if (next == 0) {
                fail("damaged long value: its chain of pages ends after " + num(scratch.size()) +
                     " of " + num(length) + " bytes");
            }
            if (!visited.insert(next).second) {
                fail("damaged long value: its chain of pages loops at page " + num(next >> 8));
            }
            const RowSpan row = longValueRow(next, "a long value chain", valueId);
            if (row.size < 4) {
                fail("damaged long value: a row of its chain on page " + num(next >> 8) +
                     " is too short");
            }
            next = le32(row.data);
            const std::size_t take = std::min<std::size_t>(row.size - 4, length - scratch.size());
            scratch.insert(scratch.end(), row.data + 4, row.data + 4 + take);
        }
        return scratch;
    }
};

namespace {

// Writes UTF-16 code units as UTF-8, pairing surrogates as appendUtf8 does: a surrogate
// without its partner becomes U+FFFD.
class Utf8Writer {
public:
    explicit Utf8Writer(char* p) : m_p(p) {}

    void unit(char16_t c) {
        if (c < 0x800 && m_high == 0) {
            // One or two bytes, without a branch on which: text mixes ASCII spaces and
            // letters of other scripts word by word. The second byte is written either way;
            // there is always room for it.
            const bool two = c >= 0x80;
            m_seen |= (std::uint64_t{1} << (c & 63)) & (c < 64 ? ~std::uint64_t{0} : 0);
            m_p[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
            m_p[1] = static_cast<char>(0x80 | (c & 0x3F));
            m_p += two ? 2 : 1;
            return;
        }
        other(c);
    }

    // Eight ASCII bytes at once where the next eight are ASCII; false otherwise.
    bool ascii8(const std::uint8_t* s) {
        if (m_high != 0) {
            return false;
        }
        std::uint64_t word;
        std::memcpy(&word, s, 8);
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        // No byte with its top bit set, and (adding 7F to each) no zero byte.
        if ((word & kHigh) != 0 || ((word + 0x7F7F7F7F7F7F7F7Full) & kHigh) != kHigh) {
            return false;
        }
        for (int i = 0; i < 8; ++i) {
            m_seen |= s[i] < 64 ? std::uint64_t{1} << s[i] : 0;
        }
        std::memcpy(m_p, s, 8);
        m_p += 8;
        return true;
    }

    char* finish() {
        if (m_high != 0) {
            m_high = 0;
            replacement();
        }
        return m_p;
    }

    // Bit c set for each character c below 64 written.
    std::uint64_t seen() const { return m_seen; }

    // Where the next byte goes; a caller that wrote up to p itself, with no surrogate
    // pending, moves the writer on.
    char* position() const { return m_p; }
    void moveTo(char* p, std::uint64_t seen) {
        m_p = p;
        m_seen |= seen;
    }

private:
    void other(char16_t c) {
        if (m_high != 0) {
            const char16_t high = m_high;
            m_high = 0;
            if (c >= 0xDC00 && c <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (c - 0xDC00);
                *m_p++ = static_cast<char>(0xF0 | (cp >> 18));
                *m_p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | (cp & 0x3F));
                return;
            }
            replacement();
        }
        if (c < 0x80) {
            m_seen |= c < 64 ? std::uint64_t{1} << c : 0;
            *m_p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *m_p++ = static_cast<char>(0xC0 | (c >> 6));
            *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            m_high = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            replacement();
        } else {
            *m_p++ = static_cast<char>(0xE0 | (c >> 12));
            *m_p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    void replacement() {
        *m_p++ = static_cast<char>(0xEF);
        *m_p++ = static_cast<char>(0xBF);
        *m_p++ = static_cast<char>(0xBD);
    }

    char* m_p;
    char16_t m_high = 0;
    std::uint64_t m_seen = 0;
};

// Jet 4 text (UTF-16LE, or compressed: FF FE, then one-byte characters, each 00 byte switching
// to two-byte characters and back) appended to out as UTF-8 in one pass, the same characters
// as DatabaseCore::appendText gives.
std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out) {
    // A stored byte gives at most two UTF-8 bytes, and a two-byte unit at most three.
    const std::size_t base = out.size();
    out.resize(base + 2 * n + 3);
    Utf8Writer w(out.data() + base);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (compressed && i + 8 <= n && w.ascii8(p + i)) {
                i += 8; // eight ASCII characters hold no switch either
            } else if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                w.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                w.unit(static_cast<char16_t>(le16(p + i)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        // Up to the first surrogate, in locals: stores through a char pointer could alias
        // the writer's members, which would then be reloaded for every byte.
        const std::size_t chars = n / 2;
        char* d = w.position();
        std::uint64_t seen = 0;
        std::size_t i = 0;
        for (; i < chars; ++i) {
            const char16_t c = static_cast<char16_t>(le16(p + 2 * i));
            if (c < 0x800) {
                const bool two = c >= 0x80;
                seen |= (std::uint64_t{1} << (c & 63)) & (c < 64 ? ~std::uint64_t{0} : 0);
                d[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
                d[1] = static_cast<char>(0x80 | (c & 0x3F));
                d += two ? 2 : 1;
            } else if (c < 0xD800 || c > 0xDFFF) {
                d[0] = static_cast<char>(0xE0 | (c >> 12));
                d[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                d[2] = static_cast<char>(0x80 | (c & 0x3F));
                d += 3;
            } else {
                break;
            }
        }
        w.moveTo(d, seen);
        for (; i < chars; ++i) {
            w.unit(static_cast<char16_t>(le16(p + 2 * i)));
        }
    }
    out.resize(static_cast<std::size_t>(w.finish() - out.data()));
    return w.seen();
}

} // namespace

struct Database::Impl : DatabaseCore {};

struct Table::Impl {
    std::shared_ptr<const DatabaseCore> db;
    std::u16string name;
    std::uint32_t tdefPage = 0;
    std::uint32_t rowCount = 0;
    std::uint16_t varColumnCount = 0;
    std::vector<Column> columns;
    std::vector<ColumnLayout> layout;
    std::vector<std::uint32_t> dataPages;
};

namespace {

// Reads a table definition, which may continue over several pages.
std::shared_ptr<Table::Impl> loadTable(const std::shared_ptr<const DatabaseCore>& db,
                                       std::u16string name, std::uint32_t tdefPage) {
    const Format& f = *db->format;
    auto table = std::make_shared<Table::Impl>();
    table->db = db;
    table->name = std::move(name);
    table->tdefPage = tdefPage;
    const std::string where = "table definition on page " + num(tdefPage);
    auto damaged = [&](const std::string& why) -> void { fail("damaged " + where + ": " + why); };

    std::vector<std::uint8_t> def;
    std::vector<std::uint32_t> seen; // a few pages at most
    std::uint32_t next = tdefPage;
    bool first = true;
    int pages = 0;
    while (first || next != 0) {
        if (++pages > kMaxDefinitionPages) {
            damaged("it runs over more than " + num(kMaxDefinitionPages) + " pages");
        }
        if (next >= db->pageCount) {
            damaged("it continues on page " + num(next) + ", beyond the end of the file");
        }
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) {
            damaged("its pages loop back to page " + num(next));
        }
        seen.push_back(next);
        const std::uint8_t* pg = db->page(next, "a table definition");
        if (pg[0] != kPageTableDefinition) {
            if (first) {
                fail("no table definition on page " + num(next) + " (page type " + num(pg[0]) +
                     ")");
            }
            damaged("it continues on page " + num(next) + ", which is no table definition");
        }
        def.insert(def.end(), pg + (first ? 0 : 8), pg + f.pageSize);
        next = le32(pg + 4);
        first = false;
    }

    const std::size_t size = def.size();
    if (size < f.tdefRealIndexStart) {
        damaged("too short");
    }
    const std::uint8_t* d = def.data();
    table->rowCount = le32(d + f.tdefRowCount);
    table->varColumnCount = le16(d + f.tdefVarColumns);
    const std::uint64_t columnCount = le16(d + f.tdefColumns);
    const std::uint64_t realIndexCount = le32(d + f.tdefRealIndexCount);
    const std::uint64_t columnsStart = f.tdefRealIndexStart + realIndexCount * f.realIndexEntrySize;
    const std::uint64_t namesStart = columnsStart + columnCount * f.columnBlockSize;
    if (namesStart > size) {
        damaged(num(columnCount) + " columns and " + num(realIndexCount) +
                " indexes do not fit its " + num(size) + " bytes");
    }

    std::vector<std::pair<Column, ColumnLayout>> cols;
    cols.reserve(columnCount);
    std::size_t namePos = namesStart;
    for (std::uint64_t i = 0; i < columnCount; ++i) {
        const std::uint8_t* b = d + columnsStart + i * f.columnBlockSize;
        Column c;
        ColumnLayout l;
        c.type = l.type = static_cast<ColumnType>(b[0]);
        c.number = l.number = le16(b + f.colNumber);
        l.varIndex = le16(b + f.colVarIndex);
        const std::uint8_t flags = b[f.colFlags];
        c.fixed = l.fixed = (flags & 0x01) != 0;
        c.nullable = (flags & 0x02) != 0;
        c.autoNumber = (flags & 0x04) != 0;
        c.compressedUnicode = f.colExtFlags != 0 && (b[f.colExtFlags] & 0x01) != 0;
        l.fixedOffset = le16(b + f.colFixedOffset);
        c.size = l.size = le16(b + f.colSize);
        if (c.type == ColumnType::Numeric) {
            c.precision = b[f.colPrecision];
            c.scale = l.scale = b[f.colScale];
            if (c.scale > 28) {
                damaged("column " + num(i) + " has a Decimal scale of " + num(c.scale));
            }
        }
        if (namePos + f.nameLengthSize > size) {
            damaged("the name of column " + num(i) + " lies past its end");
        }
        const std::size_t nameLength = f.nameLengthSize == 1 ? d[namePos] : le16(d + namePos);
        namePos += f.nameLengthSize;
        if (nameLength > size - namePos) {
            damaged("the name of column " + num(i) + " lies past its end");
        }
        db->appendText(d + namePos, nameLength, c.name);
        namePos += nameLength;
        cols.emplace_back(std::move(c), l);
    }
    // Rows place columns by number; list them that way too, as Access shows them.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
    for (auto& [c, l] : cols) {
        table->columns.push_back(std::move(c));
        table->layout.push_back(l);
    }

    // The data pages, from the table's usage map.
    const std::uint32_t mapPointer = le32(d + f.tdefUsageMap);
    const RowSpan map = db->pointedRow(mapPointer, ("the usage map of the " + where).c_str());
    auto addPage = [&](std::uint64_t p) {
        if (p >= db->pageCount) {
            fail("the usage map of the " + where + " lists page " + num(p) +
                 ", beyond the end of the file");
        }
        table->dataPages.push_back(static_cast<std::uint32_t>(p));
    };
    auto addBits = [&](const std::uint8_t* bits, std::size_t n, std::uint64_t base) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bits[i] == 0) {
                continue;
            }
            for (int bit = 0; bit < 8; ++bit) {
                if (bits[i] & (1u << bit)) {
                    addPage(base + i * 8 + static_cast<unsigned>(bit));
                }
            }
        }
    };
    if (map.size > 0) {
        if (map.data[0] == 0) {
            if (map.size < 5) {
                damaged("its usage map is too short");
            }
            addBits(map.data + 5, map.size - 5, le32(map.data + 1));
        } else if (map.data[0] == 1) {
            const std::uint64_t perPage = (f.pageSize - 4) * 8ull;
            for (std::size_t j = 0; 1 + 4 * j + 4 <= map.size; ++j) {
                const std::uint32_t mp = le32(map.data + 1 + 4 * j);
                if (mp == 0) {
                    continue;
                }
                const std::uint8_t* pg = db->page(mp, "a usage map");
                if (pg[0] != kPageUsageMap) {
                    damaged("its usage map refers to page " + num(mp) +
                            ", which is no usage map page");
                }
                addBits(pg + 4, f.pageSize - 4, j * perPage);
            }
        } else {
            damaged("its usage map has the unknown type " + num(map.data[0]));
        }
    }
    return table;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

struct RowCursor::State {
    std::shared_ptr<const Table::Impl> table;
    const DatabaseCore* db = nullptr;
    const Format* format = nullptr;

    std::size_t pageIndex = 0;
    std::size_t pageEnd = 0; // the data page index where the cursor stops
    const std::uint8_t* page = nullptr;
    std::uint32_t pageNumber = 0;
    std::uint32_t slotIndex = 0;
    std::uint32_t slotCount = 0;

    // The current row.
    bool onRow = false;
    RowSpan row;
    std::uint32_t rowPage = 0;
    std::uint32_t rowSlot = 0;
    std::uint16_t rowColumns = 0;
    const std::uint8_t* nullMask = nullptr;
    std::size_t fixedEnd = 0;
    std::uint16_t varCount = 0;
    std::vector<std::uint16_t> varOffsets;     // varCount + 1 entries, the last the end of data
    mutable std::vector<std::uint8_t> scratch; // a long value collected from its chain
    mutable std::u16string textScratch;        // text on its way to UTF-8

    [[noreturn]] void rowFail(const std::string& why) const {
        fail("damaged row " + num(rowSlot) + " on page " + num(rowPage) + " of table " +
             text::toUtf8(table->name) + ": " + why);
    }

    // Splits the current row into its parts: null mask, fixed area, variable offsets.
    void crack() {
        const std::size_t len = row.size;
        const std::uint8_t* r = row.data;
        const std::size_t head = format->rowColumnCountSize;
        if (len < head) {
            rowFail("it is empty");
        }
        rowColumns = head == 1 ? r[0] : le16(r);
        const std::size_t maskLen = (rowColumns + 7u) / 8u;
        if (len < head + maskLen) {
            rowFail("its null mask does not fit");
        }
        nullMask = r + len - maskLen;
        varCount = 0;
        varOffsets.clear();
        std::size_t dataLimit = len - maskLen; // where the variable offsets (or the mask) begin
        if (table->varColumnCount > 0) {
            if (format->version == 4) {
                if (dataLimit < head + 2) {
                    rowFail("its variable column count does not fit");
                }
                varCount = le16(r + dataLimit - 2);
                const std::size_t tableBytes = 2u * (varCount + 1u);
                if (dataLimit - 2 < head + tableBytes) {
                    rowFail("its " + num(varCount) + " variable column offsets do not fit");
                }
                const std::uint8_t* last = r + dataLimit - 4;
                varOffsets.resize(varCount + 1u);
                for (std::size_t i = 0; i <= varCount; ++i) {
                    varOffsets[i] = le16(last - 2 * i);
                }
                dataLimit = dataLimit - 2 - tableBytes;
            } else {
                if (dataLimit < head + 1) {
                    rowFail("its variable column count does not fit");
                }
                varCount = r[dataLimit - 1];
                // Offsets are single bytes; a jump table names the first column of each
                // further 256 bytes. Its size follows from the row's length.
                std::size_t jumps = (len - 1) / 256;
                if (dataLimit - 1 < head + jumps + varCount + 1u) {
                    rowFail("its " + num(varCount) + " variable column offsets do not fit");
                }
                const std::size_t firstOffset = dataLimit - 2 - jumps; // offset 0, going down
                if ((firstOffset - varCount) / 256 < jumps) {
                    --jumps; // the last entry was a filler
                }
                varOffsets.resize(varCount + 1u);
                std::size_t used = 0;
                for (std::size_t i = 0; i <= varCount; ++i) {
                    while (used < jumps && r[dataLimit - 2 - used] == i) {
                        ++used;
                    }
                    varOffsets[i] = static_cast<std::uint16_t>(r[firstOffset - i] + 256 * used);
                }
                dataLimit = firstOffset - varCount;
            }
            for (std::size_t i = 0; i <= varCount; ++i) {
                if (varOffsets[i] < head || varOffsets[i] > dataLimit ||
                    (i > 0 && varOffsets[i] < varOffsets[i - 1])) {
                    rowFail("its variable column offsets run outside the row");
                }
            }
            fixedEnd = varOffsets[0];
        } else {
            fixedEnd = dataLimit;
        }
    }

    bool bit(std::uint16_t number) const {
        return number < rowColumns && (nullMask[number / 8] >> (number % 8)) & 1;
    }

    bool isNull(std::size_t column) const {
        const ColumnLayout& c = table->layout[column];
        if (c.type == ColumnType::Boolean) {
            return false;
        }
        if (!bit(c.number)) {
            return true;
        }
        return !c.fixed && c.varIndex >= varCount;
    }

    // The stored bytes of a non-null column.
    std::span<const std::uint8_t> field(std::size_t column) const {
        const ColumnLayout& c = table->layout[column];
        if (c.fixed) {
            const std::size_t need = std::max<std::size_t>(fixedSize(c.type), 1);
            const std::size_t start = format->rowColumnCountSize + c.fixedOffset;
            if (start + need > fixedEnd) {
                rowFail("column " + text::toUtf8(table->columns[column].name) +
                        " lies past its fixed area");
            }
            const std::size_t size = fixedSize(c.type) ? fixedSize(c.type) : c.size;
            return {row.data + start, std::min(size, fixedEnd - start)};
        }
        const std::size_t start = varOffsets[c.varIndex];
        const std::size_t end = varOffsets[c.varIndex + 1u];
        return {row.data + start, end - start};
    }

    void check() const {
        if (!onRow) {
            fail("no current row: call next() first");
        }
    }

    void checkColumn(std::size_t column) const {
        check();
        if (column >= table->layout.size()) {
            fail("column index " + num(column) + " out of range for table " +
                 text::toUtf8(table->name));
        }
    }

    bool readText(std::size_t column, std::u16string& out) const {
        checkText(column);
        out.clear();
        if (isNull(column)) {
            return false;
        }
        const auto bytes = textBytes(column);
        db->appendText(bytes.data(), bytes.size(), out);
        return true;
    }

    void checkText(std::size_t column) const {
        checkColumn(column);
        const ColumnLayout& c = table->layout[column];
        if (c.type != ColumnType::Text && c.type != ColumnType::Memo) {
            fail("column " + text::toUtf8(table->columns[column].name) + " of table " +
                 text::toUtf8(table->name) + " is not text but " + columnTypeName(c.type));
        }
    }

    // The stored bytes of a non-null Text or Memo column, its long value resolved.
    std::span<const std::uint8_t> textBytes(std::size_t column) const {
        const std::span<const std::uint8_t> bytes = field(column);
        return table->layout[column].type == ColumnType::Memo ? longValueOf(column, bytes) : bytes;
    }

    bool appendTextUtf8(std::size_t column, std::string& out, std::uint64_t* seen) const {
        checkText(column);
        if (isNull(column)) {
            return false;
        }
        const auto bytes = textBytes(column);
        std::uint64_t mask = 0;
        if (format->version == 3) {
            textScratch.clear();
            db->appendText(bytes.data(), bytes.size(), textScratch);
            text::appendUtf8(out, textScratch);
            for (const char16_t c : textScratch) {
                mask |= c < 64 ? std::uint64_t{1} << c : 0;
            }
        } else {
            mask = appendJet4TextUtf8(bytes.data(), bytes.size(), out);
        }
        if (seen != nullptr) {
            *seen = mask;
        }
        return true;
    }

    std::optional<std::u16string_view> textView(std::size_t column, std::u16string& scratch) const {
        checkText(column);
        if (isNull(column)) {
            return std::nullopt;
        }
        const auto bytes = textBytes(column);
        if (format->version == 3) {
            scratch.clear();
            db->appendText(bytes.data(), bytes.size(), scratch);
            return std::u16string_view(scratch);
        }
        // The scratch only ever grows, so decoding into it costs no filling or allocation.
        const std::size_t bound = DatabaseCore::jet4TextBound(bytes.data(), bytes.size());
        if (scratch.size() < bound) {
            scratch.resize(bound);
        }
        return std::u16string_view(scratch.data(), DatabaseCore::decodeJet4Text(
                                                       bytes.data(), bytes.size(), scratch.data()));
    }

    bool appendText(std::size_t column, std::u16string& out) const {
        checkText(column);
        if (isNull(column)) {
            return false;
        }
        const auto bytes = textBytes(column);
        db->appendText(bytes.data(), bytes.size(), out);
        return true;
    }

    std::span<const std::uint8_t> longValueOf(std::size_t column,
                                              std::span<const std::uint8_t> bytes) const {
        try {
            return db->longValue(
                bytes, scratch,
                LongValueOwners::valueId(rowPage, rowSlot, table->layout[column].number));
        } catch (const Error& e) {
            rowFail(e.what());
        }
    }

    Value value(std::size_t column) const {
        checkColumn(column);
        const ColumnLayout& c = table->layout[column];
        if (c.type == ColumnType::Boolean) {
            return bit(c.number);
        }
        if (isNull(column)) {
            return std::monostate{};
        }
        if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
            std::u16string text;
            readText(column, text);
            return text;
        }
        const std::span<const std::uint8_t> d = field(column);
        const std::size_t need = fixedSize(c.type);
        if (d.size() < need) {
            rowFail("column " + text::toUtf8(table->columns[column].name) + " holds " +
                    num(d.size()) + " bytes, " + num(need) + " needed");
        }
        switch (c.type) {
        case ColumnType::Byte:
            return std::int64_t{d[0]};
        case ColumnType::Integer:
            return std::int64_t{static_cast<std::int16_t>(le16(d.data()))};
        case ColumnType::Long:
            return std::int64_t{static_cast<std::int32_t>(le32(d.data()))};
        case ColumnType::Currency:
            return Currency{static_cast<std::int64_t>(le64(d.data()))};
        case ColumnType::Single:
            return double{leFloat(d.data())};
        case ColumnType::Double:
            return leDouble(d.data());
        case ColumnType::DateTime:
            return DateTime{leDouble(d.data())};
        case ColumnType::Numeric: {
            // A sign byte, then four 32-bit words, the most significant first.
            Decimal dec;
            dec.negative = (d[0] & 0x80) != 0;
            dec.scale = c.scale;
            if (le32(d.data() + 1) != 0) {
                rowFail("Decimal column " + text::toUtf8(table->columns[column].name) +
                        " holds more than 96 bits");
            }
            dec.magnitude = {le32(d.data() + 13), le32(d.data() + 9), le32(d.data() + 5)};
            return dec;
        }
        case ColumnType::Ole: {
            const auto bytes = longValueOf(column, d);
            return Bytes(bytes.begin(), bytes.end());
        }
        default:
            return Bytes(d.begin(), d.end());
        }
    }

    bool next() {
        onRow = false;
        const auto& pages = table->dataPages;
        while (true) {
            if (!page) {
                if (pageIndex >= pageEnd) {
                    return false;
                }
                pageNumber = pages[pageIndex];
                page = db->page(pageNumber, "a table's usage map");
                if (page[0] != kPageData || le32(page + 4) != table->tdefPage) {
                    // A map may keep the bit of a page since given to another table or freed:
                    // it holds none of this table's rows, and the walk passes over it, as Jet's
                    // own does. Looked at here, not when the table is opened, so that opening
                    // touches no data page: a page that cannot be read fails only the walk
                    // that reaches it, after the rows before it.
                    page = nullptr;
                    ++pageIndex;
                    continue;
                }
                slotCount = db->slotCount(page, pageNumber);
                slotIndex = 0;
            }
            if (slotIndex >= slotCount) {
                page = nullptr;
                ++pageIndex;
                continue;
            }
            const std::uint32_t index = slotIndex++;
            const std::uint16_t flags = le16(page + format->slotTable() + 2 * index);
            if (flags & kSlotDeleted) {
                continue; // deleted, or the new home of a moved row, read through its pointer
            }
            rowPage = pageNumber;
            rowSlot = index;
            row = db->slot(page, pageNumber, index, slotCount);
            if (flags & kSlotPointer) {
                follow();
            }
            crack();
            onRow = true;
            return true;
        }
    }

    // Replaces the current row, a pointer, by the row it points to.
    void follow() {
        for (int hop = 0; hop < kMaxMovedRowHops; ++hop) {
            if (row.size < 4) {
                rowFail("its moved-row pointer is too short");
            }
            const std::uint32_t pointer = le32(row.data);
            const std::uint32_t target = pointer >> 8;
            const std::uint32_t index = pointer & 0xFF;
            if (target >= db->pageCount) {
                rowFail("it moved to page " + num(target) + ", beyond the end of the file");
            }
            const std::uint8_t* pg = db->page(target, "a moved row");
            if (pg[0] != kPageData || le32(pg + 4) != table->tdefPage) {
                rowFail("it moved to page " + num(target) + ", which is no data page of its table");
            }
            const std::uint32_t n = db->slotCount(pg, target);
            if (index >= n) {
                rowFail("it moved to row " + num(index) + " of page " + num(target) +
                        ", which has " + num(n) + " rows");
            }
            const std::uint16_t flags = le16(pg + format->slotTable() + 2 * index);
            row = db->slot(pg, target, index, n);
            if (!(flags & kSlotPointer)) {
                return;
            }
        }
        rowFail("its moved-row pointers loop or run too long");
    }
};

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Database Database::open(const std::string& path) {
    return fromSource(fileSource(path));
}

Database Database::fromBytes(std::vector<std::uint8_t> bytes) {
    return fromSource(memorySource(std::move(bytes)));
}

Database Database::fromSource(std::shared_ptr<const PageSource> source) {
    if (!source) {
        fail("no database source");
    }
    auto impl = std::make_shared<Impl>();
    impl->source = std::move(source);
    impl->damage = &impl->source->damageMark();
    impl->source->lookForChanges();
    return impl->intact([&impl]() -> Database { return openCatalogue(impl); });
}

Database Database::openCatalogue(std::shared_ptr<Impl> impl) {
    impl->bytes = impl->source->bytes();
    const auto bytes = impl->bytes;

    static constexpr std::uint8_t kMagic[4] = {0x00, 0x01, 0x00, 0x00};
    if (bytes.size() < 0x18 + 128 || !std::equal(kMagic, kMagic + 4, bytes.data()) ||
        (std::memcmp(bytes.data() + 4, "Standard Jet DB", 15) != 0 &&
         std::memcmp(bytes.data() + 4, "Standard ACE DB", 15) != 0)) {
        fail("not a Jet database");
    }
    const std::uint8_t version = bytes[0x14];
    if (version == 0) {
        impl->format = &kJet3;
    } else if (version == 1) {
        impl->format = &kJet4;
    } else {
        fail("unsupported database format: Access 2007 or later (format code " + num(version) +
             "); only Jet 3 and Jet 4 files are read");
    }
    const Format& f = *impl->format;
    if (bytes.size() < f.pageSize) {
        fail("not a Jet database: the file is shorter than one page");
    }
    impl->pageCount =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() / f.pageSize, 0xFFFFFFu));
    impl->longValueOwners = std::make_unique<LongValueOwners>(impl->pageCount);

    std::uint8_t header[128];
    std::memcpy(header, bytes.data() + 0x18, f.maskedHeaderLength);
    rc4Apply(kHeaderMaskKey, {header, f.maskedHeaderLength});
    impl->codePage = le16(header + (0x3C - 0x18));
    const std::uint32_t key = le32(header + (0x3E - 0x18));
    if (key != 0) {
        // Every page after the first is masked with the database key mixed with its number.
        impl->decrypted.assign(bytes.begin(), bytes.end());
        for (std::uint32_t p = 1; p < impl->pageCount; ++p) {
            const std::uint32_t k = key ^ p;
            const std::uint8_t pageKey[4] = {
                static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
            rc4Apply(pageKey, {impl->decrypted.data() + std::size_t{p} * f.pageSize, f.pageSize});
        }
        impl->bytes = impl->decrypted;
    }

    // The object catalogue: MSysObjects, whose definition is always on page 2.
    std::shared_ptr<const Impl> shared = impl;
    std::shared_ptr<const Table::Impl> catalogue;
    try {
        catalogue = loadTable(shared, u"MSysObjects", 2);
    } catch (const Error& e) {
        fail(std::string("damaged object catalogue: ") + e.what());
    }
    Table sys(catalogue);
    const auto idCol = sys.findColumn(u"Id");
    const auto nameCol = sys.findColumn(u"Name");
    const auto typeCol = sys.findColumn(u"Type");
    const auto flagsCol = sys.findColumn(u"Flags");
    if (!idCol || !nameCol || !typeCol || !flagsCol) {
        fail("damaged object catalogue: it lacks one of the columns Id, Name, Type, Flags");
    }
    std::vector<DatabaseCore::Entry> entries;
    try {
        RowCursor rows = sys.rows();
        while (rows.next()) {
            const Value type = rows.value(*typeCol);
            const Value id = rows.value(*idCol);
            const auto* typeNumber = std::get_if<std::int64_t>(&type);
            const auto* idNumber = std::get_if<std::int64_t>(&id);
            if (!typeNumber || !idNumber || (*typeNumber & 0x7FFF) != 1) {
                continue;
            }
            DatabaseCore::Entry entry;
            if (!rows.readText(*nameCol, entry.name)) {
                continue;
            }
            entry.tdefPage = static_cast<std::uint32_t>(*idNumber) & 0x00FFFFFFu;
            const Value flags = rows.value(*flagsCol);
            const auto* flagsNumber = std::get_if<std::int64_t>(&flags);
            entry.system = flagsNumber && (static_cast<std::uint32_t>(*flagsNumber) & 0x80000002u);
            entries.push_back(std::move(entry));
        }
    } catch (const Error& e) {
        fail(std::string("damaged object catalogue: ") + e.what());
    }
    impl->tables = std::move(entries);
    return Database(std::move(shared));
}

void Database::verify() const {
    m_impl->source->lookForChanges();
    m_impl->checkIntact();
}

int Database::jetVersion() const {
    return m_impl->format->version;
}
std::uint16_t Database::codePage() const {
    return m_impl->codePage;
}

std::vector<std::u16string> Database::tableNames() const {
    std::vector<std::u16string> names;
    for (const auto& e : m_impl->tables) {
        if (!e.system) {
            names.push_back(e.name);
        }
    }
    return names;
}

std::optional<Table> Database::findTable(std::u16string_view name) const {
    // User tables first: a user table may share a system table's name only in letter case.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& e : m_impl->tables) {
            if (e.system == (pass == 1) && text::equalsIgnoringLatin1Case(e.name, name)) {
                return Table(m_impl->intact([&] { return loadTable(m_impl, e.name, e.tdefPage); }));
            }
        }
    }
    return std::nullopt;
}

Table Database::table(std::u16string_view name) const {
    if (auto t = findTable(name)) {
        return std::move(*t);
    }
    fail("no table named " + text::toUtf8(name) + " in the database");
}

// ---------------------------------------------------------------------------------------------
// Table

Table::Table(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

const std::u16string& Table::name() const {
    return m_impl->name;
}
const std::vector<Column>& Table::columns() const {
    return m_impl->columns;
}
std::uint32_t Table::storedRowCount() const {
    return m_impl->rowCount;
}

std::optional<std::size_t> Table::findColumn(std::u16string_view name) const {
    const auto& cols = m_impl->columns;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (text::equalsIgnoringLatin1Case(cols[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

RowCursor Table::rows() const {
    return rows(0, m_impl->dataPages.size());
}

std::size_t Table::dataPageCount() const {
    return m_impl->dataPages.size();
}

RowCursor Table::rows(std::size_t firstPage, std::size_t endPage) const {
    auto state = std::make_unique<RowCursor::State>();
    state->table = m_impl;
    state->db = m_impl->db.get();
    state->format = m_impl->db->format;
    state->pageEnd = std::min(endPage, m_impl->dataPages.size());
    state->pageIndex = std::min(firstPage, state->pageEnd);
    state->varOffsets.reserve(m_impl->varColumnCount + 1u);
    return RowCursor(std::move(state));
}

// ---------------------------------------------------------------------------------------------
// RowCursor

RowCursor::RowCursor(std::unique_ptr<State> state) : m_state(std::move(state)) {}
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;
RowCursor::~RowCursor() = default;

bool RowCursor::next() {
    return m_state->db->intact([this] { return m_state->next(); });
}
Value RowCursor::value(std::size_t column) const {
    return m_state->db->intact([&] { return m_state->value(column); });
}
bool RowCursor::isNull(std::size_t column) const {
    m_state->checkColumn(column);
    return m_state->db->intact([&] { return m_state->isNull(column); });
}
bool RowCursor::readText(std::size_t column, std::u16string& out) const {
    return m_state->db->intact([&] { return m_state->readText(column, out); });
}
std::optional<std::u16string_view> RowCursor::text(std::size_t column,
                                                   std::u16string& scratch) const {
    return m_state->db->intact([&] { return m_state->textView(column, scratch); });
}
bool RowCursor::appendText(std::size_t column, std::u16string& out) const {
    return m_state->db->intact([&] { return m_state->appendText(column, out); });
}
bool RowCursor::appendTextUtf8(std::size_t column, std::string& out,
                               std::uint64_t* asciiSeen) const {
    return m_state->db->intact([&] { return m_state->appendTextUtf8(column, out, asciiSeen); });
}
std::vector<Value> RowCursor::values() const {
    std::vector<Value> out;
    out.reserve(m_state->table->layout.size());
    for (std::size_t i = 0; i < m_state->table->layout.size(); ++i) {
        out.push_back(value(i));
    }
    return out;
}

} // namespace jet
