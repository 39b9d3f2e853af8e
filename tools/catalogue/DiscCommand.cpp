#include "Arguments.h"
#include "CatalogueTable.h"
#include "CatalogueTool.h"
#include "DiscFolder.h"
#include "DiscImage.h"
#include "DiscTexts.h"
#include "IndexRun.h"
#include "PaperList.h"
#include "PaperRows.h"
#include "ProgressLine.h"
#include "ReportLines.h"

#include "jet/Types.h"
#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "text/CaseFold.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <map>
#include <system_error>

#include <unistd.h>

namespace cataloguetool {

namespace fs = std::filesystem;

namespace {

const char* const kDiscHelp =
    "usage: paperdesk-catalogue disc LIST PAPERS -o FOLDER [--iso FILE] [--label LABEL]\n"
    "                                [--programs DIR] [--jobs N] [--allow-missing]\n"
    "                                [--encoding E] [--quiet]\n"
    "\n"
    "Makes a finished disc from the list of papers (LIST) and the folder of their PDFs\n"
    "(PAPERS, searched with its subfolders): FOLDER gets the papers under articles/oral and\n"
    "articles/poster, the catalogue data.mdb, the index of the papers' text data-text.idx,\n"
    "the programs paperdesk.exe (Windows) and paperdesk (Linux) with NOTICES.txt,\n"
    "autorun.inf and README.txt for the attendees. Then it checks FOLDER as check does and\n"
    "ends with one line. Nothing is written while the list or the papers have problems;\n"
    "each is one line. FOLDER must be new, empty or a disc that this command wrote (its\n"
    ".paperdesk-disc names the files it wrote, and it holds no other); the disc is made\n"
    "beside FOLDER and renamed into place once it is checked, so a run that fails leaves\n"
    "FOLDER as it was.\n"
    "  --iso FILE         also writes FILE, an ISO 9660 image of FOLDER with Joliet and Rock\n"
    "                     Ridge (xorriso), and says whether it fits a CD or a DVD; FILE must\n"
    "                     be new or the image of FOLDER written before\n"
    "  --label LABEL      the volume label (default PAPERDESK): 1 to 32 characters of A-Z,\n"
    "                     a-z, 0-9, space, _ and -\n"
    "  --programs DIR     the folder of paperdesk, paperdesk.exe and NOTICES.txt (default:\n"
    "                     the package's, /usr/lib/paperdesk/disc)\n"
    "  --jobs N           threads that read the papers' text (default: one per processor; 64\n"
    "                     at most read)\n"
    "  --allow-missing    a paper without its PDF is left out, with a line, and the rest go\n"
    "                     on the disc\n"
    "  --encoding E       the list's encoding: utf-8, utf-16 or windows-1256 (default: found\n"
    "                     from its bytes)\n"
    "  --quiet            no progress on stderr\n"
    "Exit status 0 for a disc that check passes, 1 for problems, 2 for a wrong option.\n";

constexpr const char* kDefaultLabel = "PAPERDESK";
// Joliet with long names holds at most 103 characters a name.
constexpr std::size_t kJolietNameLimit = 103;
constexpr std::size_t kTextColumnLimit = 255;

std::string generic(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The package's folder of the disc programs, found from where this program is installed.
fs::path packagePrograms() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return (self.parent_path() / PAPERDESK_DISC_PROGRAMS_FROM_EXE).lexically_normal();
}

volatile std::sig_atomic_t s_interrupted = 0;

// Ctrl+C or a closed terminal while the disc is laid out ends the run with the unfinished
// disc removed; the index's run has its own handling and gives it back after.
class InterruptFlag {
public:
    InterruptFlag() {
        s_interrupted = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            m_previous[i] = std::signal(kSignals[i], [](int signal) { s_interrupted = signal; });
        }
    }
    ~InterruptFlag() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            std::signal(kSignals[i], m_previous[i]);
        }
    }
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<void (*)(int), 3> m_previous{};
};

