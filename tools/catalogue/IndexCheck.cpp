#include "IndexCheck.h"

#include "ContentHash.h"
#include "ReportLines.h"

#include "papers/PaperError.h"
#include "platform/BlockRunner.h"
#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

namespace cataloguetool {

namespace {

std::string quotedKey(const std::u16string& key) {
    return "\"" + papers::withoutNul(text::toUtf8(key)) + "\"";
}

// A file the index records, against the file as it is now.
struct Source {
    std::filesystem::path file;
    std::string shown; // as reports name it
    textindex::FileStamp recorded;
    enum class Change { None, Size, Content, Unreadable } change = Change::None;
    std::string unreadable; // why, for Unreadable
};

// Compares each source with its file: a size that differs settles it unread; a file of the
// recorded size is hashed, several at once (reading them is what takes the time).
void compareSources(std::vector<Source>& sources) {
    std::vector<std::size_t> toHash;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(sources[i].file, ec);
        if (ec) {
            sources[i].change = Source::Change::Unreadable;
            sources[i].unreadable = ec.message();
        } else if (size != sources[i].recorded.size) {
            sources[i].change = Source::Change::Size;
        } else {
            toHash.push_back(i);
        }
    }
    platform::runBlocks(toHash.size(), platform::workerCount(toHash.size()),
                        [&](std::size_t block, unsigned) {
                            Source& source = sources[toHash[block]];
                            try {
                                if (fileStamp(source.file) != source.recorded) {
                                    source.change = Source::Change::Content;
                                }
                            } catch (const std::exception& e) {
                                source.change = Source::Change::Unreadable;
                                source.unreadable = e.what();
                            }
                        });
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
        // What it was made from against the files as they are: a copy keeps their bytes, not
        // their times.
        const auto recorded = reader.sources();
        if (!recorded.catalogue) {
            report("the text index " + shownIndex +
                   " does not record the files it was made from; build it again with "
                   "paperdesk-catalogue index");
            return;
        }
        std::vector<Source> sources{
            {catalogueFile, shownBelow(catalogueFile, folder), *recorded.catalogue, {}, {}}};
        const std::map<std::int32_t, textindex::FileStamp> stamps(recorded.papers.begin(),
                                                                  recorded.papers.end());
        std::set<std::filesystem::path> seen;
        for (const auto& [row, file] : catalogued) {
            const auto it = byId.find(row.id);
            if (!file || it == byId.end() || it->second->paper.paperKey != row.key ||
                !seen.insert(*file).second) {
                continue; // reported above, or compared once
            }
            const auto stamp = stamps.find(row.id);
            if (stamp == stamps.end()) {
                report("the text index " + shownIndex + " does not record the file " +
                       shownBelow(*file, folder) +
                       " it was made from; build it again with paperdesk-catalogue index");
                continue;
            }
            sources.push_back({*file, shownBelow(*file, folder), stamp->second, {}, {}});
        }
        compareSources(sources);
        // The catalogue first, then the papers in the order of their names.
        std::sort(sources.begin() + 1, sources.end(),
                  [](const Source& a, const Source& b) { return a.shown < b.shown; });
        for (const Source& source : sources) {
            const std::string& shown = source.shown;
            if (source.change == Source::Change::Unreadable) {
                report(shown + " cannot be read: " + source.unreadable);
            } else if (source.change != Source::Change::None) {
                report("the text index " + shownIndex + " is stale: " + shown +
                       " has changed since it was made (" +
                       (source.change == Source::Change::Size ? "its size" : "its content") +
                       "); build it again with paperdesk-catalogue index");
            }
        }
        tell(firstSearchEstimate(reader));
    } catch (const textindex::IndexError& e) {
        report("the text index " + shownIndex + " cannot be read: " + e.what());
    }
}

} // namespace cataloguetool
