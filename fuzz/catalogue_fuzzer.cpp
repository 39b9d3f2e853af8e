// Does with any bytes what the browser does with a catalogue: opens them as a Jet database and
// reads every value of every table (texts also as the dump reads them), reads every row of table
// articles through the article reads, then, as data.mdb of a program folder, runs the start-up load
// (listing entries) and searches with a few patterns (search-result entries). jet::Error and
// catalogue::Error are the expected outcomes of damage; anything else (a crash, another exception,
// a hang, a leak) is a finding.

#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"
#include "jet/Database.h"
#include "text/Utf8.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// Damaged usage maps can list many pages; the walks are bounded by the file, but keep each
// input quick.
constexpr int kRowLimit = 100000;

void readTable(const jet::Table& table) {
    auto rows = table.rows();
    std::u16string text;
    std::string utf8;
    for (int n = 0; n < kRowLimit && rows.next(); ++n) {
        for (std::size_t c = 0; c < table.columns().size(); ++c) {
            const bool null = rows.isNull(c);
            const jet::Value v = rows.value(c);
            if (null != jet::isNull(v)) {
                __builtin_trap(); // isNull must agree with value()
            }
            const auto type = table.columns()[c].type;
            if (jet::isIntegerType(type)) {
                // The number read without a Value: the same, null apart.
                const auto number = rows.integer(c);
                if (number.has_value() == null || (number && v != jet::Value(*number))) {
                    __builtin_trap();
                }
            }
            if (type == jet::ColumnType::Text || type == jet::ColumnType::Memo) {
                if (rows.readText(c, text) != !null) {
                    __builtin_trap();
                }
                // The dump's reading: the same text, as UTF-8 straight from the page.
                utf8.clear();
                std::uint64_t seen = 0;
                if (rows.appendTextUtf8(c, utf8, &seen) != !null ||
                    (!null && utf8 != text::toUtf8(text))) {
                    __builtin_trap();
                }
                // And the characters below 64 it reports, which the dump's quoting goes by.
                std::uint64_t below64 = 0;
                for (const char16_t ch : null ? std::u16string() : text) {
                    below64 |= ch < 64 ? std::uint64_t{1} << ch : 0;
                }
                if (seen != below64) {
                    __builtin_trap();
                }
            }
        }
    }
}

// Every read an entry may make of every row, whatever the column types: a failed read is the
// row's error, never more.
void readArticles(const jet::Table& table) {
    using catalogue::ArticleColumn;
    constexpr ArticleColumn columns[] = {ArticleColumn::Id,     ArticleColumn::Title,
                                         ArticleColumn::Aut,    ArticleColumn::Pages,
                                         ArticleColumn::Exdata, ArticleColumn::Filename};
    catalogue::ArticleRow row(table, u',');
    auto cursor = table.rows();
    row.setCursor(&cursor);
    std::u16string text;
    for (int n = 0; n < kRowLimit && cursor.next(); ++n) {
        for (const auto column : columns) {
            try {
                text = row.textReading(column);
                if (row.asString(column) != text) {
                    __builtin_trap(); // the two text reads must agree
                }
            } catch (const catalogue::Error&) {
            }
            try {
                (void)row.asInteger(column);
            } catch (const catalogue::Error&) {
            }
            try {
                (void)row.asBoolean(column);
            } catch (const catalogue::Error&) {
            }
        }
    }
}

void readDatabase(const std::uint8_t* data, std::size_t size) {
    try {
        const jet::Database db = jet::Database::fromBytes({data, data + size});
        if (auto system = db.findTable(u"MSysObjects")) {
            readTable(*system);
        }
        for (const auto& name : db.tableNames()) {
            try {
                readTable(db.table(name));
            } catch (const jet::Error&) {
                // One damaged table; the others may still read.
            }
        }
        if (auto articles = db.findTable(u"articles")) {
            readArticles(*articles);
        }
    } catch (const jet::Error&) {
    }
}

const std::string kFolderPrefix = "paperdesk-fuzz-";

// The folders of processes that ended without removing theirs (a finding ends a process).
void removeAbandoned(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + kFolderPrefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

// A program folder of this process, whose data.mdb is rewritten for every input; removed
// when the process ends.
struct ProgramFolder {
    std::filesystem::path dir;
    std::string text; // ends in a separator, as the program derives it
    ProgramFolder() {
        std::filesystem::path base = "/dev/shm";
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) {
            base = std::filesystem::temp_directory_path();
        }
        removeAbandoned(base);
        dir = base / (kFolderPrefix + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        text = dir.string() + "/";
    }
    ~ProgramFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& programFolder() {
    static const ProgramFolder folder;
    return folder.text;
}

void writeCatalogue(const std::uint8_t* data, std::size_t size) {
    const std::string path = programFolder() + "data.mdb";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort(); // the harness itself failed
    }
}

void checkEntries(const std::vector<catalogue::ArticleEntry>& entries, bool failed) {
    // Only the last entry of a failed fill may be incomplete.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (!entries[i].complete()) {
            __builtin_trap();
        }
    }
    if (!failed && !entries.empty() && !entries.back().complete()) {
        __builtin_trap();
    }
}

void browse(const std::uint8_t* data, std::size_t size) {
    writeCatalogue(data, size);
    catalogue::Catalogue catalogue(programFolder());
    std::vector<catalogue::ArticleEntry> entries;
    bool failed = false;
    try {
        catalogue.loadListing(entries);
    } catch (const catalogue::Error&) {
        failed = true;
    }
    checkEntries(entries, failed);

    struct Search {
        std::u16string_view text;
        catalogue::SearchFields fields;
    };
    static constexpr Search searches[] = {
        {u"", {true, true}},      {u"a", {true, false}},      {u"%_%", {false, true}},
        {u"مقاله", {true, true}}, {u"[x]_\\%", {true, true}}, {u"\xD800z", {true, false}},
    };
    for (const auto& s : searches) {
        entries.clear();
        failed = false;
        try {
            catalogue.search(s.text, s.fields, entries);
        } catch (const catalogue::Error&) {
            failed = true;
        }
        checkEntries(entries, failed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readDatabase(data, size);
    browse(data, size);
    return 0;
}
