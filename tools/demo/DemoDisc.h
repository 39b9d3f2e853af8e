#pragma once

#include "jet/Writer.h"

#include <string>
#include <vector>

namespace demo {

// One paper of the demo conference.
struct DemoPaper {
    int id;
    std::u16string title;
    std::u16string authors;
    int pages;
    bool oral;
    std::u16string filename;
    // A paragraph of the paper's body, drawn into its PDF: what a search in the papers' text
    // finds and the titles do not hold.
    std::u16string body;
};

// The demo conference's papers: Persian and English titles, oral and poster, a long author
// list, a title with a dot and one with a slash.
std::vector<DemoPaper> demoPapers();

// The catalogue table of those papers.
jet::TableSpec demoTable(const std::vector<DemoPaper>& papers);

} // namespace demo
