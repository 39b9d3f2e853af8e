#include "PaperText.h"

#include <algorithm>
#include <vector>

#ifdef PAPERDESK_HAVE_POPPLER
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#endif

namespace cataloguetool {

#ifdef PAPERDESK_HAVE_POPPLER

namespace {

// Poppler reads every line of a page in the page's main direction (the direction of most of
// its characters) and marks the runs of the other direction with embeddings (RLE or LRE ...
// PDF) that the paper's text does not hold. A line of the other direction than its page (an
// English line on a Persian page, a Persian line with a few English words on a page of
// English) comes out with its runs in the wrong order.
bool isDirectionMark(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F;
}

bool opensEmbedding(char16_t c) {
    return (c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068);
}

bool closesEmbedding(char16_t c) {
    return c == 0x202C || c == 0x2069;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f';
}

bool isStrongRightToLeft(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

bool isStrongLeftToRight(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x024F) ||
           (c >= 0x0370 && c <= 0x052F);
}

// A letter or digit: where a run ends against one of these on both sides, the runs were
// words apart ("Learning" and "را", "۱۴۰۲" and "به"); against punctuation they were not.
bool isWordCharacter(char16_t c) {
    if (c < 0x80) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    }
    const bool punctuation = (c >= 0x2000 && c <= 0x206F) || c == 0x060C || c == 0x061B ||
                             c == 0x061F || (c >= 0x066A && c <= 0x066D) || c == 0x06D4 ||
                             (c >= 0x00A0 && c <= 0x00BF);
    return !punctuation;
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether a right-to-left word outnumbers a left-to-right one in the text, or the other way
// round: nullopt for as many of each.
std::optional<bool> mostlyRightToLeft(std::u16string_view text) {
    std::size_t rightToLeft = 0;
    std::size_t leftToRight = 0;
    int previous = 0; // -1 right to left, 1 left to right, 0 neither
    for (const char16_t c : text) {
        const int direction = isStrongRightToLeft(c) ? -1 : isStrongLeftToRight(c) ? 1 : 0;
        if (direction != 0 && direction != previous) {
            (direction < 0 ? rightToLeft : leftToRight) += 1;
        }
        previous = isDirectionMark(c) ? previous : direction;
    }
    if (rightToLeft == leftToRight) {
        return std::nullopt;
    }
    return rightToLeft > leftToRight;
}

// A run between the outermost embedding marks: outside any embedding, or an embedding's content.
struct Run {
    std::u16string_view text;
    bool embedded = false;
};

// The outer runs of the text, in the order given.
std::vector<Run> outerRuns(std::u16string_view text) {
    std::vector<Run> runs;
    std::size_t depth = 0;
    std::size_t start = 0;
    const auto cut = [&](std::size_t end, bool embedded) {
        runs.push_back({text.substr(start, end - start), embedded});
        start = end + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (opensEmbedding(text[i])) {
            if (depth++ == 0) {
                cut(i, false);
            }
        } else if (closesEmbedding(text[i])) {
            if (depth == 0) {
                cut(i, false);
            } else if (--depth == 0) {
                cut(i, true);
            }
        }
    }
    cut(text.size(), depth > 0);
    return runs;
}

bool isDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Neither a letter of either direction nor a digit: white space and punctuation, which take
// the direction of the text around them.
bool isNeutral(char16_t c) {
    return !isStrongRightToLeft(c) && !isStrongLeftToRight(c) && !isDigit(c) &&
           !isDirectionMark(c) && (c < 0x0300 || c > 0x036F);
}

bool holdsOnly(std::u16string_view text, bool (*test)(char16_t)) {
    return std::all_of(text.begin(), text.end(), test);
}

// A left-to-right embedding of a right-to-left line in the order it is read: poppler gives the
// white space and punctuation at its left edge with it ("\u202A :\u202C" for the colon after
// a Persian word, "\u202A ]\u06F2\u202C" for "\u06F2]"), where they follow it in the
// right-to-left text around it, which reads them from the right. Those at its right edge stay:
// they may be its own ("C++").
std::u16string embeddingInOrder(std::u16string_view run) {
    std::size_t begin = 0;
    while (begin < run.size() && isNeutral(run[begin])) {
        ++begin;
    }
    std::u16string out(run.substr(begin));
    std::u16string left(run.substr(0, begin));
    std::reverse(left.begin(), left.end());
    return out + left;
}

// Whether the whole text is one right-to-left embedding: a line poppler read right to left.
bool isOneRightToLeftEmbedding(std::u16string_view text) {
    if (text.size() < 2 ||
        (text.front() != 0x202B && text.front() != 0x202E && text.front() != 0x2067)) {
        return false;
    }
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        depth += opensEmbedding(text[i]) ? 1 : 0;
        if (closesEmbedding(text[i]) && depth > 0 && --depth == 0) {
            return i + 1 == text.size();
        }
    }
    return false;
}

// Appends text without its marks; where a mark stood between two word characters, a space.
void appendWithoutMarks(std::u16string_view text, bool boundaryBefore, std::u16string& out) {
    bool boundary = boundaryBefore;
    for (const char16_t c : text) {
        if (isDirectionMark(c)) {
            boundary = true;
            continue;
        }
        if (boundary && !out.empty() && isWordCharacter(out.back()) && isWordCharacter(c)) {
            out += u' ';
        }
        boundary = false;
        out += c;
    }
}

bool isSentenceEnd(char16_t c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u':' || c == 0x061F || c == 0x061B ||
           c == 0x060C || c == 0x06D4 || c == u' ';
}

// Brackets and guillemets that a producer stored as the glyphs it drew, which a right-to-left
// line shows mirrored: a pair that opens with its closing sign (")…(", "»…«") is
// put the right way round, when the line's signs of that kind pair up only that way.
void mendMirroredPairs(std::u16string& line) {
    static constexpr std::pair<char16_t, char16_t> kPairs[] = {
        {u'(', u')'}, {u'[', u']'}, {u'{', u'}'}, {0x00AB, 0x00BB}};
    const auto pairsUp = [&line](char16_t open, char16_t close) {
        long depth = 0;
        for (const char16_t c : line) {
            depth += c == open ? 1 : c == close ? -1 : 0;
            if (depth < 0) {
                return false;
            }
        }
        return depth == 0;
    };
    for (const auto& [open, close] : kPairs) {
        if (!pairsUp(open, close) && pairsUp(close, open)) {
            for (char16_t& c : line) {
                c = c == open ? close : c == close ? open : c;
            }
        }
    }
}

// One line in reading order, without the marks. When the line's own direction (that of most
// of its words) is not the one poppler read it in, its outer runs are put in the reverse
// order, one space between them (a run's spaces lie at its visual edge, on whichever side).
// So too for a line read right to left that begins with the punctuation that ends a sentence
// and ends in a left-to-right run: a line that its producer laid out left to right, as one
// does a line whose first letter is Latin ("model از … کند.").
void appendLine(std::u16string_view line, std::u16string& out) {
    line = trimmed(line);
    const bool readRightToLeft = isOneRightToLeftEmbedding(line);
    const std::u16string_view inner = readRightToLeft ? line.substr(1, line.size() - 2) : line;
    const auto own = mostlyRightToLeft(inner);
    const std::size_t start = out.size();
    auto runs = outerRuns(inner);
    std::erase_if(runs, [](const Run& run) { return trimmed(run.text).empty(); });
    const bool laidOutLeftToRight =
        readRightToLeft && runs.size() > 1 && runs.front().embedded &&
        holdsOnly(trimmed(runs.front().text), isSentenceEnd) && runs.back().embedded &&
        std::any_of(runs.back().text.begin(), runs.back().text.end(), isStrongLeftToRight);
    if ((own && *own != readRightToLeft) || laidOutLeftToRight) {
        std::reverse(runs.begin(), runs.end());
        for (const auto& run : runs) {
            const auto text = trimmed(run.text);
            if (out.size() > start && !holdsOnly(text, isSentenceEnd)) {
                out += u' ';
            }
            appendWithoutMarks(text, false, out);
        }
    } else if (readRightToLeft) {
        for (const auto& run : outerRuns(inner)) {
            appendWithoutMarks(run.embedded ? std::u16string_view(embeddingInOrder(run.text))
                                            : run.text,
                               true, out);
        }
    } else {
        appendWithoutMarks(inner, false, out);
    }
}

bool isCombiningMark(char16_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x064B && c <= 0x065F) || c == 0x0670;
}

