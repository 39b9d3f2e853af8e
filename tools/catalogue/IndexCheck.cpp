#include "IndexCheck.h"

#include "ReportLines.h"

#include "papers/PaperError.h"
#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

namespace cataloguetool {

namespace {

// A file's modification time in whole seconds since 1970, as the index's build time is kept.
std::optional<std::int64_t> modifiedAt(const std::filesystem::path& file) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return std::nullopt;
    }
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time))
        .time_since_epoch()
        .count();
}

std::string quotedKey(const std::u16string& key) {
    return "\"" + papers::withoutNul(text::toUtf8(key)) + "\"";
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 0.095 ? "%.2f s" : "%.1f s", value);
    return text;
}

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

// The figures of the bench's cold runs come from the same model: what the reads need of the
// medium, at its published rates.
std::string firstSearchEstimate(const textindex::IndexReader& reader) {
    using textindex::kDvd;
    using textindex::kUsb2;
    const auto search = [&](const textindex::MediumProfile& medium) {
        return reader.firstSearchReads(medium);
    };
    const auto opening = reader.openingReads(kDvd);
    return "the first search of the papers' text takes about " +
           seconds(search(kDvd).seconds(kDvd)) + " from a DVD and " +
           seconds(search(kUsb2).seconds(kUsb2)) + " from a USB 2 stick (it reads " +
           megabytes(search(kDvd).bytes) + " of the index in " +
           std::to_string(search(kDvd).seeks) + " seeks; opening it at start-up reads " +
           megabytes(opening.bytes) + ", " + seconds(opening.seconds(kDvd)) + " from a DVD)";
}

void checkIndex(const std::filesystem::path& folder, const std::filesystem::path& catalogueFile,
                const std::vector<CataloguedPaper>& catalogued, const Report& report,
                const Report& warn, const Report& tell) {
    const auto indexFile = textindex::indexPath(folder);
    std::error_code ec;
    if (!std::filesystem::exists(indexFile, ec)) {
        return;
    }
    const std::string shownIndex = shownBelow(indexFile, folder);
    try {
        const textindex::IndexReader reader(indexFile);
        const auto indexed = reader.papers();
        std::map<std::int32_t, const textindex::IndexReader::PaperState*> byId;
        for (const auto& paper : indexed) {
            byId.emplace(paper.paper.id, &paper);
        }
        std::set<std::int32_t> rowIds;
        for (const auto& [row, file] : catalogued) {
            if (!rowIds.insert(row.id).second) {
                continue; // a duplicate id, reported above
            }
            const std::string label =
                "row " + std::to_string(row.row) + " (id " + std::to_string(row.id) + ")";
            const auto it = byId.find(row.id);
            if (it == byId.end()) {
                if (file) { // a missing paper is reported above
                    report(label + ": the paper is not in the text index " + shownIndex);
                }
            } else if (it->second->paper.paperKey != row.key) {
                report(label + ": the text index holds id " + std::to_string(row.id) +
                       " for the paper key " + quotedKey(it->second->paper.paperKey) + ", not " +
                       quotedKey(row.key));
            } else if (!it->second->hasText) {
                warn(label + ": the paper holds no text (scanned pages?); the text search "
                             "cannot find it");
            }
        }
        for (const auto& paper : indexed) {
            if (rowIds.count(paper.paper.id) == 0) {
                report("the text index holds id " + std::to_string(paper.paper.id) +
                       " (paper key " + quotedKey(paper.paper.paperKey) + "), which no row has");
            }
        }
        // Compared in whole seconds, so that a file written in the second the index was built
        // does not count as newer.
        const std::int64_t builtAt = reader.builtAt();
        std::vector<std::string> newer;
        if (const auto time = modifiedAt(catalogueFile); time && *time > builtAt) {
            newer.push_back(shownBelow(catalogueFile, folder));
        }
        std::vector<std::string> newerPapers;
        for (const auto& [row, file] : catalogued) {
            if (const auto time = file ? modifiedAt(*file) : std::nullopt;
                time && *time > builtAt) {
                newerPapers.push_back(shownBelow(*file, folder));
            }
        }
        std::sort(newerPapers.begin(), newerPapers.end());
        newerPapers.erase(std::unique(newerPapers.begin(), newerPapers.end()), newerPapers.end());
        newer.insert(newer.end(), newerPapers.begin(), newerPapers.end());
        for (const auto& file : newer) {
            report("the text index " + shownIndex + " is older than " + file +
                   "; build it again with paperdesk-catalogue index");
        }
        tell(firstSearchEstimate(reader));
    } catch (const textindex::IndexError& e) {
        report("the text index " + shownIndex + " cannot be read: " + e.what());
    }
}

} // namespace cataloguetool
