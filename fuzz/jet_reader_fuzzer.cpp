// Opens any bytes as a Jet database and reads every value of every table, the catalogue
// included. A jet::Error is the expected outcome of damage; anything else is a finding.

#include "jet/Database.h"

#include <cstddef>
#include <cstdint>

namespace {

void readTable(const jet::Table& table) {
    auto rows = table.rows();
    std::u16string text;
    // Damaged usage maps can list many pages; the walk is bounded by the file, but keep each
    // input quick.
    for (int n = 0; n < 100000 && rows.next(); ++n) {
        for (std::size_t c = 0; c < table.columns().size(); ++c) {
            const bool null = rows.isNull(c);
            const jet::Value v = rows.value(c);
            if (null != jet::isNull(v)) {
                __builtin_trap(); // isNull must agree with value()
            }
            const auto type = table.columns()[c].type;
            if (type == jet::ColumnType::Text || type == jet::ColumnType::Memo) {
                if (rows.readText(c, text) != !null) {
                    __builtin_trap();
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const jet::Database db = jet::Database::fromBytes({data, data + size});
        if (auto catalogue = db.findTable(u"MSysObjects")) {
            readTable(*catalogue);
        }
        for (const auto& name : db.tableNames()) {
            try {
                readTable(db.table(name));
            } catch (const jet::Error&) {
                // One damaged table; the others may still read.
            }
        }
    } catch (const jet::Error&) {
    }
    return 0;
}
