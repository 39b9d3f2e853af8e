#include "jet/Database.h"

#include "jet/ReaderCore.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

namespace jet {

using namespace detail;

Database::Database(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Database Database::open(const std::string& path) {
    try {
        return fromSource(platform::fileBytes(path));
    } catch (const platform::FileError& e) {
        throw Error(e.what());
    }
}

Database Database::fromBytes(std::vector<std::uint8_t> bytes) {
    return fromSource(platform::memoryBytes(std::move(bytes)));
}

Database Database::fromSource(std::shared_ptr<const platform::FileBytes> source) {
    if (!source) {
        fail("no database source");
    }
    auto impl = std::make_shared<Impl>();
    impl->source = std::move(source);
    impl->damage = &impl->source->damageMark();
    impl->source->lookForChanges();
    return impl->intact([&impl]() -> Database { return openCatalogue(impl); });
}

void Database::verify() const {
    m_impl->source->lookForChanges();
    m_impl->checkIntact();
}

int Database::jetVersion() const {
    return m_impl->layout->version;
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

std::size_t Table::dataPageCount() const {
    return m_impl->dataPages.size();
}

} // namespace jet
