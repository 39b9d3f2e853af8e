#pragma once

#ifdef _WIN32

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace testsupport {

// An empty drive whose root tests may fill, emptied again with the object. It is the drive
// named in the environment variable PAPERDESK_TEST_DRIVE ("P:"; under Wine the test script maps
// one in the prefix's dosdevices), else a free letter that the object maps onto a scratch folder
// with DefineDosDeviceW, as subst does. A drive that already holds something is never used, so
// that no test can empty a real one.
class ScratchDrive {
public:
    ScratchDrive() {
        if (const char* named = std::getenv("PAPERDESK_TEST_DRIVE"); named && *named) {
            m_root = std::wstring(1, static_cast<wchar_t>(named[0])) + L":\\";
        } else {
            mapFreeLetter();
        }
        if (!m_root.empty() && !isEmpty()) {
            m_why = "the drive " + std::string(m_root.begin(), m_root.end()) + " is not empty";
            m_root.clear();
        }
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;
    ~ScratchDrive() {
        std::error_code error;
        if (!m_root.empty()) {
            for (const auto& entry : std::filesystem::directory_iterator(m_root, error)) {
                std::filesystem::remove_all(entry.path(), error);
            }
        }
        if (m_mapped) {
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, m_letter.c_str(), nullptr);
        }
        if (!m_backing.empty()) {
            std::filesystem::remove_all(m_backing, error);
        }
    }

    bool available() const { return !m_root.empty(); }
    // Why there is no drive, for the skip message.
    const std::string& why() const { return m_why; }
    // The root with its separator: "P:\".
    const std::wstring& root() const { return m_root; }
    std::string rootUtf8() const { return std::string(m_root.begin(), m_root.end()); }

private:
    // A drive root has no "." and "..": FindFirstFileW finds nothing at all in an empty one
    // (and std::filesystem::directory_iterator takes that for an error).
    bool isEmpty() const {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((m_root + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return GetLastError() == ERROR_FILE_NOT_FOUND;
        }
        FindClose(search);
        return false;
    }

    void mapFreeLetter() {
        const DWORD used = GetLogicalDrives();
        wchar_t letter = 0;
        for (wchar_t c = L'Z'; c >= L'D' && letter == 0; --c) {
            if ((used & (1u << (c - L'A'))) == 0) {
                letter = c;
            }
        }
        if (letter == 0) {
            m_why = "no drive letter is free";
            return;
        }
        std::random_device random;
        m_backing = std::filesystem::temp_directory_path() /
                    ("paperdesk-drive-" + std::to_string(random()) + std::to_string(random()));
        std::error_code error;
        std::filesystem::create_directories(m_backing, error);
        m_letter = std::wstring(1, letter) + L":";
        if (error || DefineDosDeviceW(0, m_letter.c_str(), m_backing.c_str()) == 0) {
            m_why = "DefineDosDeviceW cannot map a drive here";
            return;
        }
        m_mapped = true;
        // Wine accepts the mapping but finds no files through it; a probe tells.
        const std::filesystem::path probe = m_backing / "probe";
        std::filesystem::create_directory(probe, error);
        const bool seen =
            GetFileAttributesW((m_letter + L"\\probe").c_str()) != INVALID_FILE_ATTRIBUTES;
        std::filesystem::remove(probe, error);
        if (!seen) {
            m_why = "a drive mapped with DefineDosDeviceW shows no files here "
                    "(under Wine set PAPERDESK_TEST_DRIVE to a drive of the prefix)";
            return;
        }
        m_root = m_letter + L"\\";
    }

    std::wstring m_root;
    std::wstring m_letter;
    std::filesystem::path m_backing;
    bool m_mapped = false;
    std::string m_why;
};

} // namespace testsupport

#endif
