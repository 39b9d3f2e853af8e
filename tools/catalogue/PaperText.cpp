#include "PaperText.h"

#include <algorithm>
#include <vector>

#ifdef PAPERDESK_HAVE_POPPLER
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>
#include <string_view>
#endif

namespace cataloguetool {

#ifdef PAPERDESK_HAVE_POPPLER

namespace {

// Poppler gives a line's runs in visual order, left to right, each right-to-left run in
// logical order between an embedding (RLE ... PDF) that the paper's text does not hold.
bool isDirectionMark(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F;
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

// The words of each direction in a text: runs of its strong letters.
struct DirectionCount {
    std::size_t rightToLeft = 0;
    std::size_t leftToRight = 0;

    void add(std::u16string_view text) {
        int previous = 0; // -1 right to left, 1 left to right, 0 neither
        for (const char16_t c : text) {
            const int direction = isStrongRightToLeft(c) ? -1 : isStrongLeftToRight(c) ? 1 : 0;
            if (direction != 0 && direction != previous) {
                (direction < 0 ? rightToLeft : leftToRight) += 1;
            }
            previous = isDirectionMark(c) ? previous : direction;
        }
    }
};

// One line in reading order: its runs without the marks, one space between them (a run's
// spaces lie at its visual edge, on whichever side), and in reverse order when the line is a
// right-to-left paragraph, whose rightmost run is read first: when most of its words are right
// to left, or as many as not and most of the page's are. A line without marks is left as it
// is.
void appendLine(std::u16string_view line, bool pageRightToLeft, std::u16string& out) {
    std::vector<std::u16string_view> runs;
    bool marked = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size()) {
            if (!isDirectionMark(line[i])) {
                continue;
            }
            marked = true;
        }
        std::u16string_view run = line.substr(start, i - start);
        while (!run.empty() && isBlank(run.front())) {
            run.remove_prefix(1);
        }
        while (!run.empty() && isBlank(run.back())) {
            run.remove_suffix(1);
        }
        if (!run.empty()) {
            runs.push_back(run);
        }
        start = i + 1;
    }
    if (!marked) {
        out += line;
        return;
    }
    DirectionCount words;
    words.add(line);
    if (words.rightToLeft > words.leftToRight ||
        (words.rightToLeft == words.leftToRight && pageRightToLeft)) {
        std::reverse(runs.begin(), runs.end());
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) {
            out += u' ';
        }
        out += runs[i];
    }
}

void appendPage(const poppler::ustring& page, std::u16string& out) {
    const std::size_t start = out.size();
    if (start > 0) {
        out += u'\n';
    }
    const std::u16string text(page.begin(), page.end());
    const std::u16string_view view(text);
    DirectionCount words;
    words.add(view);
    const bool rightToLeft = words.rightToLeft > words.leftToRight;
    for (std::size_t from = 0; from < view.size();) {
        const std::size_t end = std::min(view.find(u'\n', from), view.size());
        appendLine(view.substr(from, end - from), rightToLeft, out);
        out += u'\n';
        from = end + 1;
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
        if (held && held->pages() > 0) {
            const std::unique_ptr<poppler::page> page(held->create_page(0));
            if (page) {
                (void)page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
            }
        }
    });
}

PaperText extractPaperText(const std::filesystem::path& pdf) {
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
    }
    return result;
}

#else

bool canExtractText() {
    return false;
}

void prepareTextExtraction() {}

PaperText extractPaperText(const std::filesystem::path&) {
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
