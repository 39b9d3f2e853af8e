#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cataloguetool {

// The file by which a folder is known as a disc that the disc command wrote: its first line
// names the command, then "image PATH" for the image it wrote last, then "file PATH" for each
// file it wrote, relative to the folder.
inline constexpr const char* kDiscMarker = ".paperdesk-disc";
inline constexpr const char* kDiscMarkerHeader = "paperdesk-catalogue disc";

// The programs every disc carries beside its catalogue, and their notices.
inline constexpr const char* kDiscPrograms[] = {"paperdesk", "paperdesk.exe", "NOTICES.txt"};

struct DiscMarker {
    std::filesystem::path image; // absolute; empty when none was written
    std::vector<std::string> files;
};

// The marker of folder, or nullopt when it has none or one that is not the command's.
std::optional<DiscMarker> readDiscMarker(const std::filesystem::path& folder);

// Writes folder's marker naming every file below it (but the marker), through a temporary
// file renamed into place. Throws std::filesystem::filesystem_error.
void writeDiscMarker(const std::filesystem::path& folder, const std::filesystem::path& image);

// Why folder cannot take a new disc, or nullopt when it can: it must be new, an empty folder,
// or a disc this command wrote (every file in it named by its marker), and not the root of a
// mounted file system (the disc is renamed into place from beside it).
std::optional<std::string> discFolderRefusal(const std::filesystem::path& folder);

// Why image cannot be written, or nullopt when it can: it must be new, or the image that the
// marker of the disc folder names.
std::optional<std::string> discImageRefusal(const std::filesystem::path& image,
                                            const std::filesystem::path& folder);

// A new path beside target for a temporary file or folder, hidden, named after target.
std::filesystem::path besideTarget(const std::filesystem::path& target, const char* what);

} // namespace cataloguetool
