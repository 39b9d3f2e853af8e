#include "DiscFolder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace cataloguetool {

namespace fs = std::filesystem;

namespace {

// Bounds the walk of a folder offered as the disc's, which may be anything.
constexpr std::size_t kMaxWalked = 1'000'000;

std::string generic(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

} // namespace

std::optional<DiscMarker> readDiscMarker(const fs::path& folder) {
    std::ifstream in(folder / kDiscMarker, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kDiscMarkerHeader) {
        return std::nullopt;
    }
    DiscMarker marker;
    while (std::getline(in, line) && marker.files.size() < kMaxWalked) {
        if (line.rfind("file ", 0) == 0) {
            marker.files.push_back(line.substr(5));
        } else if (line.rfind("image ", 0) == 0) {
            marker.image = fromUtf8(line.substr(6));
        }
    }
    return marker;
}

void writeDiscMarker(const fs::path& folder, const fs::path& image) {
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (!it->is_directory() && it->path().filename() != kDiscMarker) {
            files.push_back(generic(fs::relative(it->path(), folder)));
        }
    }
    std::sort(files.begin(), files.end());
    const fs::path temporary = besideTarget(folder / kDiscMarker, "partial");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kDiscMarkerHeader << '\n';
        if (!image.empty()) {
            out << "image " << generic(image) << '\n';
        }
        for (const auto& file : files) {
            out << "file " << file << '\n';
        }
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            throw fs::filesystem_error("cannot be written", folder / kDiscMarker,
                                       std::make_error_code(std::errc::io_error));
        }
    }
    fs::permissions(temporary, fs::perms(0644));
    fs::rename(temporary, folder / kDiscMarker);
}

std::optional<std::string> discFolderRefusal(const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    const std::string name = generic(folder);
    if (status.type() != fs::file_type::directory) {
        return name + " exists and is not a folder: name a new or empty folder";
    }
    struct stat self {};
    struct stat parent {};
    if (::stat(folder.c_str(), &self) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
        self.st_dev != parent.st_dev) {
        return name + " is the root of a mounted drive: name a folder inside it (" + name +
               "/disc), which the disc is written beside and then renamed to";
    }
    const auto marker = readDiscMarker(folder);
    const std::set<std::string> ours =
        marker ? std::set<std::string>(marker->files.begin(), marker->files.end())
               : std::set<std::string>();
    std::vector<std::string> foreign;
    std::size_t walked = 0;
    fs::recursive_directory_iterator it(folder, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (++walked > kMaxWalked) {
            break;
        }
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            continue;
        }
        const std::string file = generic(fs::relative(it->path(), folder, typeError));
        if (!(marker && file == kDiscMarker) && ours.count(file) == 0) {
            foreign.push_back(file);
        }
    }
    if (ec || walked > kMaxWalked) {
        return name + " cannot be read through: name a new or empty folder";
    }
    if (foreign.empty()) {
        return std::nullopt;
    }
    std::sort(foreign.begin(), foreign.end());
    std::string line = name + (marker ? " holds files that paperdesk-catalogue disc did not write ("
                                      : " is not empty and no disc of paperdesk-catalogue (");
    for (std::size_t i = 0; i < foreign.size() && i < 3; ++i) {
        line += (i == 0 ? "" : ", ") + foreign[i];
    }
    line += foreign.size() > 3 ? ", ...)" : ")";
    return line + ": name a new or empty folder";
}

std::optional<std::string> discImageRefusal(const fs::path& image, const fs::path& folder) {
    std::error_code ec;
    const auto status = fs::symlink_status(image, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    const auto marker = readDiscMarker(folder);
    if (status.type() == fs::file_type::regular && marker && marker->image == image) {
        return std::nullopt;
    }
    return generic(image) + " exists and is no image of this disc: name a "
                            "new file";
}

fs::path besideTarget(const fs::path& target, const char* what) {
    std::random_device random;
    for (;;) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        fs::path candidate =
            target.parent_path() / ("." + target.filename().string() + "." + what + "-" + suffix);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            return candidate;
        }
    }
}

} // namespace cataloguetool
