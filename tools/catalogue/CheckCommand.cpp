#include "Arguments.h"
#include "CatalogueTool.h"
#include "DiscFolder.h"
#include "IndexCheck.h"
#include "PaperRows.h"
#include "ReportLines.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Connection.h"
#include "catalogue/EntryTexts.h"
#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "text/CaseFold.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace cataloguetool {

namespace {

const char* const kCheckHelp =
    "usage: paperdesk-catalogue check FOLDER\n"
    "\n"
    "Checks a program folder as PaperDesk will read it: FOLDER/data.mdb, its table articles\n"
    "and the columns id, title, aut, pages, exdata and filename. Reports every row that would\n"
    "fail to read, duplicate ids, rows whose paper (articles/oral/... or articles/poster/...,\n"
    "with .pdf) is missing, empty or not a PDF (not starting with %PDF-), and PDF files under\n"
    "FOLDER/articles that no row names.\n"
    "When the folder has a text index (FOLDER/data-text.idx, made by paperdesk-catalogue\n"
    "index), also reports an index that cannot be read or is of an older format, rows whose\n"
    "paper it lacks or holds under another paper key, ids it holds that no row has, and\n"
    "data.mdb or a paper whose size or content is not what the index was made from (so every\n"
    "paper is read through; a copy of the folder, whatever its files' times, passes); papers\n"
    "it holds without text (scanned pages) are warnings; and tells how long the first search\n"
    "of the papers' text takes, estimated, from a DVD and from a USB 2 stick.\n"
    "In a folder that paperdesk-catalogue disc wrote, reports each of paperdesk,\n"
    "paperdesk.exe and NOTICES.txt that is missing, and warns when paperdesk cannot be run.\n"
    "Exit status 0 when it finds nothing but warnings, 1 when it finds problems.\n";

// Bounds the walk of the articles folder, which may be a whole disc.
constexpr std::size_t kMaxFilesWalked = 1'000'000;

std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (auto& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return ext;
}

// What identifies a paper file among those found: its full path, regardless of letter case on
// Windows, whose file names ignore it (a row's p2 names the file p2.PDF there).
std::filesystem::path::string_type paperIdentity(const std::filesystem::path& file) {
    std::error_code ec;
    auto identity = std::filesystem::weakly_canonical(file, ec).native();
#ifdef _WIN32
    for (auto& c : identity) {
        if (!text::isSurrogate(c)) {
            c = static_cast<wchar_t>(text::foldCase(static_cast<char32_t>(c)));
        }
    }
#endif
    return identity;
}

// Why a paper's file is not a PDF, by its first bytes: every PDF starts with "%PDF-".
std::optional<std::string> notAPdf(const std::filesystem::path& paper) {
    std::ifstream in(paper, std::ios::binary);
    char start[5] = {};
    in.read(start, sizeof start);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (!in && got == 0 && !in.eof()) {
        return "cannot be read";
    }
    if (got == 0) {
        return "is empty (0 bytes)";
    }
    if (got < sizeof start || std::string_view(start, sizeof start) != "%PDF-") {
        return "is not a PDF (it does not start with %PDF-)";
    }
    return std::nullopt;
}

// A folder that the disc command wrote carries the programs that start it: each one missing is
// a problem, and a Linux program that cannot be run is a warning (a copy through a FAT stick
// loses the run bit; the attendees' readme says what to do).
void checkDiscPrograms(const std::filesystem::path& folder,
                       const std::function<void(const std::string&)>& report,
                       [[maybe_unused]] const std::function<void(const std::string&)>& warn) {
    std::ifstream marker(folder / kDiscMarker, std::ios::binary);
    std::string header;
    if (!marker || !std::getline(marker, header) || header != kDiscMarkerHeader) {
        return;
    }
    for (const char* name : kDiscPrograms) {
        std::error_code ec;
        const auto file = folder / name;
        if (!std::filesystem::is_regular_file(file, ec)) {
            report(std::string("this disc has no ") + name +
                   ": write it again with paperdesk-catalogue disc");
            continue;
        }
#ifndef _WIN32
        const auto perms = std::filesystem::status(file, ec).permissions();
        if (std::string_view(name) == "paperdesk" &&
            (perms & std::filesystem::perms::owner_exec) == std::filesystem::perms::none) {
            warn("paperdesk cannot be run from here (it has no run permission): chmod +x it, "
                 "or write the disc again");
        }
#endif
    }
}

} // namespace

int checkCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed = parseCommand({"check", kCheckHelp, {}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const std::string folder = programFolder(parsed->positional[0]);
    const auto folderPath = std::filesystem::u8path(folder);

    std::size_t problems = 0;
    std::size_t rows = 0;
    const auto report = [&](const std::string& line) {
        printLine(out, line);
        ++problems;
    };

    std::set<std::filesystem::path::string_type> named;
    std::vector<CataloguedPaper> catalogued;
    std::filesystem::path catalogueFile;
    try {
        catalogue::Connection connection(folder);
        const jet::Database database = connection.database();
        const auto table = database.findTable(u"articles");
        if (!table) {
            printLine(err, "paperdesk-catalogue: " + connection.path() + ": no table 'articles'");
            return kExitProblems;
        }
        catalogue::ArticleRow row(*table, u'.');
        using catalogue::ArticleColumn;
        const ArticleColumn all[] = {ArticleColumn::Id,     ArticleColumn::Title,
                                     ArticleColumn::Aut,    ArticleColumn::Pages,
                                     ArticleColumn::Exdata, ArticleColumn::Filename};
        for (const auto column : all) {
            if (!row.index(column)) {
                report(std::string("table articles has no column '") +
                       catalogue::ArticleRow::name(column) + "'");
            }
        }
        std::map<std::int32_t, std::vector<std::size_t>> rowsById;
        jet::RowCursor cursor = table->rows();
        row.setCursor(&cursor);
        while (cursor.next()) {
            ++rows;
            const std::string where = "row " + std::to_string(rows);
            std::optional<std::int32_t> id;
            std::optional<bool> oral;
            std::optional<std::u16string> filename;
            const auto attempt = [&](auto&& read) {
                try {
                    read();
                } catch (const catalogue::Error& e) {
                    report(where + ": " + e.what());
                } catch (const jet::Error& e) {
                    report(where + ": damaged value: " + e.what());
                }
            };
            attempt([&] { id = row.asInteger(ArticleColumn::Id); });
            attempt([&] { (void)row.asString(ArticleColumn::Title); });
            attempt([&] { (void)row.asString(ArticleColumn::Aut); });
            attempt([&] { (void)row.asString(ArticleColumn::Pages); });
            attempt([&] { oral = row.asBoolean(ArticleColumn::Exdata); });
            attempt([&] { filename = row.asString(ArticleColumn::Filename); });
            if (id) {
                rowsById[*id].push_back(rows);
            }
            if (!oral || !filename) {
                continue;
            }
            const std::u16string key = paperKey(*oral, *filename);
            const std::string label = where + (id ? " (id " + std::to_string(*id) + ")" : "");
            std::optional<std::filesystem::path> found;
            try {
                const auto paper = papers::locatePaper(folderPath, key);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(paper, ec)) {
                    report(label + ": the paper " + shownBelow(paper, folderPath) + " is missing");
                } else {
                    named.insert(paperIdentity(paper));
                    // A paper that is no PDF is reported here alone, not again by the index.
                    if (const auto wrong = notAPdf(paper)) {
                        report(label + ": the paper " + shownBelow(paper, folderPath) + " " +
                               *wrong);
                    } else {
                        found = paper;
                    }
                }
            } catch (const papers::PaperError& e) {
                report(label + ": " + refusedPaperText(e));
                named.insert(paperIdentity(e.file())); // reported once, not as unnamed too
            }
            if (id) {
                catalogued.push_back({{rows, *id, key}, std::move(found)});
            }
        }
        database.verify();
        catalogueFile = std::filesystem::u8path(connection.path());
        for (const auto& [id, where] : rowsById) {
            if (where.size() > 1) {
                std::string line = "id " + std::to_string(id) + " is used by rows";
                for (std::size_t i = 0; i < where.size(); ++i) {
                    line += (i == 0 ? " " : ", ") + std::to_string(where[i]);
                }
                report(line);
            }
        }
    } catch (...) {
        return catalogueFailure(std::current_exception(), folder, err);
    }

    // Papers that no row names, in the order of their names: directory order is the file
    // system's own and differs between machines.
    std::error_code ec;
    const auto articles = folderPath / "articles";
    std::size_t walked = 0;
    std::vector<std::string> unnamed;
    bool tooMany = false;
    if (std::filesystem::is_directory(articles, ec)) {
        std::filesystem::recursive_directory_iterator it(
            articles, std::filesystem::directory_options::skip_permission_denied, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (++walked > kMaxFilesWalked) {
                tooMany = true;
                break;
            }
            std::error_code fileError;
            if (!it->is_regular_file(fileError) || lowerExtension(it->path()) != ".pdf") {
                continue;
            }
            if (named.count(paperIdentity(it->path())) == 0) {
                unnamed.push_back(shownBelow(it->path(), folderPath));
            }
        }
        std::sort(unnamed.begin(), unnamed.end());
        for (const auto& paper : unnamed) {
            report(paper + ": no row names this paper");
        }
        if (tooMany) {
            report("articles holds more than " + std::to_string(kMaxFilesWalked) +
                   " files; the rest was not checked");
        }
    } else {
        report("there is no folder " + shownBelow(articles, folderPath));
    }
    std::size_t warnings = 0;
    const auto warn = [&](const std::string& line) {
        printLine(out, "warning: " + line);
        ++warnings;
    };
    checkIndex(folderPath, catalogueFile, catalogued, report, warn,
               [&](const std::string& line) { printLine(out, line); });
    checkDiscPrograms(folderPath, report, warn);
    std::fprintf(out, "%zu rows checked, %zu problem%s", rows, problems, problems == 1 ? "" : "s");
    if (warnings > 0) {
        std::fprintf(out, ", %zu warning%s", warnings, warnings == 1 ? "" : "s");
    }
    std::fputs("\n", out);
    return problems == 0 ? kExitOk : kExitProblems;
}

} // namespace cataloguetool
