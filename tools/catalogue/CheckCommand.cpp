#include "Arguments.h"
#include "CatalogueTool.h"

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
#include <map>
#include <set>

namespace cataloguetool {

namespace {

const char* const kCheckHelp =
    "usage: paperdesk-catalogue check FOLDER\n"
    "\n"
    "Checks a program folder as PaperDesk will read it: FOLDER/data.mdb, its table articles\n"
    "and the columns id, title, aut, pages, exdata and filename. Reports every row that would\n"
    "fail to read, duplicate ids, rows whose paper (articles/oral/... or articles/poster/...,\n"
    "with .pdf) is missing, and PDF files under FOLDER/articles that no row names.\n"
    "Exit status 0 when it finds nothing, 1 when it finds problems.\n";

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

// Paths below the folder are shown with '/' on every platform, so that a report reads the same
// wherever it was made.
std::string shownBelow(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto rel = std::filesystem::relative(file, folder, ec);
    if (ec || rel.empty()) {
        return papers::displayPath(file);
    }
    const std::u8string text = rel.generic_u8string();
    return std::string(text.begin(), text.end());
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

// A report line as it may reach a terminal: names from the catalogue and the disc are the
// organiser's data, and a control character in one (ESC [2J) would drive the terminal. C0
// controls, DEL and bytes that are not UTF-8 are shown as \xHH, C1 controls as \u00HH.
std::string shownLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const std::optional<char32_t> c = text::decodeUtf8(text, pos);
        if (!c || *c < 0x20 || *c == 0x7F) {
            const auto byte = static_cast<unsigned char>(text[start]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
            pos = start + 1;
        } else if (*c >= 0x80 && *c <= 0x9F) {
            shown += "\\u00";
            shown += kHex[*c >> 4];
            shown += kHex[*c & 0xF];
        } else {
            shown.append(text.substr(start, pos - start));
        }
    }
    return shown;
}

void printLine(std::FILE* stream, const std::string& line) {
    std::fprintf(stream, "%s\n", shownLine(line).c_str());
}

} // namespace

int checkCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed = parseCommand({"check", kCheckHelp, {}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    std::string folder = parsed->positional[0];
    if (folder.empty()) {
        folder = ".";
    }
    if (folder.back() != '/' && folder.back() != std::filesystem::path::preferred_separator) {
        folder.push_back(static_cast<char>(std::filesystem::path::preferred_separator));
    }
    const auto folderPath = std::filesystem::u8path(folder);

    std::size_t problems = 0;
    std::size_t rows = 0;
    const auto report = [&](const std::string& line) {
        printLine(out, line);
        ++problems;
    };

    std::set<std::filesystem::path::string_type> named;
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
            std::u16string key(*oral ? catalogue::texts::kOralFolder
                                     : catalogue::texts::kPosterFolder);
            key += *filename;
            const std::string label = where + (id ? " (id " + std::to_string(*id) + ")" : "");
            try {
                const auto paper = papers::locatePaper(folderPath, key);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(paper, ec)) {
                    report(label + ": the paper " + shownBelow(paper, folderPath) + " is missing");
                } else {
                    named.insert(paperIdentity(paper));
                }
            } catch (const papers::PaperError& e) {
                // The program's own messages are Persian; the organiser's tool speaks English.
                const auto* refused = dynamic_cast<const papers::RefusedPaperKey*>(&e);
                report(label + ": " +
                       (refused != nullptr
                            ? "The paper key \"" +
                                  papers::withoutNul(text::toUtf8(refused->key())) +
                                  "\" does not name a file inside the articles folder; the "
                                  "paper is refused."
                            : std::string(e.what())));
                named.insert(paperIdentity(e.file())); // reported once, not as unnamed too
            }
        }
        database.verify();
        for (const auto& [id, where] : rowsById) {
            if (where.size() > 1) {
                std::string line = "id " + std::to_string(id) + " is used by rows";
                for (std::size_t i = 0; i < where.size(); ++i) {
                    line += (i == 0 ? " " : ", ") + std::to_string(where[i]);
                }
                report(line);
            }
        }
    } catch (const catalogue::Error& e) {
        printLine(err, std::string("paperdesk-catalogue: ") + e.what());
        return kExitProblems;
    } catch (const jet::Error& e) {
        printLine(err, "paperdesk-catalogue: " + folder + "data.mdb: " + e.what());
        return kExitProblems;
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
    std::fprintf(out, "%zu rows checked, %zu problem%s\n", rows, problems,
                 problems == 1 ? "" : "s");
    return problems == 0 ? kExitOk : kExitProblems;
}

} // namespace cataloguetool
