#pragma once

#include "jet/Writer.h"

#include <vector>

namespace catalogue {

// The columns of table articles as catalogues are usually made: id Long, title Text(255),
// aut Memo, pages Integer, exdata Yes/No, filename Text(255). The browser reads other types
// too; this is what the tools write.
std::vector<jet::ColumnSpec> articleColumns();

} // namespace catalogue
