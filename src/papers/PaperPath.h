#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace papers {

// To be designed by the papers work: the paper path (program folder + "articles" + key +
// ".pdf" with native separators), the case-insensitive lookup, the refusal of keys that leave
// the articles folder, the extension rule of a save target, and the safe copy.

} // namespace papers
