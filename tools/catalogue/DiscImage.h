#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace cataloguetool {

// Writes an ISO 9660 image of folder with Joliet (long names, Persian ones included, for
// Windows) and Rock Ridge (the modes, so the Linux program stays executable) under the volume
// label, with the xorriso program, through a temporary file beside image renamed into place.
// Files named exclude (by name) are left out. Returns an empty text, or the failure.
std::string writeDiscImage(const std::filesystem::path& folder, const std::filesystem::path& image,
                           const std::string& label, const std::string& exclude);

// Whether the xorriso program is on the PATH, to be run.
bool haveImageWriter();

// Whether a volume label can be written as given on the image and in autorun.inf: 1 to 32
// characters of A-Z, a-z, 0-9, space, '_' and '-', not starting with '-' or a space.
bool isValidLabel(const std::string& label);

// The image's size against a CD (700 MB) and a single-layer DVD (4.7 GB), as a phrase.
std::string imageFit(std::uintmax_t bytes);

} // namespace cataloguetool
