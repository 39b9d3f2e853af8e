#include "IndexFixture.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using textindex::IndexError;
using textindex::IndexReader;

// A few papers of words in both scripts, long enough that the texts and the trigram lists
// fill several pages.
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

class TextIndexDamage : public ::testing::Test {
protected:
    void SetUp() override {
        m_good = m_folder.path() / "good.sqlite";
        textindex::test::writeIndex(m_good, papers());
        m_path = textindex::indexPath(m_folder.path());
    }

    std::string goodBytes() const {
        std::ifstream in(m_good, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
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
            for (const auto& p : reader.papers()) {
                reader.paperText(p.paper.id);
            }
            for (std::u16string_view text :
                 {u"federated learning", u"یادگیری", u"عم", u"k", u"net%عمیق", u"le_rning"}) {
                reader.search(text);
            }
            reader.paperText(2);
            return false;
        } catch (const IndexError&) {
            return true;
        }
    }

    testsupport::TemporaryFolder m_folder;
    fs::path m_good;
    fs::path m_path;
};

TEST_F(TextIndexDamage, GoodIndexIsRead) {
    write(goodBytes());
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
    const std::string good = goodBytes();
    const std::string cases[] = {
        "",                              // an empty file is an empty database to SQLite
        noise,                           // random bytes
        good.substr(0, 16) + noise,      // a database header, then noise
        good.substr(0, good.size() / 2), // cut short
        good.substr(0, 4096 + 100),      // cut inside its second page
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE("file of " + std::to_string(bytes.size()) + " bytes");
        write(bytes);
        EXPECT_TRUE(refused());
    }
}

// Edits of a good index that SQLite itself finds sound: only our checks find them.
TEST_F(TextIndexDamage, ForeignOrEditedDatabases) {
    const char* const edits[] = {
        "PRAGMA application_id=0",
        "PRAGMA application_id=1",
        "PRAGMA user_version=2",
        "DROP TABLE meta",
        "DELETE FROM meta",
        "INSERT INTO meta SELECT * FROM meta",
        "UPDATE meta SET format = 2",
        "UPDATE meta SET built_at = 'yesterday'",
        "CREATE TABLE extra(x)",
        "CREATE VIEW v AS SELECT 1",
        "CREATE TRIGGER t AFTER INSERT ON meta BEGIN SELECT 1; END",
        "CREATE INDEX i ON papers(key)",
        "ALTER TABLE papers ADD COLUMN extra",
        "UPDATE papers SET text = x'0102' WHERE id = 2",
        "UPDATE papers SET text = substr(text, 1, length(text) - 1) WHERE id = 2",
        "UPDATE papers SET length = length + 1 WHERE id = 2",
        "UPDATE papers SET length = 1000000000000 WHERE id = 2",
        "UPDATE papers SET length = -1 WHERE id = 2",
        "UPDATE papers SET key = x'41' WHERE id = 2",
        "UPDATE papers SET key = printf('%.*c', 5000, 'k') WHERE id = 2",
        "UPDATE papers SET id = 5000000000 WHERE id = 2",
        "DELETE FROM fts_config",
        "UPDATE fts_data SET block = randomblob(length(block))",
        "UPDATE fts_data SET block = substr(block, 1, 9) WHERE id > 10",
        "DROP TABLE fts",
    };
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        // Not overwrite_existing, which MinGW's library refuses.
        fs::remove(m_path);
        fs::copy_file(m_good, m_path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.string().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, edit, nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        EXPECT_TRUE(refused());
    }
}

TEST_F(TextIndexDamage, FileOfAnotherProgram) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE papers(id INTEGER PRIMARY KEY, key TEXT)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_TRUE(refused());
}

// Each page in turn overwritten with garbage: never a crash or a hang, and the pages every
// index needs (the header, the schema, the description) give IndexError.
TEST_F(TextIndexDamage, PagesOverwrittenWithGarbage) {
    const std::string good = goodBytes();
    constexpr std::size_t kPage = 4096;
    ASSERT_EQ(good.size() % kPage, 0u);
    const std::size_t pages = good.size() / kPage;
    ASSERT_GE(pages, 8u);
    std::mt19937 random(3);
    std::size_t refusals = 0;
    for (std::size_t page = 0; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1) + " of " + std::to_string(pages));
        std::string bytes = good;
        for (std::size_t i = page * kPage; i < (page + 1) * kPage; ++i) {
            bytes[i] = static_cast<char>(random());
        }
        write(bytes);
        const bool wasRefused = refused();
        refusals += wasRefused ? 1 : 0;
        if (page == 0) {
            EXPECT_TRUE(wasRefused);
        }
    }
    // Every page after the first in one go.
    std::string bytes = good.substr(0, kPage);
    for (std::size_t i = kPage; i < good.size(); ++i) {
        bytes.push_back(static_cast<char>(random()));
    }
    write(bytes);
    EXPECT_TRUE(refused());
    // Most pages hold what the questions above read.
    EXPECT_GT(refusals, pages / 2);
}

} // namespace
