#include "PaperFinder.h"

#include "NearName.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace cataloguetool {

namespace {

bool isPdfName(const std::filesystem::path& file) {
    return lowerAscii(file.extension().string()) == ".pdf";
}

std::string utf8Of(const std::filesystem::path& path) {
    const auto text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::optional<bool> folderType(const std::filesystem::path& relative) {
    if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) {
        return std::nullopt; // a file at the top
    }
    const std::u32string top = looseName(utf8Of(*relative.begin()));
    if (top == U"oral") {
        return true;
    }
    if (top == U"poster") {
        return false;
    }
    return std::nullopt;
}

bool contains(const std::string& data, const std::string& word) {
    // "/Encrypt" followed by a delimiter, not "/EncryptMetadata".
    for (std::size_t at = data.find(word); at != std::string::npos; at = data.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if (after >= data.size() || !std::isalnum(static_cast<unsigned char>(data[after]))) {
            return true;
        }
    }
    return false;
}

} // namespace

PaperFinder::PaperFinder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        throw std::runtime_error(utf8Of(folder) +
                                 (std::filesystem::exists(folder, ec)
                                      ? ": not a folder; give the folder of the papers' PDFs"
                                      : ": there is no such folder of papers"));
    }
    std::filesystem::recursive_directory_iterator it(folder, ec);
    std::size_t entries = 0;
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (++entries > kMaxEntries) {
            throw std::runtime_error(utf8Of(folder) + " holds more than " +
                                     std::to_string(kMaxEntries) +
                                     " files: give the folder of the papers' PDFs");
        }
        if (it.depth() + 1 >= kMaxDepth) {
            it.disable_recursion_pending();
        }
        // Hidden files are not papers: "._p12.pdf" is what a Mac leaves beside p12.pdf on a
        // stick, and its name would pass for a near one.
        std::error_code fileEc;
        const std::string name = utf8Of(it->path().filename());
        if (name.empty() || name.front() == '.' || !isPdfName(it->path()) ||
            !it->is_regular_file(fileEc)) {
            continue;
        }
        const std::filesystem::path relative = it->path().lexically_relative(folder);
        FoundPdf pdf{it->path(), utf8Of(relative), folderType(relative)};
        m_byName[utf8Of(it->path().stem())].push_back(std::move(pdf));
    }
    if (ec) {
        throw std::runtime_error(utf8Of(folder) + ": cannot be read (" + ec.message() + ")");
    }
    for (const auto& [name, pdfs] : m_byName) {
        m_byLooseName.emplace(looseName(name), &pdfs.front());
    }
}

const std::vector<FoundPdf>& PaperFinder::named(const std::string& stem) const {
    static const std::vector<FoundPdf> none;
    const auto it = m_byName.find(stem);
    return it == m_byName.end() ? none : it->second;
}

const FoundPdf* PaperFinder::near(const std::string& stem) const {
    const std::u32string loose = looseName(stem);
    if (const auto it = m_byLooseName.find(loose); it != m_byLooseName.end()) {
        return it->second;
    }
    // A slip of a letter or two; the names are few enough to try each (a disc's papers).
    constexpr std::size_t kMaxTried = 5000;
    if (m_byLooseName.size() > kMaxTried) {
        return nullptr;
    }
    for (const auto& [name, pdf] : m_byLooseName) {
        if (isNearName(loose, name)) {
            return pdf;
        }
    }
    return nullptr;
}

std::string pdfFileProblem(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return "cannot be read";
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size == 0) {
        return "is empty (0 bytes)";
    }
    constexpr std::streamoff kTail = 16384;
    std::string head(5, '\0');
    in.seekg(0);
    in.read(head.data(), 5);
    if (!in || head != "%PDF-") {
        return "is not a PDF (it does not start with %PDF-)";
    }
    const std::streamoff tailSize = std::min(size, kTail);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    in.seekg(size - tailSize);
    in.read(tail.data(), tailSize);
    if (!in) {
        return "cannot be read";
    }
    // A PDF ends with %%EOF, which readers look for within its last kilobyte.
    if (tail.find("%%EOF", tail.size() > 1024 ? tail.size() - 1024 : 0) == std::string::npos) {
        return "is damaged or cut short (it does not end with %%EOF)";
    }
    // The trailer, or the cross-reference stream that stands for it, is at the end.
    if (contains(tail, "/Encrypt")) {
        return "is encrypted: save it without a password or protection";
    }
    return {};
}

} // namespace cataloguetool
