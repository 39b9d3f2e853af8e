#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cataloguetool {

// A PDF under the papers folder.
struct FoundPdf {
    std::filesystem::path path;
    std::string shown;        // relative to the papers folder, with '/', as a line shows it
    std::optional<bool> oral; // the type of its folder (oral/ or poster/ at the top), if any
};

// The PDFs of a papers folder, flat or already in oral/ and poster/, by their names. The walk
// is bounded in depth and in entries; past them it throws std::runtime_error.
class PaperFinder {
public:
    static constexpr std::size_t kMaxEntries = 200'000;
    static constexpr int kMaxDepth = 3;

    explicit PaperFinder(const std::filesystem::path& folder);

    // The PDFs whose name without ".pdf" (in any case) is stem, exactly.
    const std::vector<FoundPdf>& named(const std::string& stem) const;

    // A PDF whose name is near stem (other case, spaces or a slip), for "did you mean".
    const FoundPdf* near(const std::string& stem) const;

private:
    std::map<std::string, std::vector<FoundPdf>> m_byName;
    std::map<std::u32string, const FoundPdf*> m_byLooseName;
};

// What is wrong with a paper's file, in words that finish "oral/p12.pdf ...": empty, not a PDF,
// cut short or encrypted; empty when nothing is seen. Only the head and the tail are read: a
// deeper look at a PDF is the index's, which opens each one.
std::string pdfFileProblem(const std::filesystem::path& file);

} // namespace cataloguetool
