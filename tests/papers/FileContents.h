/*
 * Writes and reads whole files as raw bytes, making parent folders and replacing old content on a
 * write; a file that cannot be opened for reading comes back as an empty string.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Whole files written and read back by the paper tests.
inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
