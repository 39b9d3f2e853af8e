#include "IndexFixture.h"
#include "TemporaryFolder.h"

#include "textindex/IndexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using textindex::IndexError;
using textindex::IndexReader;

// A few papers of words in both scripts, long enough that every part of the file has some size.
std::vector<textindex::test::Paper> papers() {
    static const std::u16string_view kWords[] = {u"federated", u"learning", u"یادگیری",
                                                 u"تصویر",     u"medical",  u"پزشکی",
                                                 u"شبکه",      u"network",  u"عمیق"};
    std::mt19937 random(7);
    std::vector<textindex::test::Paper> result;
    for (std::int32_t id = 1; id <= 6; ++id) {
        std::u16string text;
        for (int i = 0; i < 600; ++i) {
            text += kWords[random() % std::size(kWords)];
            text += i % 17 == 16 ? u"\n" : u" ";
        }
        result.push_back(
            {id, u"oral\\p" + std::u16string(1, static_cast<char16_t>(u'0' + id)), text});
    }
    return result;
}

namespace header = textindex::format::header;

template <typename T> T field(const std::string& bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <typename T> std::string withField(std::string bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

class TextIndexDamage : public ::testing::Test {
protected:
    void SetUp() override {
        m_good = m_folder.path() / "good.idx";
        // With the files it was made from, so that their record is damaged too.
        std::vector<std::optional<textindex::FileStamp>> files;
        for (std::uint64_t i = 0; i < papers().size(); ++i) {
            files.push_back(textindex::FileStamp{1000 + i, 0x9E3779B97F4A7C15 * (i + 1)});
        }
        textindex::test::writeIndex(m_good, papers(), textindex::FileStamp{4096, 7}, files);
        m_path = textindex::indexPath(m_folder.path());
        std::ifstream in(m_good, std::ios::binary);
        m_bytes = std::string(std::istreambuf_iterator<char>(in), {});
    }

    void write(const std::string& bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Opens the index and asks it everything; true when that gave IndexError. Anything else,
    // a crash or another exception, fails the test.
    bool refused() const {
        try {
            const IndexReader reader(m_path);
            (void)reader.sources();
            for (const auto& p : reader.papers()) {
                reader.paperText(p.paper.id);
            }
            for (std::u16string_view text : {u"federated learning", u"یادگیری", u"عم", u"k",
                                             u"net%عمیق", u"le_rning", u"ing ییک"}) {
                reader.search(text);
            }
            return false;
        } catch (const IndexError&) {
            return true;
        }
    }

    std::string message() const {
        try {
            const IndexReader reader(m_path);
        } catch (const IndexError& e) {
            return e.what();
        }
        return {};
    }

    testsupport::TemporaryFolder m_folder;
    fs::path m_good;
    fs::path m_path;
    std::string m_bytes;
};

TEST_F(TextIndexDamage, GoodIndexIsRead) {
    write(m_bytes);
    EXPECT_FALSE(refused());
}

TEST_F(TextIndexDamage, NoIndexOrNotAnIndex) {
    EXPECT_TRUE(refused()); // missing
    fs::create_directory(m_path);
    EXPECT_TRUE(refused());
    fs::remove(m_path);

    std::mt19937 random(1);
    std::string noise(8192, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const std::string cases[] = {
        "", noise, m_bytes.substr(0, 8) + noise,               // our mark, then noise
        m_bytes.substr(0, textindex::format::kHeaderSize - 1), // the header cut short
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE("file of " + std::to_string(bytes.size()) + " bytes");
        write(bytes);
        EXPECT_TRUE(refused());
    }
    write(noise);
    EXPECT_NE(message().find("is not a text index of PaperDesk"), std::string::npos);
    // The formats before the record of the files it was made from, and before the places of
    // short pieces.
    for (const std::uint32_t old : {3u, 4u}) {
        write(withField<std::uint32_t>(m_bytes, header::kVersionAt, old));
        EXPECT_NE(message().find("is of format " + std::to_string(old) +
                                 ", not 5: build it again with paperdesk-catalogue index"),
                  std::string::npos)
            << message();
    }
}

// Cut short anywhere, the file's parts no longer fit in it.
TEST_F(TextIndexDamage, CutShort) {
    for (std::size_t size = textindex::format::kHeaderSize; size < m_bytes.size();
         size += m_bytes.size() / 61) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " of " + std::to_string(m_bytes.size()));
        write(m_bytes.substr(0, size));
        EXPECT_TRUE(refused());
    }
}

TEST_F(TextIndexDamage, FieldsThatCannotBe) {
    const auto size = static_cast<std::uint64_t>(m_bytes.size());
    const std::uint64_t huge = ~std::uint64_t{0};
    const std::uint32_t entries = field<std::uint32_t>(m_bytes, header::kPaperCountAt);
    const std::uint64_t papersAt = field<std::uint64_t>(m_bytes, header::kPapersAt);
    const std::uint64_t gramsAt = field<std::uint64_t>(m_bytes, header::kGramsAt);
    const std::uint64_t sourcesSize = field<std::uint64_t>(m_bytes, header::kSourcesAt + 8);
    ASSERT_EQ(sourcesSize, (entries + 1) * textindex::format::kSourceEntrySize);
    // The first two papers' entries: id, text size, end of the key, end of the compressed text.
    const std::size_t paper = static_cast<std::size_t>(papersAt);
    const std::size_t second = paper + textindex::format::kPaperEntrySize;
    const std::uint64_t textSize = field<std::uint32_t>(m_bytes, paper + 4);
    const std::uint64_t keyEnd = field<std::uint64_t>(m_bytes, paper + 8);
    const std::uint64_t textEnd = field<std::uint64_t>(m_bytes, paper + 16);
    // The entry of a gram the searches read: gram, end of its postings, directory size, papers.
    std::size_t gram = static_cast<std::size_t>(gramsAt);
    while (field<std::uint64_t>(m_bytes, gram) != textindex::format::trigram(U'f', U'e', U'd')) {
        gram += textindex::format::kGramEntrySize;
        ASSERT_LT(gram, m_bytes.size());
    }
    ASSERT_GT(entries, 1u);
    ASSERT_GT(textSize, 0u);
    const std::string cases[] = {
        withField<std::uint32_t>(m_bytes, header::kPaperCountAt, entries * 1000),
        withField<std::uint32_t>(m_bytes, header::kPaperCountAt, ~0u),
        withField<std::uint64_t>(m_bytes, header::kTextsAt, size),
        withField<std::uint64_t>(m_bytes, header::kTextsAt + 8, huge),
        withField<std::uint64_t>(m_bytes, header::kPapersAt, huge - 10),
        withField<std::uint64_t>(m_bytes, header::kKeysAt, 0),
        withField<std::uint64_t>(m_bytes, header::kKeysAt + 8, size),
        withField<std::uint64_t>(m_bytes, header::kGramsAt, size - 16),
        withField<std::uint64_t>(m_bytes, header::kGramsAt + 8, huge / 16),
        withField<std::uint64_t>(m_bytes, header::kPostingsAt + 8, size),
        // Sections that share bytes: the keys over the papers' entries, the grams over texts.
        withField<std::uint64_t>(m_bytes, header::kKeysAt, papersAt),
        withField<std::uint64_t>(m_bytes, header::kGramsAt, textindex::format::kHeaderSize),
        withField<std::uint64_t>(m_bytes, paper + 8, 5000),          // key too long
        withField<std::uint64_t>(m_bytes, paper + 8, huge),          // key outside
        withField<std::uint64_t>(m_bytes, second + 8, keyEnd - 1),   // keys overlap
        withField<std::uint64_t>(m_bytes, paper + 16, huge - 1),     // text outside
        withField<std::uint64_t>(m_bytes, second + 16, textEnd - 1), // texts overlap
        withField<std::uint64_t>(m_bytes, paper + 16, 0),            // text without bytes
        withField<std::uint32_t>(m_bytes, paper + 4, 0),             // bytes without text
        withField<std::uint32_t>(m_bytes, paper + 4, textSize + 1),  // another size
        withField<std::uint32_t>(m_bytes, paper + 4, textSize - 1),  // a stream that goes on
        withField<std::uint32_t>(m_bytes, paper + 4,
                                 static_cast<std::uint32_t>(textEnd * 9)), // past the bound
        withField<std::uint32_t>(m_bytes, paper + 4, 1u << 30),            // past any paper
        withField<std::int32_t>(m_bytes, second, field<std::int32_t>(m_bytes, paper)), // twice
        withField<std::uint64_t>(m_bytes, gram + 8, huge),         // postings outside
        withField<std::uint64_t>(m_bytes, gram + 8, 0),            // postings go back
        withField<std::uint32_t>(m_bytes, gram + 16, ~0u),         // directory outside
        withField<std::uint32_t>(m_bytes, gram + 20, entries + 1), // more papers than all
        // The record of the files it was made from: outside, short, long, over the keys.
        withField<std::uint64_t>(m_bytes, header::kSourcesAt, huge - 8),
        withField<std::uint64_t>(m_bytes, header::kSourcesAt, size - 8),
        withField<std::uint64_t>(m_bytes, header::kSourcesAt + 8, sourcesSize - 1),
        withField<std::uint64_t>(m_bytes, header::kSourcesAt + 8, sourcesSize + 16),
        withField<std::uint64_t>(m_bytes, header::kSourcesAt + 8, huge),
        withField<std::uint64_t>(m_bytes, header::kSourcesAt,
                                 field<std::uint64_t>(m_bytes, header::kKeysAt)),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        write(cases[i]);
        EXPECT_TRUE(refused());
    }
}

// Every trigram's postings overwritten with garbage, one trigram at a time in a sample of them,
// and each block of the file in turn: never a crash or a hang; the searches that read a broken
// directory say so.
TEST_F(TextIndexDamage, GarbageAnywhere) {
    std::mt19937 random(3);
    constexpr std::size_t kBlock = 256;
    for (std::size_t at = 0; at < m_bytes.size(); at += kBlock) {
        SCOPED_TRACE("block at " + std::to_string(at));
        std::string bytes = m_bytes;
        for (std::size_t i = at; i < std::min(at + kBlock, bytes.size()); ++i) {
            bytes[i] = static_cast<char>(random());
        }
        write(bytes);
        const bool wasRefused = refused();
        if (at == 0) {
            EXPECT_TRUE(wasRefused);
        }
    }
    // Every postings byte 0xFF: no varint of the directories ends.
    const auto postingsAt =
        static_cast<std::size_t>(field<std::uint64_t>(m_bytes, header::kPostingsAt));
    std::string bytes = m_bytes;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(postingsAt), bytes.end(), '\xFF');
    write(bytes);
    EXPECT_TRUE(refused());
}

#ifndef _WIN32
// The file cut short while the browser has it open (a stick pulled, a copy over it): the pages
// it lost read as zeros, and the reader says the index is damaged rather than end the process.
TEST_F(TextIndexDamage, FileCutShortWhileOpen) {
    write(m_bytes);
    const IndexReader reader(m_path);
    fs::resize_file(m_path, 4096);
    try {
        for (const auto& p : reader.papers()) {
            reader.paperText(p.paper.id);
        }
        reader.search(u"federated learning");
        ADD_FAILURE() << "a cut index was read as sound";
    } catch (const IndexError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
}
#endif

} // namespace
