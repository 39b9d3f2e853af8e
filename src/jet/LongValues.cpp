// Long values (Memo, OLE): read through the rows they point at, and written inline or to LVAL
// rows.

#include "jet/FileBuilder.h"
#include "jet/ReaderCore.h"

#include <algorithm>
#include <unordered_set>

namespace jet::detail {

RowSpan DatabaseCore::longValueRow(std::uint32_t pointer, const char* what,
                                   std::uint64_t valueId) const {
    std::uint32_t rows = 0;
    const RowSpan row = pointedRow(pointer, what, &rows);
    if (!longValueOwners->claim(pointerPage(pointer), pointerSlot(pointer), rows, valueId)) {
        fail("damaged long value: row " + numberText(pointerSlot(pointer)) + " of page " +
             numberText(pointerPage(pointer)) + " holds another value too");
    }
    return row;
}

std::span<const std::uint8_t> DatabaseCore::longValue(std::span<const std::uint8_t> field,
                                                      std::vector<std::uint8_t>& scratch,
                                                      std::uint64_t valueId) const {
    if (field.empty()) {
        return {};
    }
    if (field.size() < kLongValueHeaderSize) {
        fail("damaged long value: its header is " + numberText(field.size()) + " bytes long");
    }
    const std::uint32_t head = get32(field.data());
    const std::uint32_t length = head & kLongValueLengthMask;
    const std::uint32_t kind = head & kLongValueKindMask;
    const std::uint32_t pointer = get32(field.data() + kLongValuePointerAt);
    if (kind == kLongValueInline) {
        if (length > field.size() - kLongValueHeaderSize) {
            fail("damaged long value: " + numberText(length) + " bytes said to follow inline, " +
                 numberText(field.size() - kLongValueHeaderSize) + " there");
        }
        return field.subspan(kLongValueHeaderSize, length);
    }
    if (kind == kLongValueOneRow) {
        const RowSpan row = longValueRow(pointer, "a long value", valueId);
        if (length > row.size) {
            fail("damaged long value: " + numberText(length) + " bytes said to be on page " +
                 numberText(pointerPage(pointer)) + ", its row holds " + numberText(row.size));
        }
        return {row.data, length};
    }
    if (kind != kLongValueChain) {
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
            fail("damaged long value: its chain of pages ends after " + numberText(scratch.size()) +
                 " of " + numberText(length) + " bytes");
        }
        if (!visited.insert(next).second) {
            fail("damaged long value: its chain of pages loops at page " +
                 numberText(pointerPage(next)));
        }
        const RowSpan row = longValueRow(next, "a long value chain", valueId);
        if (row.size < kLongValueChainNext) {
            fail("damaged long value: a row of its chain on page " + numberText(pointerPage(next)) +
                 " is too short");
        }
        next = get32(row.data);
        const std::size_t take =
            std::min<std::size_t>(row.size - kLongValueChainNext, length - scratch.size());
        scratch.insert(scratch.end(), row.data + kLongValueChainNext,
                       row.data + kLongValueChainNext + take);
    }
    return scratch;
}

// Long values stay inline when short, unless that makes the row too long for Jet; then the
// longest inline ones move out to LVAL rows. The row's values are encoded in m_var already;
// each long value becomes its field here.
void FileBuilder::placeLongValues(TablePlan& table, std::size_t rowIndex,
                                  std::vector<RowPlacer>& longValuePlacers) {
    const std::size_t trailer = table.varCount > 0 ? 4 + 2 * std::size_t{table.varCount} : 0;
    std::size_t size = m_row.size() + trailer + m_mask.size();
    for (const ColumnPlan& c : table.columns) {
        if (c.fixed || m_varNull[c.varIndex]) {
            continue;
        }
        const std::size_t n = m_var[c.varIndex].size();
        if (isLongValue(c.type)) {
            const bool fitsInline = n <= kInlineLongValue;
            m_inline[c.varIndex] = fitsInline;
            size += kLongValueHeaderSize + (fitsInline ? n : 0);
        } else {
            size += n;
        }
    }
    while (size > kMaxDataRow) {
        const ColumnPlan* longest = nullptr;
        for (const ColumnPlan& c : table.columns) {
            if (isLongValue(c.type) && !m_varNull[c.varIndex] && m_inline[c.varIndex] &&
                (longest == nullptr ||
                 m_var[c.varIndex].size() > m_var[longest->varIndex].size())) {
                longest = &c;
            }
        }
        if (longest == nullptr || m_var[longest->varIndex].empty()) {
            throw Error(table.label() + ", row " + std::to_string(rowIndex + 1) + ": the row of " +
                        std::to_string(size) + " bytes is longer than the 4060 bytes Jet allows");
        }
        m_inline[longest->varIndex] = 0;
        size -= m_var[longest->varIndex].size();
    }
    for (std::size_t k = 0; k < table.longValues.size(); ++k) {
        const ColumnPlan& c = table.columns[table.longValues[k].column];
        if (m_varNull[c.varIndex]) {
            continue;
        }
        Bytes& data = m_var[c.varIndex];
        if (m_inline[c.varIndex]) {
            m_scratch.assign(kLongValueHeaderSize, 0);
            put32(m_scratch.data(), static_cast<std::uint32_t>(data.size()) | kLongValueInline);
            m_scratch.insert(m_scratch.end(), data.begin(), data.end());
        } else {
            storeLongValue(longValuePlacers[k], data, m_field);
            m_scratch.swap(m_field);
        }
        data.swap(m_scratch);
    }
}

void FileBuilder::storeLongValue(RowPlacer& placer, const Bytes& data, Bytes& field) {
    field.assign(kLongValueHeaderSize, 0);
    const auto length = static_cast<std::uint32_t>(data.size());
    if (data.size() <= kLongValueRow) {
        const RowPlacer::Place place = placer.add(data);
        put32(field.data(), length | kLongValueOneRow);
        put32(field.data() + kLongValuePointerAt, place.pointer());
        return;
    }
    // A chain: each part leads with the pointer to the next, the last with 0.
    constexpr std::size_t part = kLongValueRow - kLongValueChainNext;
    RowPlacer::Place previous;
    bool first = true;
    for (std::size_t at = 0; at < data.size(); at += part) {
        const std::size_t n = std::min(part, data.size() - at);
        m_scratch.assign(kLongValueChainNext, 0);
        m_scratch.insert(m_scratch.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + n));
        const RowPlacer::Place place = placer.add(m_scratch);
        if (first) {
            put32(field.data() + kLongValuePointerAt, place.pointer());
            first = false;
        } else {
            m_file.put32(previous.page, previous.offset, place.pointer());
        }
        previous = place;
    }
    put32(field.data(), length | kLongValueChain);
}

} // namespace jet::detail