bool opensPair(char16_t c) {
    return c == u'(' || c == u'[' || c == u'{' || c == 0x00AB;
}

// Poppler may take a mark drawn apart from its letter (the hamza of "\u0647\u0654") for a line
// of its own, and cut the line it belongs to there: the part left of the mark comes out before
// the part right of it, and the mark alone after them, or after the right part, a space
// before it, where it cut a word in two. In a right-to-left line the right part comes first.
void joinLinesCutByAMark(std::vector<std::u16string>& lines) {
    const auto rightToLeft = [](const std::u16string& line) {
        return std::any_of(line.begin(), line.end(), isStrongRightToLeft);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::u16string& line = lines[i];
        std::size_t marks = line.size();
        while (marks > 0 && isCombiningMark(line[marks - 1])) {
            --marks;
        }
        if (marks == line.size()) {
            continue;
        }
        if (marks == 0 && i >= 2 && rightToLeft(lines[i - 1]) && !lines[i - 2].empty()) {
            const std::u16string& right = lines[i - 1];
            lines[i - 2] = right + (opensPair(right.back()) ? u"" : u" ") + lines[i - 2];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
            i -= 1;
        } else if (marks > 0 && line[marks - 1] == u' ' && rightToLeft(line)) {
            lines[i - 1] = line.substr(0, marks - 1) + lines[i - 1];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            i -= 1;
        }
    }
}

