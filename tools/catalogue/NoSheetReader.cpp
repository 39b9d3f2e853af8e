// The sheet reader of a build without QuaZip (the Windows build): CSV only.

#include "SheetReader.h"

namespace cataloguetool {

namespace {

[[noreturn]] void csvOnly() {
    throw SheetError("this build reads CSV only: save the list as CSV (CSV UTF-8, or Unicode "
                     "text) and give that");
}

} // namespace

bool canReadSpreadsheets() {
    return false;
}

std::vector<SheetRow> readXlsxSheet(const std::filesystem::path&, const SheetLimits&) {
    csvOnly();
}

std::vector<SheetRow> readOdsSheet(const std::filesystem::path&, const SheetLimits&) {
    csvOnly();
}

} // namespace cataloguetool
