#pragma once

// What a paper action's failure report must be: a Persian sentence, read right to left, with
// the file it names and the system's reason as isolates that cannot reorder it.

#include "papers/PaperError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

inline constexpr std::string_view kLeftToRightIsolate = "\u2066";
inline constexpr std::string_view kFirstStrongIsolate = "\u2068";
inline constexpr std::string_view kPopIsolate = "\u2069";

// The message with every isolated run taken out: the sentence's own words.
inline std::string outsideIsolates(std::string_view message) {
    std::string sentence;
    int depth = 0;
    for (std::size_t i = 0; i < message.size();) {
        const std::string_view rest = message.substr(i);
        if (rest.starts_with(kLeftToRightIsolate) || rest.starts_with(kFirstStrongIsolate)) {
            ++depth;
            i += kPopIsolate.size();
        } else if (rest.starts_with(kPopIsolate)) {
            depth = depth > 0 ? depth - 1 : 0;
            i += kPopIsolate.size();
        } else {
            if (depth == 0) {
                sentence.push_back(message[i]);
            }
            ++i;
        }
    }
    return sentence;
}

// Whether message is a Persian sentence ending in a full stop that shows path left to right,
// with no English word outside its isolates.
inline ::testing::AssertionResult isPersianMessageNaming(const std::string& message,
                                                         const std::filesystem::path& path) {
    const std::string shown = std::string(kLeftToRightIsolate) +
                              papers::withoutNul(papers::displayPath(path)) +
                              std::string(kPopIsolate);
    if (message.find(shown) == std::string::npos) {
        return ::testing::AssertionFailure() << "does not show " << shown << ": " << message;
    }
    const std::string sentence = outsideIsolates(message);
    // U+0600 to U+06FF, the Arabic script's block, lead with the bytes D8 to DB in UTF-8.
    const auto first = sentence.empty() ? 0u : static_cast<unsigned char>(sentence.front());
    if (first < 0xD8 || first > 0xDB) {
        return ::testing::AssertionFailure() << "does not begin in Persian: " << message;
    }
    for (const char c : sentence) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return ::testing::AssertionFailure() << "has Latin words of its own: " << message;
        }
    }
    if (sentence.back() != '.') {
        return ::testing::AssertionFailure() << "does not end in a full stop: " << message;
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