void appendPage(const poppler::ustring& page, std::u16string& out) {
    const std::size_t start = out.size();
    if (start > 0) {
        out += u'\n';
    }
    const std::u16string text(page.begin(), page.end());
    const std::u16string_view view(text);
    std::vector<std::u16string> lines;
    for (std::size_t from = 0; from < view.size();) {
        const std::size_t end = std::min(view.find(u'\n', from), view.size());
        appendLine(view.substr(from, end - from), lines.emplace_back());
        from = end + 1;
    }
    joinLinesCutByAMark(lines);
    for (auto& line : lines) {
        if (std::any_of(line.begin(), line.end(), isStrongRightToLeft)) {
            mendMirroredPairs(line);
        }
        out += line;
        out += u'\n';
    }
    // The page's form feed, the line ends at its end and a page of white space add nothing.
    while (out.size() > start && isBlank(out.back())) {
        out.pop_back();
    }
    if (out.size() == start + 1) {
        out.resize(start);
    }
}

void ignorePopplerMessage(const std::string&, void*) {}

// One page with one word, to read once before the threads start.
std::string smallestPdf() {
    const std::string content = "BT /F1 12 Tf 72 720 Td (ready) Tj ET";
    return pdfOfObjects(
        {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        },
        "");
}

} // namespace

bool canExtractText() {
    return true;
}

void prepareTextExtraction() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Damaged papers are reported by the tool in its own words, not by the library.
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        // Kept open for the whole run: poppler-cpp drops its global state when its last
        // document closes, and builds it again with the next one.
        static const std::string data = smallestPdf();
        static std::unique_ptr<poppler::document> held(
            poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
        // Reading a page builds, on this one thread, the state that every page's graphics
        // state shares (its colour profiles), which the library makes on first use unguarded.
        if (held && held->pages() > 0) {
            const std::unique_ptr<poppler::page> page(held->create_page(0));
            if (page) {
                (void)page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
            }
        }
    });
}

PaperText extractPaperText(const std::filesystem::path& pdf, std::size_t maxUnits) {
    prepareTextExtraction();
    PaperText result;
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(pdf.string()));
    if (!document) {
        result.status = PaperText::Status::Unreadable;
        return result;
    }
    if (document->is_locked()) {
        result.status = PaperText::Status::Encrypted;
        return result;
    }
    const int pages = document->pages();
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (page) {
            // The layout pdftotext gives by default: each right-to-left run in logical order,
            // without the physical layout's padding of spaces.
            appendPage(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout),
                       result.text);
        }
        if (result.text.size() > maxUnits) {
            return {PaperText::Status::TooLong, {}};
        }
    }
    return result;
}

#else

bool canExtractText() {
    return false;
}

void prepareTextExtraction() {}

PaperText extractPaperText(const std::filesystem::path&, std::size_t) {
    return {PaperText::Status::Unreadable, {}};
}

#endif

std::string pdfOfObjects(const std::vector<std::string>& objects, const std::string& trailer) {
    std::string pdf = "%PDF-1.4\n";
    const std::string count = std::to_string(objects.size() + 1);
    std::string xref = "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string offset = std::to_string(pdf.size());
        xref += std::string(10 - std::min<std::size_t>(offset.size(), 10), '0') + offset +
                " 00000 n \n";
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xrefAt = pdf.size();
    return pdf + xref + "trailer\n<< /Size " + count + " /Root 1 0 R " + trailer +
           " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
}

} // namespace cataloguetool
