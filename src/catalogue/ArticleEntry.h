#pragma once

#include <cstdint>
#include <string>

namespace catalogue {

// What an entry's building has set so far. Building stops at the first failed read, and the
// entry keeps what was set before it; everything else shows the template's design values.
enum EntryPart : std::uint16_t {
    PartText1st = 1 << 0,
    PartText2nd = 1 << 1,
    PartText3rd = 1 << 2,
    PartPicture = 1 << 3,    // the entry picture (a shared copy of the document picture)
    PartTagString = 1 << 4,  // the paper key
    PartTag = 1 << 5,        // the article id
    PartKey1Bitmap = 1 << 6, // the open button's picture
    PartKey1OnClick = 1 << 7,
    PartKey2Bitmap = 1 << 8, // the save button's picture
    PartKey2OnClick = 1 << 9,
    PartsComplete = (1 << 10) - 1,
};

// One entry of the article list, as values.
struct ArticleEntry {
    std::u16string text1st;   // the title
    std::u16string text2nd;   // "نویسندگان: " and the authors
    std::u16string text3rd;   // the details line; its form depends on the fill
    std::u16string tagString; // the paper key: "oral\" or "poster\" and the file name
    std::int32_t tag = 0;     // the article id
    std::uint16_t parts = 0;  // EntryPart bits

    bool has(EntryPart part) const { return (parts & part) != 0; }
    bool complete() const { return parts == PartsComplete; }
};

} // namespace catalogue
