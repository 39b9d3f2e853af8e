#pragma once

#include "jet/Writer.h"

#include <cstdint>
#include <string>

namespace bench {

// A catalogue of count papers with realistic texts: mostly Persian titles of 60 to 120
// characters, 2 to 6 authors, oral and poster. The same seed gives the same catalogue.
jet::TableSpec benchCatalogue(std::size_t count, std::uint32_t seed = 1);

// A program folder (ending in '/') in the system temporary folder whose data.mdb holds
// benchCatalogue(count), written on first use and kept for later runs.
std::string benchProgramFolder(std::size_t count);

} // namespace bench
