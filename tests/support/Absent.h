#pragma once

// Tests that need a tool or the shared Jet samples skip where those are absent, so that a
// plain run on any machine passes. A run that must have them fails instead of skipping:
// PAPERDESK_REQUIRE_TOOLS=1 for the tools ./test installs (the format oracles, the Unicode
// data, the PDF producers), PAPERDESK_REQUIRE_SAMPLES=1 for the samples in ../shared.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testsupport {

enum class Need { Tool, Samples };

inline const char* requirementVariable(Need need) {
    return need == Need::Tool ? "PAPERDESK_REQUIRE_TOOLS" : "PAPERDESK_REQUIRE_SAMPLES";
}

inline bool isRequired(Need need) {
    const char* value = std::getenv(requirementVariable(need));
    return value != nullptr && std::string_view(value) == "1";
}

inline ::testing::TestPartResult::Type absentResult(Need need) {
    return isRequired(need) ? ::testing::TestPartResult::kFatalFailure
                            : ::testing::TestPartResult::kSkip;
}

inline const char* absentNote(Need need) {
    if (!isRequired(need)) {
        return "";
    }
    return need == Need::Tool ? "PAPERDESK_REQUIRE_TOOLS=1 and a tool is missing"
                              : "PAPERDESK_REQUIRE_SAMPLES=1 and the shared samples are missing";
}

} // namespace testsupport

// Used as GTEST_SKIP() is, with the reason streamed after it: returns from the test (or its
// SetUp) as skipped, or as failed where the run requires what is absent.
#define PAPERDESK_SKIP_ABSENT(need)                                                                \
    return GTEST_MESSAGE_(::testsupport::absentNote(::testsupport::Need::need),                    \
                          ::testsupport::absentResult(::testsupport::Need::need))
