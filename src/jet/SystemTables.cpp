// The system tables: the object catalogue read to find the tables, and the system tables and
// catalogue rows of a Jet-made blank database written.

#include "jet/FileBuilder.h"
#include "jet/ReaderCore.h"

namespace jet {

namespace detail {
namespace {

// Catalogue ids of the containers and of the database object.
constexpr std::int64_t kRootContainer = 0x0F000000;
// The root is only named as a parent: fillCatalogue writes no row for it, while the containers and
// the database object below each get one. These ids all lie above 0x00FFFFFF, so a table id that
// is a plain 24-bit page number never equals one of them.
constexpr std::int64_t kTablesContainer = 0x0F000001;
constexpr std::int64_t kDatabasesContainer = 0x0F000002;
constexpr std::int64_t kRelationshipsContainer = 0x0F000003;
constexpr std::int64_t kDatabaseObject = 0x10000000;
// An object's Type (its low 15 bits) and Flags.
constexpr std::int64_t kObjectTypeMask = 0x7FFF;
constexpr std::int64_t kObjectTable = 1;
constexpr std::int64_t kObjectDatabase = 2;
constexpr std::int64_t kObjectContainer = 3;
// Negative because Flags is a Long column, a signed 32-bit number: 0x80000000 as a positive value
// would not fit. Cast back to unsigned when read, it gives 0x80000000 again and matches
// kSystemOrHidden.
constexpr std::int64_t kSystemObjectFlags = -2147483647 - 1; // 0x80000000
// Flags of an object Access lists among the system objects: system, or hidden.
constexpr std::uint32_t kSystemOrHidden = 0x80000002u;
// An object's Id: its definition's page in the low 24 bits.
constexpr std::uint32_t kObjectIdPageMask = 0x00FFFFFFu;
// The definition of MSysObjects, the object catalogue, is always on this page.
constexpr std::uint32_t kCatalogueDefinitionPage = 2;

// The security ids a Jet-made blank database uses: the engine owns the system objects, the
// creating user (Admin) owns the database object and the tables made after it.
const Bytes kSidEngine = {0x65, 0x89};
const Bytes kSidAdmin = {0x64, 0x8B};
const Bytes kSidAdmins = {0x65, 0x8B};
const Bytes kSidCreator = {0x65, 0x8E};
// Full rights on a table for its owner and the administrators, as Jet grants them.
constexpr std::int64_t kTableRights = 0xFFEFF;

ColumnSpec sysColumn(std::u16string name, ColumnType type) {
    ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    c.compressUnicode = false;
    return c;
}

} // namespace

// The order of the tables is fixed: fillCatalogue picks them out of m_tables by index, 0 for the
// objects, 1 for the permissions, 2 for the queries and 3 for the relationships.
std::vector<TablePlan> systemTables() {
    using T = ColumnType;
    std::vector<TablePlan> tables;
    // Rows are filled by position, so the column order matters: fillCatalogue sets the first
    // eight, Id to Flags, and leaves the nine from Database on at their default.
    tables.push_back(planTable(
        u"MSysObjects",
        {sysColumn(u"Id", T::Long), sysColumn(u"ParentId", T::Long), sysColumn(u"Name", T::Text),
         sysColumn(u"Type", T::Integer), sysColumn(u"DateCreate", T::DateTime),
         sysColumn(u"DateUpdate", T::DateTime), sysColumn(u"Owner", T::Binary),
         sysColumn(u"Flags", T::Long), sysColumn(u"Database", T::Memo),
         sysColumn(u"Connect", T::Memo), sysColumn(u"ForeignName", T::Text),
         sysColumn(u"RmtInfoShort", T::Binary), sysColumn(u"RmtInfoLong", T::Ole),
         sysColumn(u"Lv", T::Ole), sysColumn(u"LvProp", T::Ole), sysColumn(u"LvModule", T::Ole),
         sysColumn(u"LvExtra", T::Ole)},
        true));
    // Each permission row is built as a list of four values in exactly this column order.
    tables.push_back(planTable(u"MSysACEs",
                               {sysColumn(u"ObjectId", T::Long), sysColumn(u"SID", T::Binary),
                                sysColumn(u"ACM", T::Long), sysColumn(u"FInheritable", T::Boolean)},
                               true));
    // This table and MSysRelationships get no rows from fillCatalogue, only entries in the
    // catalogue and permissions.
    tables.push_back(planTable(u"MSysQueries",
                               {sysColumn(u"ObjectId", T::Long), sysColumn(u"Attribute", T::Byte),
                                sysColumn(u"Order", T::Binary), sysColumn(u"Name1", T::Text),
                                sysColumn(u"Name2", T::Text), sysColumn(u"Expression", T::Memo),
                                sysColumn(u"Flag", T::Integer), sysColumn(u"LvExtra", T::Long)},
                               true));
    tables.push_back(planTable(u"MSysRelationships",
                               {sysColumn(u"szRelationship", T::Text), sysColumn(u"grbit", T::Long),
                                sysColumn(u"ccolumn", T::Long), sysColumn(u"icolumn", T::Long),
                                sysColumn(u"szObject", T::Text), sysColumn(u"szColumn", T::Text),
                                sysColumn(u"szReferencedObject", T::Text),
                                sysColumn(u"szReferencedColumn", T::Text)},
                               true));
    return tables;
}

// Needs the four system tables at the front of m_tables and the definition page of each table
// settled, since those page numbers become the object ids. It appends to the row lists, so a
// second call would double the rows.
void FileBuilder::fillCatalogue() {
    TablePlan& objects = m_tables[0];
    TablePlan& aces = m_tables[1];
    // One timestamp serves as both creation and update date of every object.
    const Value created = DateTime{m_created};
    auto object = [&](std::int64_t id, std::int64_t parent, const std::u16string& name,
                      std::int64_t type, const Bytes& owner, std::int64_t flags) {
        std::vector<Value> row(objects.columns.size());
        row[0] = id;
        row[1] = parent;
        row[2] = name;
        row[3] = type;
        row[4] = created;
        row[5] = created;
        row[6] = owner;
        row[7] = flags;
        objects.ownRows.push_back(std::move(row));
    };
    object(kTablesContainer, kRootContainer, u"Tables", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kDatabasesContainer, kRootContainer, u"Databases", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kRelationshipsContainer, kRootContainer, u"Relationships", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kDatabaseObject, kDatabasesContainer, u"MSysDb", kObjectDatabase, kSidAdmin,
           kSystemObjectFlags);
    // The walk covers the system tables too, so MSysObjects lists itself. Each table's id is its
    // definition page, which openCatalogue recovers by masking the id.
    for (const TablePlan& t : m_tables) {
        if (t.system) {
            object(t.tdefPage(), kTablesContainer, t.name, kObjectTable, kSidEngine,
                   kSystemObjectFlags);
        } else {
            // With Flags at 0, openCatalogue reads the table back as an ordinary one, not a system
            // one.
            object(t.tdefPage(), kTablesContainer, t.name, kObjectTable, kSidAdmin, 0);
        }
    }

    auto ace = [&](std::int64_t id, const Bytes& sid, std::int64_t rights, bool inheritable) {
        aces.ownRows.push_back({id, sid, rights, inheritable});
    };
    // What Jet grants on its own objects when it creates a database.
    const std::int64_t objectsId = m_tables[0].tdefPage();
    const std::int64_t acesId = m_tables[1].tdefPage();
    const std::int64_t queriesId = m_tables[2].tdefPage();
    const std::int64_t relationshipsId = m_tables[3].tdefPage();
    ace(objectsId, kSidAdmin, 0x60000, false);
    ace(acesId, kSidAdmin, 0x60000, false);
    ace(queriesId, kSidAdmin, 0x60000, false);
    ace(relationshipsId, kSidAdmin, 0xE0000, false);
    // Rows with the last argument true are the inheritable ones: creator and administrators on the
    // Tables and Relationships containers.
    ace(kTablesContainer, kSidCreator, 0xF01FE, true);
    ace(kTablesContainer, kSidAdmin, 0x60001, false);
    ace(kRelationshipsContainer, kSidCreator, 0xF01FE, true);
    ace(kRelationshipsContainer, kSidAdmin, 0x60001, false);
    ace(kDatabasesContainer, kSidAdmin, 0x60000, false);
    ace(kDatabaseObject, kSidAdmin, 0x6000E, false);
    ace(kDatabaseObject, kSidAdmins, 0xE, false);
    ace(queriesId, kSidAdmins, 0x14, false);
    ace(relationshipsId, kSidAdmins, 0x14, false);
    ace(objectsId, kSidAdmins, 0x14, false);
    // These are the same rights as kTableRights, which the administrators receive on each new
    // table below; a change to one needs the same change to the other.
    ace(kTablesContainer, kSidAdmins, 0xFFEFF, true);
    ace(kRelationshipsContainer, kSidAdmins, 0xFFFFF, true);
    // A new table: its owner and the administrators get what the Tables container passes on.
    for (const TablePlan& t : m_tables) {
        // System tables already have their rows from the fixed list above.
        if (!t.system) {
            ace(t.tdefPage(), kSidAdmin, kTableRights, false);
            ace(t.tdefPage(), kSidAdmins, kTableRights, false);
        }
    }
    // The pointer refers to a member of the plan itself, so m_tables must not grow or be moved
    // element by element afterwards, or it would dangle. Other tables keep the row source they
    // already have.
    for (TablePlan& t : m_tables) {
        if (t.system) {
            t.rows = &t.ownRows;
        }
    }
}

} // namespace detail

using namespace detail;

// Opens the page file, then reads MSysObjects through the ordinary row cursor to collect the
// tables. Its definition comes from a fixed page because no catalogue exists yet to look it up in.
Database Database::openCatalogue(std::shared_ptr<Impl> impl) {
    openPageFile(*impl);

    // A const view of the same object, for the table loader and the returned Database; impl stays
    // writable so that the table list can be stored at the end.
    std::shared_ptr<const Impl> shared = impl;
    std::shared_ptr<const Table::Impl> catalogue;
    try {
        catalogue = loadTable(shared, u"MSysObjects", kCatalogueDefinitionPage);
    } catch (const Error& e) {
        fail(std::string("damaged object catalogue: ") + e.what());
    }
    Table sys(catalogue);
    const auto idCol = sys.findColumn(u"Id");
    const auto nameCol = sys.findColumn(u"Name");
    const auto typeCol = sys.findColumn(u"Type");
    const auto flagsCol = sys.findColumn(u"Flags");
    // Checked before the walk, which dereferences all four without looking again.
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
            // A null Type or Id comes back as no integer and skips the row. The mask drops the
            // high bits: a Type of -32767 (0x8001) gives 1 and still counts as a table.
            if (!typeNumber || !idNumber || (*typeNumber & kObjectTypeMask) != kObjectTable) {
                continue;
            }
            DatabaseCore::Entry entry;
            // False means a null Name; such an object is left out of the list.
            if (!rows.readText(*nameCol, entry.name)) {
                continue;
            }
            // The cast keeps the bit pattern of a negative Id: -2147483643 becomes 0x80000005, and
            // the mask leaves page 5.
            entry.tdefPage = static_cast<std::uint32_t>(*idNumber) & kObjectIdPageMask;
            const Value flags = rows.value(*flagsCol);
            const auto* flagsNumber = std::get_if<std::int64_t>(&flags);
            // Either bit is enough, so Flags of 2 counts as system; null Flags count as not
            // system.
            entry.system =
                flagsNumber && (static_cast<std::uint32_t>(*flagsNumber) & kSystemOrHidden);
            entries.push_back(std::move(entry));
        }
    } catch (const Error& e) {
        fail(std::string("damaged object catalogue: ") + e.what());
    }
    // Stored only after the whole walk succeeded, so a damaged row never leaves a partial list.
    // The returned Database sees it because shared points to the same object.
    impl->tables = std::move(entries);
    return Database(std::move(shared));
}

} // namespace jet