// A folder being made, removed unless it is kept.
class Unfinished {
public:
    explicit Unfinished(fs::path folder) : m_folder(std::move(folder)) {}
    ~Unfinished() {
        if (!m_folder.empty()) {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }
    Unfinished(const Unfinished&) = delete;
    Unfinished& operator=(const Unfinished&) = delete;
    void keep() { m_folder.clear(); }

private:
    fs::path m_folder;
};

// A paper and where the disc puts it.
struct PlacedPaper {
    const ListedPaper* paper;
    fs::path target; // relative to the disc folder
};

// The paper's place on the disc, by its key as the catalogue gives it.
fs::path placeOf(const ListedPaper& paper) {
    const std::u16string key = paperKey(paper.oral, text::fromUtf8(paper.fileName));
    return papers::paperPath(fs::path("/"), key).relative_path();
}

// What identifies a place regardless of letter case, as Windows and Joliet compare names.
std::u16string foldedPlace(const fs::path& place) {
    std::u16string folded = place.generic_u16string();
    for (auto& c : folded) {
        if (!text::isSurrogate(c)) {
            c = static_cast<char16_t>(text::foldCase(static_cast<char32_t>(c)));
        }
    }
    return folded;
}

// The places of the papers, and the problems of placing them: refused names, two papers in
// one place (regardless of case), names too long for the image's Joliet.
std::vector<PlacedPaper> placePapers(const std::vector<ListedPaper>& listed, bool image,
                                     std::vector<std::string>& problems) {
    std::vector<PlacedPaper> placed;
    std::map<std::u16string, const PlacedPaper*> byPlace;
    placed.reserve(listed.size());
    for (const auto& paper : listed) {
        const std::string row = "row " + std::to_string(paper.sheetRow);
        fs::path target;
        try {
            target = placeOf(paper);
        } catch (const papers::PaperError& e) {
            problems.push_back(row + ": the file name " + paper.fileName +
                               " is refused: " + e.what());
            continue;
        }
        if (image) {
            for (const auto& part : target) {
                if (part.u16string().size() > kJolietNameLimit) {
                    problems.push_back(row + ": the name " + generic(part) + " is longer than " +
                                       std::to_string(kJolietNameLimit) +
                                       " characters, which a disc image holds for Windows");
                }
            }
        }
        // The catalogue's title and filename columns hold 255 characters each.
        for (const auto& [what, value] :
             {std::pair<const char*, const std::string&>{"title", paper.title},
              {"file name", paper.fileName}}) {
            const std::size_t length = text::fromUtf8(value).size();
            if (length > kTextColumnLimit) {
                problems.push_back(row + ": the " + what + " has " + std::to_string(length) +
                                   " characters; the catalogue holds " +
                                   std::to_string(kTextColumnLimit));
            }
        }
        placed.push_back({&paper, target});
    }
    for (const auto& place : placed) {
        const auto [seen, fresh] = byPlace.try_emplace(foldedPlace(place.target), &place);
        if (!fresh && !(seen->second->paper->source == place.paper->source)) {
            problems.push_back("rows " + std::to_string(seen->second->paper->sheetRow) + " and " +
                               std::to_string(place.paper->sheetRow) + " both name " +
                               generic(place.target) + " with different PDFs");
        }
    }
    return placed;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
        throw fs::filesystem_error("cannot be written", file,
                                   std::make_error_code(std::errc::io_error));
    }
    fs::permissions(file, fs::perms(0644));
}

// Copies a file that the disc holds, readable by all (a PDF of the organiser's may be 0600).
void copyOnto(const fs::path& source, const fs::path& target, fs::perms mode) {
    fs::create_directories(target.parent_path());
    if (!fs::exists(target)) {
        fs::copy_file(source, target);
    }
    fs::permissions(target, mode);
}

// The catalogue of the disc, through the writer the build command uses.
void writeDiscCatalogue(const std::vector<PlacedPaper>& placed, const fs::path& file) {
    std::vector<CsvRecord> records(1);
    records[0].line = 1;
    for (const char* name : {"id", "title", "aut", "pages", "exdata", "filename"}) {
        records[0].fields.push_back({name, false});
    }
    for (const auto& place : placed) {
        const ListedPaper& paper = *place.paper;
        CsvRecord record;
        record.line = paper.sheetRow;
        record.fields = {{std::to_string(paper.id), false},
                         {paper.title, true},
                         {paper.authors, true},
                         {paper.pages ? std::to_string(*paper.pages) : std::string(), false},
                         {paper.oral ? "true" : "false", false},
                         {paper.fileName, true}};
        records.push_back(std::move(record));
    }
    writeCatalogueTable(records, "articles", file);
}

// The check command's lines on folder, and whether it passed.
bool checkDisc(const fs::path& folder, std::vector<std::string>& lines, std::FILE* err) {
    std::FILE* captured = std::tmpfile();
    if (captured == nullptr) {
        lines.push_back("no temporary file for the check");
        return false;
    }
    const int code = checkCommand({folder.string()}, captured, err);
    const std::string text = readBack(captured);
    std::fclose(captured);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return code == kExitOk;
}

