#include "PaperRows.h"

#include "CatalogueTool.h"
#include "ContentHash.h"
#include "ReportLines.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Connection.h"
#include "catalogue/EntryTexts.h"
#include "papers/PaperError.h"
#include "text/Utf8.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace cataloguetool {

std::u16string paperKey(bool oral, std::u16string_view filename) {
    std::u16string key(oral ? catalogue::texts::kOralFolder : catalogue::texts::kPosterFolder);
    key += filename;
    return key;
}

std::vector<PaperRow> readPaperRows(const std::string& programFolder,
                                    const std::function<void(const std::string&)>& report,
                                    textindex::FileStamp* catalogueFile) {
    using catalogue::ArticleColumn;
    catalogue::Connection connection(programFolder);
    if (catalogueFile != nullptr) {
        try {
            *catalogueFile = fileStamp(std::filesystem::u8path(connection.path()));
        } catch (const std::runtime_error& e) {
            throw catalogue::Error(connection.path() + ": " + e.what(), catalogue::ErrorKind::File);
        }
    }
    const jet::Database database = connection.database();
    const auto table = database.findTable(u"articles");
    if (!table) {
        throw catalogue::Error(connection.path() + ": no table 'articles'",
                               catalogue::ErrorKind::File);
    }
    catalogue::ArticleRow row(*table, u'.');
    for (const auto column : {ArticleColumn::Id, ArticleColumn::Exdata, ArticleColumn::Filename}) {
        if (!row.index(column)) {
            throw catalogue::Error(connection.path() + ": table articles has no column '" +
                                       catalogue::ArticleRow::name(column) + "'",
                                   catalogue::ErrorKind::File);
        }
    }
    std::vector<PaperRow> rows;
    jet::RowCursor cursor = table->rows();
    row.setCursor(&cursor);
    for (std::size_t number = 1; cursor.next(); ++number) {
        try {
            const std::int32_t id = row.asInteger(ArticleColumn::Id);
            const bool oral = row.asBoolean(ArticleColumn::Exdata);
            rows.push_back({number, id, paperKey(oral, row.textReading(ArticleColumn::Filename))});
        } catch (const catalogue::Error& e) {
            report("row " + std::to_string(number) + ": " + e.what());
        } catch (const jet::Error& e) {
            report("row " + std::to_string(number) + ": damaged value: " + e.what());
        }
    }
    return rows;
}

int catalogueFailure(std::exception_ptr failure, const std::string& programFolder, std::FILE* err) {
    try {
        std::rethrow_exception(failure);
    } catch (const catalogue::Error& e) {
        printLine(err, std::string("paperdesk-catalogue: ") + e.what());
    } catch (const jet::Error& e) {
        printLine(err, "paperdesk-catalogue: " + programFolder + "data.mdb: " + e.what());
    }
    return kExitProblems;
}

std::string refusedPaperText(const papers::PaperError& error) {
    // The program's own messages are Persian; the organiser's tool speaks English.
    const auto* refused = dynamic_cast<const papers::RefusedPaperKey*>(&error);
    return refused != nullptr
               ? "The paper key \"" + papers::withoutNul(text::toUtf8(refused->key())) +
                     "\" does not name a file inside the articles folder; the "
                     "paper is refused."
               : std::string(error.what());
}

} // namespace cataloguetool
