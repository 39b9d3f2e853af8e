// The page file: the header page read (its layout, its code page, the key that masks the
// pages) and written.

#include "jet/FileBuilder.h"
#include "jet/Rc4.h"
#include "jet/ReaderCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jet::detail {

namespace {

constexpr std::uint8_t kMagic[4] = {0x00, 0x01, 0x00, 0x00};
constexpr std::size_t kNameLength = 15;

} // namespace

void openPageFile(DatabaseCore& db) {
    db.bytes = db.source->bytes();
    const auto bytes = db.bytes;

    if (bytes.size() < kHeaderMasked + kJet4.maskedHeaderLength ||
        !std::equal(kMagic, kMagic + 4, bytes.data() + kHeaderMagic) ||
        (std::memcmp(bytes.data() + kHeaderName, "Standard Jet DB", kNameLength) != 0 &&
         std::memcmp(bytes.data() + kHeaderName, "Standard ACE DB", kNameLength) != 0)) {
        fail("not a Jet database");
    }
    const std::uint8_t version = bytes[kHeaderVersion];
    if (version == kVersionJet3) {
        db.layout = &kJet3;
    } else if (version == kVersionJet4) {
        db.layout = &kJet4;
    } else {
        fail("unsupported database format: Access 2007 or later (format code " +
             numberText(version) + "); only Jet 3 and Jet 4 files are read");
    }
    const Layout& layout = *db.layout;
    if (bytes.size() < layout.pageSize) {
        fail("not a Jet database: the file is shorter than one page");
    }
    db.pageCount = static_cast<std::uint32_t>(
        std::min<std::size_t>(bytes.size() / layout.pageSize, 0xFFFFFFu));
    db.longValueOwners = std::make_unique<LongValueOwners>(db.pageCount);

    std::uint8_t header[kJet4.maskedHeaderLength]; // the longer of the two
    std::memcpy(header, bytes.data() + kHeaderMasked, layout.maskedHeaderLength);
    rc4Apply(kHeaderMaskKey, {header, layout.maskedHeaderLength});
    db.codePage = get16(header + (kHeaderCodePage - kHeaderMasked));
    const std::uint32_t key = get32(header + (kHeaderDatabaseKey - kHeaderMasked));
    if (key != 0) {
        // Every page after the first is masked with the database key mixed with its number.
        db.decrypted.assign(bytes.begin(), bytes.end());
        for (std::uint32_t p = 1; p < db.pageCount; ++p) {
            std::uint8_t pageKey[4];
            put32(pageKey, key ^ p);
            rc4Apply(pageKey,
                     {db.decrypted.data() + std::size_t{p} * layout.pageSize, layout.pageSize});
        }
        db.bytes = db.decrypted;
    }
}

void FileBuilder::writeHeader() {
    std::span<std::uint8_t> p = m_file.page(0);
    std::memcpy(p.data() + kHeaderMagic, kMagic, sizeof kMagic);
    std::memcpy(p.data() + kHeaderName, "Standard Jet DB", kNameLength + 1);
    p[kHeaderVersion] = kVersionJet4;
    // The masked region as Jet writes it for a new database.
    const std::uint8_t fixedStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                       0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                       0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(p.data() + kHeaderMasked, fixedStart, sizeof fixedStart);
    put16(p.data() + kHeaderCodePage, kCodePage);
    put32(p.data() + kHeaderDatabaseKey, 0); // no database key: pages are not masked
    // An empty password, stored masked with the whole days of the creation date.
    const auto days = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(m_created)));
    for (std::size_t i = 0; i < 40; i += 4) {
        put32(p.data() + kHeaderPassword + i, days);
    }
    put16(p.data() + kHeaderSortOrder, kSortGeneral);
    putDouble(p.data() + kHeaderCreated, m_created);
    rc4Apply(std::span<const std::uint8_t>(kHeaderMaskKey, 4),
             p.subspan(kHeaderMasked, kWritten.maskedHeaderLength));
    put32(p.data() + 0x98, 0x654);
    std::memcpy(p.data() + 0x9C, "4.0", 4);
    // A table Jet keeps at the end of the header page: 0x0101 and then 255 times 0x0100.
    put16(p.data() + 0xE00, 0x0101);
    for (std::size_t at = 0xE02; at < kPageSize; at += 2) {
        put16(p.data() + at, 0x0100);
    }
}

} // namespace jet::detail
