// A catalogue on a medium with one sector that cannot be read (a scratched disc): a small
// FUSE file system answers EIO for one block of data.mdb. The browser's fills and the tool
// report the file and go on; a search keeps what it built before the bad block. Skipped where
// the file system is not built or cannot be mounted.

#ifndef _WIN32

#include "ProgramFolder.h"
#include "ToolRun.h"
#include "catalogue/Catalogue.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFolder;

constexpr const char* kUnreadable =
    "a page of the file could not be read, or the file was changed while it was open";

// data.mdb of backing, mounted below a folder of its own with one failing block.
class FailingMount {
public:
    FailingMount(const fs::path& backing, long block) : m_folder(fs::temp_directory_path()) {
#ifdef PAPERDESK_FAILING_FS
        m_folder /= "paperdesk-failing-" + std::to_string(::getpid());
        fs::create_directories(m_folder);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Gone with the test, should it crash: no mount is left behind.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string number = std::to_string(block);
            ::execl(PAPERDESK_FAILING_FS, PAPERDESK_FAILING_FS, backing.c_str(), number.c_str(),
                    m_folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            std::error_code ec;
            if (fs::exists(m_folder / "data.mdb", ec)) {
                m_mounted = true;
                return;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1; // it could not mount
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
#else
        (void)backing;
        (void)block;
#endif
    }
    ~FailingMount() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH); // in case it could not unmount itself
        }
        std::error_code ec;
        fs::remove(m_folder, ec);
    }
    FailingMount(const FailingMount&) = delete;
    FailingMount& operator=(const FailingMount&) = delete;

    bool mounted() const {
        return m_mounted;
    }
    std::string folder() const {
        return m_folder.string() + "/";
    }

private:
    fs::path m_folder;
    pid_t m_pid = -1;
    bool m_mounted = false;
};

TEST(BadSector, FillsAndTheToolReportTheFileAndGoOn) {
    ProgramFolder backing;
    std::vector<testsupport::ArticleRowSpec> rows;
    for (int i = 1; i <= 1500; ++i) { // about 25 data pages: a search reads them in order
        const std::u16string n = text::fromUtf8(std::to_string(10000 + i));
        rows.push_back(
            {std::int64_t{i}, u"Title " + n, u"Author " + n, std::int64_t{4}, true, u"p" + n});
    }
    backing.writeArticles(rows);
    const fs::path file = backing.root() / "data.mdb";
    // The bad block: the one that holds row 1000 (the writer stores these titles compressed,
    // one byte a character).
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t at = bytes.find("Title 11000");
    ASSERT_NE(at, std::string::npos);

    const FailingMount mount(file, static_cast<long>(at / 4096));
    if (!mount.mounted()) {
        GTEST_SKIP() << "the failing file system cannot be mounted here";
    }
    {
        catalogue::Catalogue cat(mount.folder());
        std::vector<catalogue::ArticleEntry> found;
        std::string message;
        try {
            cat.search(u"Title", {true, true}, found);
        } catch (const catalogue::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(mount.folder() + "data.mdb is damaged: " + kUnreadable),
                  std::string::npos)
            << message;
        // The rows before the bad block, in storage order; none from a page of zeros.
        EXPECT_GT(found.size(), 0u);
        EXPECT_LT(found.size(), 1000u);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].id(), static_cast<std::int32_t>(i + 1));
        }
        // The start-up load, and any later fill, fail the same way.
        std::vector<catalogue::ArticleEntry> listing;
        message.clear();
        try {
            cat.loadListing(listing);
        } catch (const catalogue::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(kUnreadable), std::string::npos) << message;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dump", mount.folder() + "data.mdb"},
          std::vector<std::string>{"check", mount.folder()}}) {
        SCOPED_TRACE(args[0]);
        const tooltest::ToolResult r = tooltest::runTool(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(kUnreadable), std::string::npos) << r.err;
    }
}

} // namespace

#endif
