#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace damage {

// Ways to damage a Jet 4 catalogue written by the project's writer, each as a disc or a copy
// might: the file cut short, bytes lost, structures pointing astray. The targets are found in
// the bytes (the table definition by a column name it holds, the long-value pages by their
// mark), so the catalogue must have table articles with a column "filename" and, for the
// long-value cases, exactly one long value that needs a chain of pages.
enum class Kind {
    TruncatedAtPage,   // the last page gone
    TruncatedMidPage,  // cut in the middle of the last page
    ZeroLength,        // no bytes at all
    NotJet,            // a text file under the catalogue's name
    DamagedDefinition, // the table definition of articles: its column count past its length
    DamagedRow,        // a row of articles whose offset leaves its page
    LoopingChain,      // the long value's chain leads back to its first page
    UsagePastEnd,      // the usage map of articles names a page past the end of the file
    ValuePastEnd,      // one row's long value points at a page past the end of the file
    EmptyLongValue,    // the first row's authors memo made zero bytes long (not null)
};

struct Case {
    Kind kind;
    const char* name;
};
const std::vector<Case>& cases();

// The bytes with the damage applied; throws std::runtime_error when the catalogue lacks what
// the damage needs.
std::vector<std::uint8_t> apply(Kind kind, std::vector<std::uint8_t> bytes);

} // namespace damage
