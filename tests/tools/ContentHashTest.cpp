#include "ContentHash.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using cataloguetool::ContentHash;

// Lengths about each of the hash's steps (a 32-byte stripe, 8-, 4- and 1-byte tails), fed whole
// and in pieces that cut across stripes; the values are those of xxHash's own library.
TEST(ContentHash, IsXxh64WhateverThePieces) {
    std::string long1029;
    for (int i = 0; i < 4 * 256; ++i) {
        long1029.push_back(static_cast<char>(i % 256));
    }
    long1029 += "tail!";
    const struct {
        std::string bytes;
        std::uint64_t xxh64;
    } cases[] = {
        {"", 0xEF46DB3751D8E999},       {"a", 0xD24EC4F1A98C6E5B},
        {"abc", 0x44BC2CF5AD770999},    {"Federated learning", 0xC6D09F3D79CC43A7},
        {long1029, 0x92FD9DCCCA84E2EB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes");
        ContentHash whole;
        whole.update(c.bytes);
        EXPECT_EQ(whole.digest(), c.xxh64);
        ContentHash pieces;
        for (std::size_t at = 0, piece = 1; at < c.bytes.size();
             at += piece, piece = piece * 3 + 1) {
            pieces.update(std::string_view(c.bytes).substr(at, piece));
        }
        EXPECT_EQ(pieces.digest(), c.xxh64);
        EXPECT_EQ(pieces.size(), c.bytes.size());
    }

    // A file's stamp is the same, read through its buffer; a file that is not there is an error.
    testsupport::TemporaryFolder folder;
    const std::string big(3 << 20, 'x'); // more than one read
    std::ofstream(folder.path() / "big.pdf", std::ios::binary) << big << long1029;
    ContentHash expected;
    expected.update(big);
    expected.update(long1029);
    EXPECT_EQ(cataloguetool::fileStamp(folder.path() / "big.pdf"),
              (textindex::FileStamp{big.size() + long1029.size(), expected.digest()}));
    EXPECT_THROW(cataloguetool::fileStamp(folder.path() / "none.pdf"), std::runtime_error);
}

} // namespace
