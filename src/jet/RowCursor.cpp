// The row cursor: a walk over a table's data pages, each row split into its parts once, and
// its values decoded on demand.

#include "jet/ReaderCore.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <algorithm>

namespace jet {

using namespace detail;

namespace {

// The longest chain of moved-row pointers followed before the row counts as damaged; Jet
// re-points the original slot when a row moves again, so real files have chains of one.
constexpr int kMaxMovedRowHops = 8;

} // namespace

struct RowCursor::State {
    std::shared_ptr<const Table::Impl> table;
    const DatabaseCore* db = nullptr;
    const Layout* layout = nullptr;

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
    // varCount + 1 entries, the last the end of data (the vector only grows: a row with fewer
    // leaves the rest as they were, unread)
    std::vector<std::uint16_t> varOffsets;
    mutable std::vector<std::uint8_t> scratch; // a long value collected from its chain
    mutable std::u16string textScratch;        // text on its way to UTF-8

    [[noreturn, gnu::cold, gnu::noinline]] void rowFail(const std::string& why) const {
        fail("damaged row " + numberText(rowSlot) + " on page " + numberText(rowPage) +
             " of table " + text::toUtf8(table->name) + ": " + why);
    }

    // Splits the current row into its parts: null mask, fixed area, variable offsets.
    void splitRow() {
        const std::size_t len = row.size;
        const std::uint8_t* r = row.data;
        const std::size_t head = layout->rowColumnCountSize;
        if (len < head) {
            rowFail("it is empty");
        }
        rowColumns = head == 1 ? r[0] : get16(r);
        const std::size_t maskLen = (rowColumns + 7u) / 8u;
        if (len < head + maskLen) {
            rowFail("its null mask does not fit");
        }
        nullMask = r + len - maskLen;
        varCount = 0;
        std::size_t dataLimit = len - maskLen; // where the variable offsets (or the mask) begin
        if (table->varColumnCount > 0) {
            if (layout->version == 4) {
                if (dataLimit < head + 2) {
                    rowFail("its variable column count does not fit");
                }
                varCount = get16(r + dataLimit - 2);
                const std::size_t tableBytes = 2u * (varCount + 1u);
                if (dataLimit - 2 < head + tableBytes) {
                    rowFail("its " + numberText(varCount) + " variable column offsets do not fit");
                }
                const std::uint8_t* last = r + dataLimit - 4;
                growOffsets();
                for (std::size_t i = 0; i <= varCount; ++i) {
                    varOffsets[i] = get16(last - 2 * i);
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
                    rowFail("its " + numberText(varCount) + " variable column offsets do not fit");
                }
                const std::size_t firstOffset = dataLimit - 2 - jumps; // offset 0, going down
                if ((firstOffset - varCount) / 256 < jumps) {
                    --jumps; // the last entry was a filler
                }
                growOffsets();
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

    void growOffsets() {
        if (varOffsets.size() < varCount + 1u) {
            varOffsets.resize(varCount + 1u);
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
            const std::size_t need = std::max<std::size_t>(c.typeSize, 1);
            const std::size_t start = layout->rowColumnCountSize + c.fixedOffset;
            if (start + need > fixedEnd) {
                columnFail(column, " lies past its fixed area");
            }
            const std::size_t size = c.typeSize ? c.typeSize : c.size;
            return {row.data + start, std::min(size, fixedEnd - start)};
        }
        const std::size_t start = varOffsets[c.varIndex];
        const std::size_t end = varOffsets[c.varIndex + 1u];
        return {row.data + start, end - start};
    }

    // The failures of a row's column, out of the way of the reads that check for them.
    [[noreturn, gnu::cold, gnu::noinline]] void columnFail(std::size_t column,
                                                           const char* why) const {
        rowFail("column " + text::toUtf8(table->columns[column].name) + why);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void typeFail(std::size_t column,
                                                         const char* expected) const {
        fail("column " + text::toUtf8(table->columns[column].name) + " of table " +
             text::toUtf8(table->name) + " is not " + expected + " but " +
             columnTypeName(table->layout[column].type));
    }

    void check() const {
        if (!onRow) [[unlikely]] {
            fail("no current row: call next() first");
        }
    }

    void checkColumn(std::size_t column) const {
        check();
        if (column >= table->layout.size()) [[unlikely]] {
            indexFail(column);
        }
    }
    [[noreturn, gnu::cold, gnu::noinline]] void indexFail(std::size_t column) const {
        fail("column index " + numberText(column) + " out of range for table " +
             text::toUtf8(table->name));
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
        if (c.type != ColumnType::Text && c.type != ColumnType::Memo) [[unlikely]] {
            typeFail(column, "text");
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
        if (layout->version == 3) {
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
        if (layout->version == 3) {
            scratch.clear();
            db->appendText(bytes.data(), bytes.size(), scratch);
            return std::u16string_view(scratch);
        }
        // The scratch only ever grows, so decoding into it costs no filling or allocation.
        const std::size_t bound = jet4TextBound(bytes.data(), bytes.size());
        if (scratch.size() < bound) {
            scratch.resize(bound);
        }
        return std::u16string_view(scratch.data(),
                                   decodeJet4Text(bytes.data(), bytes.size(), scratch.data()));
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

    // The stored bytes of a non-null fixed column, as many as its type needs.
    std::span<const std::uint8_t> fixedField(std::size_t column) const {
        const std::span<const std::uint8_t> d = field(column);
        const std::size_t need = table->layout[column].typeSize;
        if (d.size() < need) [[unlikely]] {
            shortFail(column, d.size());
        }
        return d;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void shortFail(std::size_t column,
                                                          std::size_t size) const {
        rowFail("column " + text::toUtf8(table->columns[column].name) + " holds " +
                numberText(size) + " bytes, " + numberText(table->layout[column].typeSize) +
                " needed");
    }

    static std::int64_t integerOf(ColumnType type, std::span<const std::uint8_t> d) {
        switch (type) {
        case ColumnType::Byte:
            return d[0];
        case ColumnType::Integer:
            return static_cast<std::int16_t>(get16(d.data()));
        default:
            return static_cast<std::int32_t>(get32(d.data()));
        }
    }

    // The number into value; false, value untouched, when null.
    bool integer(std::size_t column, std::int64_t& value) const {
        checkColumn(column);
        const ColumnLayout& c = table->layout[column];
        if (!isIntegerType(c.type)) [[unlikely]] {
            typeFail(column, "an integer");
        }
        if (isNull(column)) {
            return false;
        }
        value = integerOf(c.type, fixedField(column));
        return true;
    }

    bool boolean(std::size_t column) const {
        checkColumn(column);
        const ColumnLayout& c = table->layout[column];
        if (c.type != ColumnType::Boolean) [[unlikely]] {
            typeFail(column, "Yes/No");
        }
        return bit(c.number);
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
        const std::span<const std::uint8_t> d = fixedField(column);
        switch (c.type) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
            return integerOf(c.type, d);
        case ColumnType::Currency:
            return Currency{static_cast<std::int64_t>(get64(d.data()))};
        case ColumnType::Single:
            return double{getFloat(d.data())};
        case ColumnType::Double:
            return getDouble(d.data());
        case ColumnType::DateTime:
            return DateTime{getDouble(d.data())};
        case ColumnType::Numeric: {
            // A sign byte, then four 32-bit words, the most significant first.
            Decimal dec;
            dec.negative = (d[0] & 0x80) != 0;
            dec.scale = c.scale;
            if (get32(d.data() + 1) != 0) {
                rowFail("Decimal column " + text::toUtf8(table->columns[column].name) +
                        " holds more than 96 bits");
            }
            dec.magnitude = {get32(d.data() + 13), get32(d.data() + 9), get32(d.data() + 5)};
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
                if (!db->isDataPageOf(page, table->tdefPage)) {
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
            const std::uint16_t flags = db->slotFlags(page, index);
            if (flags & kSlotDeleted) {
                continue; // deleted, or the new home of a moved row, read through its pointer
            }
            rowPage = pageNumber;
            rowSlot = index;
            row = db->slot(page, pageNumber, index, slotCount);
            if (index + 1 < slotCount) {
                db->prefetchSlot(page, index + 1);
            }
            if (flags & kSlotPointer) {
                follow();
            }
            splitRow();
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
            const std::uint32_t pointer = get32(row.data);
            const std::uint32_t target = pointerPage(pointer);
            const std::uint32_t index = pointerSlot(pointer);
            if (target >= db->pageCount) {
                rowFail("it moved to page " + numberText(target) + ", beyond the end of the file");
            }
            const std::uint8_t* pg = db->page(target, "a moved row");
            if (!db->isDataPageOf(pg, table->tdefPage)) {
                rowFail("it moved to page " + numberText(target) +
                        ", which is no data page of its table");
            }
            const std::uint32_t n = db->slotCount(pg, target);
            if (index >= n) {
                rowFail("it moved to row " + numberText(index) + " of page " + numberText(target) +
                        ", which has " + numberText(n) + " rows");
            }
            const std::uint16_t flags = db->slotFlags(pg, index);
            row = db->slot(pg, target, index, n);
            if (!(flags & kSlotPointer)) {
                return;
            }
        }
        rowFail("its moved-row pointers loop or run too long");
    }
};

RowCursor Table::rows() const {
    return rows(0, m_impl->dataPages.size());
}

RowCursor Table::rows(std::size_t firstPage, std::size_t endPage) const {
    auto state = std::make_unique<RowCursor::State>();
    state->table = m_impl;
    state->db = m_impl->db.get();
    state->layout = m_impl->db->layout;
    state->pageEnd = std::min(endPage, m_impl->dataPages.size());
    state->pageIndex = std::min(firstPage, state->pageEnd);
    state->varOffsets.reserve(m_impl->varColumnCount + 1u);
    return RowCursor(std::move(state));
}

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
std::optional<std::int64_t> RowCursor::integer(std::size_t column) const {
    // The optional made here, in registers: made in the read, it went through memory a byte
    // and a word at a time, and its load waited for the byte's store.
    std::int64_t value = 0;
    if (m_state->db->intact([&] { return m_state->integer(column, value); })) {
        return value;
    }
    return std::nullopt;
}
bool RowCursor::boolean(std::size_t column) const {
    return m_state->db->intact([&] { return m_state->boolean(column); });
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