// Puts the finished disc at folder: a previous disc there (checked to hold only what it
// wrote) is renamed aside first and removed once the new one is in place.
void putInPlace(const fs::path& made, const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec)) || fs::is_empty(folder, ec)) {
        fs::rename(made, folder);
        return;
    }
    const fs::path previous = besideTarget(folder, "previous");
    fs::rename(folder, previous);
    try {
        fs::rename(made, folder);
    } catch (...) {
        fs::rename(previous, folder, ec);
        throw;
    }
    fs::remove_all(previous, ec);
}

void printProblems(std::FILE* out, const std::vector<std::string>& problems) {
    for (const auto& line : problems) {
        printLine(out, line);
    }
    printLine(out, "no disc written: " + std::to_string(problems.size()) +
                       (problems.size() == 1 ? " problem" : " problems"));
}

} // namespace

int discCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed =
        parseCommand({"disc",
                      kDiscHelp,
                      {"-o", "--output", "--iso", "--label", "--programs", "--jobs", "--encoding"},
                      2,
                      {"--allow-missing", "--quiet"}},
                     args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    auto output = parsed->option("-o");
    if (!output) {
        output = parsed->option("--output");
    }
    if (!output || output->empty()) {
        std::fputs(kDiscHelp, err);
        return kExitUsage;
    }
    const std::string label = parsed->option("--label").value_or(kDefaultLabel);
    if (!isValidLabel(label)) {
        std::fputs("paperdesk-catalogue disc: --label takes 1 to 32 characters of A-Z, a-z, "
                   "0-9, space, _ and -, not starting with - or a space\n",
                   err);
        return kExitUsage;
    }
    const auto jobs = jobsOption(*parsed, "disc", err);
    if (!jobs) {
        return kExitUsage;
    }
    // Absolute, with links in its parents followed: the disc is made beside the folder itself.
    const auto absoluteOf = [](const std::string& name) {
        fs::path path = fs::weakly_canonical(fs::absolute(fromUtf8Path(name)));
        return path.has_filename() ? path : path.parent_path();
    };
    const fs::path folder = absoluteOf(*output);
    const fs::path image =
        parsed->option("--iso") ? absoluteOf(*parsed->option("--iso")) : fs::path();

    std::vector<std::string> problems;
    if (folder == folder.root_path()) {
        problems.push_back("the disc cannot be the root folder: name a folder");
    } else if (const auto refusal = discFolderRefusal(folder)) {
        problems.push_back(*refusal);
    }
    if (!image.empty()) {
        if (std::mismatch(folder.begin(), folder.end(), image.begin(), image.end()).first ==
            folder.end()) {
            problems.push_back(generic(image) +
                               " lies inside the disc folder: name a file beside it");
        } else if (const auto refusal = discImageRefusal(image, folder)) {
            problems.push_back(*refusal);
        }
        if (!haveImageWriter()) {
            problems.push_back("the image is written with xorriso, which is not installed "
                               "(Debian package xorriso)");
        }
    }
    // An image written before stays this disc's until another is written.
    const auto previous = readDiscMarker(folder);
    const fs::path previousImage = previous ? previous->image : fs::path();
    const fs::path programs = parsed->option("--programs")
                                  ? fs::absolute(fromUtf8Path(*parsed->option("--programs")))
                                  : packagePrograms();
    for (const char* name : kDiscPrograms) {
        std::error_code ec;
        if (!fs::is_regular_file(programs / name, ec)) {
            problems.push_back("the disc programs are not in " + generic(programs) + " (no " +
                               name +
                               "): install the full package, or name their folder with "
                               "--programs DIR (scripts/disc-programs.sh makes them)");
            break;
        }
    }

    PaperListOptions listOptions;
    listOptions.encoding = parsed->option("--encoding").value_or("");
    listOptions.allowMissing = parsed->flag("--allow-missing");
    const PaperList list = readPaperList(fromUtf8Path(parsed->positional[0]),
                                         fromUtf8Path(parsed->positional[1]), listOptions);
    for (const auto& note : list.notes) {
        printLine(out, note);
    }
    problems.insert(problems.end(), list.problems.begin(), list.problems.end());
    if (list.problems.empty() && list.papers.empty()) {
        problems.push_back("the list names no paper to put on the disc");
    }
    const std::vector<PlacedPaper> placed = placePapers(list.papers, !image.empty(), problems);
    if (!problems.empty()) {
        printProblems(out, problems);
        return kExitProblems;
    }

    const bool quiet = parsed->flag("--quiet");
    ProgressLine progress(err, quiet             ? ProgressLine::Mode::Off
                               : isTerminal(err) ? ProgressLine::Mode::Terminal
                                                 : ProgressLine::Mode::Lines);
    const InterruptFlag interrupt;
    std::size_t oral = 0;
    fs::path made;
    try {
        fs::create_directories(folder.parent_path());
        made = besideTarget(folder, "partial");
        fs::create_directory(made);
    } catch (const fs::filesystem_error& e) {
        printLine(err, "paperdesk-catalogue: " + generic(e.path1()) + ": " + e.code().message() +
                           "; nothing was written");
        return kExitProblems;
    }
    Unfinished unfinished(made);
    const auto failure = [&](const std::string& line) {
        progress.clear();
        printLine(err, "paperdesk-catalogue: " + line + "; no disc written");
        return kExitProblems;
    };
    const auto interrupted = [&] {
        progress.clear();
        std::fputs("paperdesk-catalogue: interrupted; no disc written\n", err);
        return 128 + s_interrupted;
    };
    try {
        fs::permissions(made, fs::perms(0755));
        for (const char* type : {"oral", "poster"}) {
            fs::create_directories(made / "articles" / type);
        }
        progress.setStage("papers copied");
        progress.begin(placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (s_interrupted != 0) {
                return interrupted();
            }
            progress.update(i, generic(placed[i].target));
            copyOnto(placed[i].paper->source, made / placed[i].target, fs::perms(0644));
            oral += placed[i].paper->oral ? 1 : 0;
        }
        for (fs::recursive_directory_iterator it(made / "articles"), end; it != end; ++it) {
            if (it->is_directory()) {
                fs::permissions(it->path(), fs::perms(0755));
            }
        }
        progress.clear();
        writeDiscCatalogue(placed, made / "data.mdb");
        fs::permissions(made / "data.mdb", fs::perms(0644));
        for (const char* name : kDiscPrograms) {
            copyOnto(programs / name, made / name,
                     std::string(name) == "paperdesk" ? fs::perms(0755) : fs::perms(0644));
        }
        writeText(made / "autorun.inf", autorunText(label));
        writeText(made / "README.txt", attendeeReadme(label));
    } catch (const fs::filesystem_error& e) {
        return failure(generic(e.path1()) + ": " + e.code().message());
    } catch (const TableInputError& e) {
        return failure("row " + std::to_string(e.line) + ": " + e.what());
    } catch (const jet::Error& e) {
        return failure(std::string("data.mdb: ") + e.what());
    }

    progress.setStage("papers indexed", std::to_string(placed.size()) + " papers copied, ");
    const IndexOutcome index =
        writeIndex(made.string(), static_cast<unsigned>(*jobs), ReadLimits{}, err, progress);
    progress.clear();
    if (index.code > kExitUsage) {
        std::fputs("paperdesk-catalogue: no disc written\n", err);
        return index.code;
    }
    if (index.code != kExitOk) {
        return failure("the index of the papers' text could not be written whole (above)");
    }
    if (s_interrupted != 0) {
        return interrupted();
    }
    try {
        writeDiscMarker(made, previousImage);
    } catch (const fs::filesystem_error& e) {
        return failure(generic(e.path1()) + ": " + e.code().message());
    }
    std::vector<std::string> checked;
    const bool passed = checkDisc(made, checked, err);
    const std::string checkSummary = checked.empty() ? std::string() : checked.back();
    for (std::size_t i = 0; i + 1 < checked.size(); ++i) {
        printLine(out, checked[i]);
    }
    if (!passed) {
        printLine(out, "no disc written: check found what is above in the disc made (" +
                           checkSummary + ")");
        return kExitProblems;
    }
    if (s_interrupted != 0) {
        return interrupted();
    }
    try {
        putInPlace(made, folder);
        unfinished.keep();
    } catch (const fs::filesystem_error& e) {
        return failure(generic(e.path1()) + ": " + e.code().message());
    }

    std::string summary = "disc " + generic(folder) + ": " + std::to_string(placed.size()) +
                          (placed.size() == 1 ? " paper (" : " papers (") + std::to_string(oral) +
                          " oral, " + std::to_string(placed.size() - oral) +
                          " poster), check: " + checkSummary;
    int code = kExitOk;
    if (!image.empty()) {
        if (!quiet) {
            printLine(err, "writing the image " + generic(image));
        }
        const std::string imageFailure = writeDiscImage(folder, image, label, kDiscMarker);
        std::error_code ec;
        if (!imageFailure.empty()) {
            summary += "; no image written: " + imageFailure;
            code = kExitProblems;
        } else {
            summary += "; image " + generic(image) + ": " + imageFit(fs::file_size(image, ec));
            try {
                writeDiscMarker(folder, image);
            } catch (const fs::filesystem_error& e) {
                summary += " (" + generic(e.path1()) + ": " + e.code().message() + ")";
            }
        }
    }
    printLine(out, summary);
    return code;
}

} // namespace cataloguetool
