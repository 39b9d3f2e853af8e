/*
 * Exercises papers::safeCopy on real files in a temporary folder: what the copy holds, which file
 * gets written, what the target folder lists afterwards and what a PaperError says. The SafeCopy
 * fixture gives each test a fresh paper and an empty target folder; contents are compared with
 * m_content and listings go through namesIn, so a leftover temporary file shows as an extra name.
 * Expected failures run through expectCopyFails or, for a write stopped part-way,
 * copyFailsPartWay. On POSIX, permissionsBind tells whether permission bits can cause a fault;
 * where they cannot, ScratchMount and LockedFolder cause it by a mount or the immutable flag.
 * Files have to be written before their folder is locked or remounted read-only.
 */
#include "papers/SafeCopy.h"
#include "papers/PaperError.h"
#include "papers/SaveTarget.h"

#include "FileContents.h"
#include "PersianMessage.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Larger than the copy buffer, and not a repetition of it, so that a lost or doubled block
// shows.
std::string paperContent(std::size_t size = 1024 * 1024 + 17) {
    // A linear congruential generator with a fixed seed, wrapping at 32 bits: each call gives the
    // same bytes, and a shorter content is a prefix of a longer one. The default size is 1048593
    // bytes, so a buffer of, say, 64 KiB ends with a short block of 17 bytes.
    std::string content(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : content) {
        state = state * 1103515245 + 12345;
        // The top byte is taken because the low bits of such a generator repeat quickly: the
        // lowest byte would come round every 256 steps, and a doubled or swapped block could then
        // go unseen.
        c = static_cast<char>(state >> 24);
    }
    return content;
}

// UTF-8 names, alike on every platform.
std::set<std::string> namesIn(const fs::path& folder) {
    // A directory iterator gives entries in no fixed order; the set lets callers compare whole
    // listings. Subfolders are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(papers::displayPath(entry.path().filename()));
    }
    return names;
}

// Goes through char8_t so that the path constructor decodes the bytes as UTF-8. A plain char
// string would be read in the native narrow encoding, which on Windows need not be UTF-8.
fs::path utf8Path(std::string_view name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

// Runs the copy, expecting a PaperError whose Persian message names `named`, and gives
// `reason` when one is given.
void expectCopyFails(const fs::path& source, const fs::path& target, const fs::path& named,
                     const std::string& reason = {}) {
    // Only PaperError is caught; another exception type leaves this helper and fails the test as
    // unexpected.
    try {
        papers::safeCopy(source, target);
        ADD_FAILURE() << "copy to " << target << " reported success";
    } catch (const papers::PaperError& error) {
        EXPECT_TRUE(testsupport::isPersianMessageNaming(error.what(), named));
        if (!reason.empty()) {
            // The reason must stand between ": " and a full stop, so that a text which merely
            // begins with it does not pass.
            EXPECT_NE(std::string(error.what()).find(": " + reason + "."), std::string::npos)
                << error.what();
        }
    }
}

class SafeCopy : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised from it in declaration order,
    // and it is destroyed after them.
    testsupport::TemporaryFolder m_scratch;
    fs::path m_source = m_scratch.path() / "articles" / "oral" / "p12.pdf";
    fs::path m_targets = m_scratch.path() / "Saved";
    std::string m_content = paperContent();

    void SetUp() override {
        // Nothing here creates articles/oral first, so the fixture relies on writeFile to make the
        // parent folders.
        writeFile(m_source, m_content);
        fs::create_directories(m_targets);
    }
};

// The targets cover a new name, a longer file, a shorter one and a non-ASCII name with a space.
// The 3 MiB file begins with the same bytes as the paper, so for it the comparison rests on the
// result being cut to 1048593 bytes. The final listing must hold these four names and nothing
// else.
TEST_F(SafeCopy, CopiesEveryByteAndReplacesAnExistingTarget) {
    writeFile(m_targets / "longer.pdf", paperContent(3 * 1024 * 1024));
    writeFile(m_targets / "shorter.pdf", "old");
    for (const char* name : {"new.pdf", "longer.pdf", "shorter.pdf", "مقاله یک.pdf"}) {
        papers::safeCopy(m_source, m_targets / utf8Path(name));
        EXPECT_TRUE(readFile(m_targets / utf8Path(name)) == m_content) << name;
    }
    const std::set<std::string> expected = {"new.pdf", "longer.pdf", "shorter.pdf", "مقاله یک.pdf"};
    EXPECT_EQ(namesIn(m_targets), expected);
    EXPECT_TRUE(readFile(m_source) == m_content);
}

TEST_F(SafeCopy, EmptyPaperGivesEmptyCopy) {
    writeFile(m_source, "");
    papers::safeCopy(m_source, m_targets / "empty.pdf");
    EXPECT_TRUE(fs::exists(m_targets / "empty.pdf"));
    EXPECT_EQ(fs::file_size(m_targets / "empty.pdf"), 0u);
}

// Copying a file onto itself must succeed without touching it; opening the target with truncation
// first would empty the paper before it was read. The hard link has an unrelated path, so
// comparing paths is not enough to notice this: the identity of the file has to be compared. The
// last entry of the initial list turns "p12" into "p12.pdf" through saveTarget, as a user saving
// over the paper would.
TEST_F(SafeCopy, PaperAsItsOwnTargetStaysIntact) {
    fs::create_hard_link(m_source, m_targets / "link.pdf");
    std::vector<fs::path> sameFile = {m_source, m_source.parent_path() / "." / "p12.pdf",
                                      m_targets / "link.pdf",
                                      papers::saveTarget(m_source.parent_path() / "p12")};
#ifndef _WIN32
    fs::create_symlink(m_source, m_targets / "symlink.pdf");
    sameFile.push_back(m_targets / "symlink.pdf");
#endif
    for (const fs::path& target : sameFile) {
        EXPECT_NO_THROW(papers::safeCopy(m_source, target)) << target;
        EXPECT_TRUE(readFile(m_source) == m_content) << target;
    }
    EXPECT_EQ(namesIn(m_source.parent_path()), std::set<std::string>{"p12.pdf"});
#ifndef _WIN32
    // The link itself must survive as well, not be swapped for a regular file.
    EXPECT_TRUE(fs::is_symlink(m_targets / "symlink.pdf"));
#endif
}

TEST_F(SafeCopy, FailuresNameTheFileAndDamageNothing) {
    struct FailureCase {
        const char* what;
        // Runs after the target folder has been rebuilt and before it is listed, so what it
        // creates there counts as already present.
        std::function<void(const fs::path& targets)> setUp;
        fs::path source;
        fs::path target;
        // The path the message must show, which is not always the one passed in: for a missing
        // target folder it is the folder, not the file.
        fs::path named;
    };
    const fs::path missing = m_scratch.path() / "articles" / "oral" / "p13.pdf";
    const fs::path existing = m_targets / "existing.pdf";
    const auto none = [](const fs::path&) {};
    const FailureCase cases[] = {
        {"missing paper, new target", none, missing, m_targets / "new.pdf", missing},
        {"missing paper, existing target", none, missing, existing, missing},
        {"paper path through a file", none, m_source / "x.pdf", existing, m_source / "x.pdf"},
        {"paper is a folder", none, m_source.parent_path(), existing, m_source.parent_path()},
#ifndef _WIN32
        {"paper is a pipe",
         [this](const fs::path&) {
             // Opening a pipe for reading blocks until a writer appears, so a copy that simply
             // opened its source would hang here. The pipe lies outside m_targets and outlives the
             // clean-up between cases. A failed ASSERT_EQ leaves only this lambda, not the test.
             ASSERT_EQ(::mkfifo((m_scratch.path() / "pipe.pdf").c_str(), 0644), 0);
         },
         m_scratch.path() / "pipe.pdf", existing, m_scratch.path() / "pipe.pdf"},
#endif
        {"target is a folder",
         [](const fs::path& targets) { fs::create_directory(targets / "folder.pdf"); }, m_source,
         m_targets / "folder.pdf", m_targets / "folder.pdf"},
        {"target folder missing", none, m_source, m_targets / "gone" / "x.pdf", m_targets / "gone"},
        {"read-only existing target",
         [existing](const fs::path&) {
             // Replaces the whole mode with 0444. Renaming a new file over this one needs only
             // write access to the folder, and root may open it regardless, so the refusal has to
             // come from looking at the file's own permissions.
             fs::permissions(existing, fs::perms::owner_read | fs::perms::group_read |
                                           fs::perms::others_read);
         },
         m_source, existing, existing},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a folder holding only existing.pdf, so the order of the table does
        // not matter.
        fs::remove_all(m_targets);
        fs::create_directories(m_targets);
        writeFile(existing, "earlier copy");
        c.setUp(m_targets);
        const std::set<std::string> before = namesIn(m_targets);
        expectCopyFails(c.source, c.target, c.named);
        EXPECT_EQ(namesIn(m_targets), before);
        EXPECT_EQ(readFile(existing), "earlier copy");
        EXPECT_TRUE(readFile(m_source) == m_content);
        // Gives write permission back for the next remove_all and the final clean-up, since a
        // read-only attribute can block deletion on Windows. The add option leaves the other bits
        // alone.
        fs::permissions(existing, fs::perms::owner_write, fs::perm_options::add);
    }
}

// The system would read such a path up to the NUL: "notes\0.pdf" would replace "notes".
TEST_F(SafeCopy, PathHoldingANulIsRefused) {
    writeFile(m_targets / "notes", "the user's notes");
    // The length is passed explicitly because a constructor from a C string would stop at the NUL:
    // 5 letters, the NUL and ".pdf" make 10.
    const fs::path withNul = m_targets / fs::path(std::string("notes\0.pdf", 10));
    struct NulCase {
        fs::path source;
        fs::path target;
        // What the message must contain: the NUL shown as "?", then U+2069, which closes a
        // directional isolate, and the closing quotation mark. Including these two proves that the
        // name is shown to its end and not cut at the NUL.
        std::string shown;
    } const cases[] = {
        {m_source, withNul, "notes?.pdf\u2069»"},
        {m_source, m_targets / fs::path(std::string("notes\0", 6)) / "x.pdf",
         papers::displayPath(fs::path("notes?") / "x.pdf") + "\u2069»"},
        {m_source.parent_path() / fs::path(std::string("p12.pdf\0x", 9)), m_targets / "new.pdf",
         "p12.pdf?x\u2069»"},
    };
    for (const NulCase& c : cases) {
        try {
            papers::safeCopy(c.source, c.target);
            ADD_FAILURE() << "copy to " << c.target << " reported success";
        } catch (const papers::PaperError& error) {
            EXPECT_NE(std::string(error.what()).find(c.shown), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("(NUL)"), std::string::npos) << error.what();
        }
        EXPECT_EQ(namesIn(m_targets), std::set<std::string>{"notes"});
        EXPECT_EQ(readFile(m_targets / "notes"), "the user's notes");
    }
}

TEST_F(SafeCopy, SavingOntoALinkWritesTheFileItNames) {
    const fs::path other = m_scratch.path() / "Other";
    struct LinkCase {
        const char* what;
        // Made in the listed order, so in the link-to-a-link case link.pdf dangles until
        // second.pdf exists. A relative target is resolved from the folder holding the link:
        // Saved/../Other/real.pdf, not from the working directory.
        std::vector<std::pair<const char*, fs::path>> links; // below m_targets, and what it names
        const char* written;                                 // below other
    } const cases[] = {
        {"absolute link to an existing file", {{"link.pdf", other / "real.pdf"}}, "real.pdf"},
        {"relative link", {{"link.pdf", fs::path("..") / "Other" / "real.pdf"}}, "real.pdf"},
        {"link to a link",
         {{"link.pdf", "second.pdf"}, {"second.pdf", other / "real.pdf"}},
         "real.pdf"},
#ifndef _WIN32
        {"link to a file not there yet", {{"link.pdf", other / "new.pdf"}}, "new.pdf"},
#endif
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the links themselves, not the files they name; those lie in the other folder,
        // cleared next.
        fs::remove_all(m_targets);
        fs::remove_all(other);
        fs::create_directories(m_targets);
        writeFile(other / "real.pdf", "earlier copy");
        std::set<std::string> links;
        for (const auto& [name, named] : c.links) {
            // The error_code overload turns a refusal, such as a missing privilege on Windows,
            // into a skip instead of an exception.
            std::error_code error;
            fs::create_symlink(named, m_targets / name, error);
            if (error) {
                GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
            }
            links.insert(name);
        }
        papers::safeCopy(m_source, m_targets / "link.pdf");
        EXPECT_TRUE(readFile(other / c.written) == m_content);
        EXPECT_EQ(namesIn(m_targets), links); // no temporary file left, the links kept
        for (const std::string& name : links) {
            EXPECT_TRUE(fs::is_symlink(m_targets / name)) << name;
        }
        // The set folds equal names: it holds one entry when real.pdf was written, and two for the
        // dangling link, whose new.pdf must appear beside real.pdf.
        std::set<std::string> inOther = {"real.pdf", c.written};
        EXPECT_EQ(namesIn(other), inOther);
    }
}

#ifndef _WIN32

// Whether permission bits stop this process from writing (they do not for root).
bool permissionsBind(const fs::path& scratch) {
    const fs::path probe = scratch / "probe";
    fs::create_directory(probe);
    fs::permissions(probe, fs::perms::owner_read | fs::perms::owner_exec);
    std::error_code error;
    const bool created = std::ofstream(probe / "x").is_open();
    // Write access has to return before the removal, or a file created by the probe could not be
    // deleted and a second call in the same test would meet the old folder.
    fs::permissions(probe, fs::perms::owner_all);
    fs::remove_all(probe, error);
    return !created;
}

// A tmpfs mounted in a mount namespace of this test process alone, for the faults that
// permission bits cannot make for root: a read-only medium and a full disk. Needs
// CAP_SYS_ADMIN; tests skip without it.
class ScratchMount {
public:
    ScratchMount(const fs::path& at, const std::string& options) : m_at(at) {
        // A static, so the process leaves the original namespace once, at the first construction,
        // and later mounts share the result. Marking the tree private keeps the mounts from
        // propagating back to the namespace it came from.
        static const bool privateNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        // Made even when mounting is refused, because UnwritableTargetFolderGetsNoFile then goes
        // on with the plain folder.
        fs::create_directories(at);
        m_mounted =
            privateNamespace && ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
        // Kept for makeReadOnly, as a remount is expected to repeat the options of the first
        // mount.
        m_options = options;
    }
    // A copy would unmount the same place twice.
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        // Runs before the fixture deletes m_scratch, since the mount is a local of the test body.
        // MNT_DETACH takes the mount out of the tree even while something still uses it.
        if (m_mounted) {
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
    }

    bool mounted() const { return m_mounted; }
    // Call only once mounted() is true, and after writing the files the test needs: nothing can be
    // created or given a new mode there afterwards.
    bool makeReadOnly() {
        return ::mount("tmpfs", m_at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, m_options.c_str()) ==
               0;
    }

private:
    fs::path m_at;
    std::string m_options;
    bool m_mounted = false;
};

constexpr auto kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// The mode a new file gets under the process's umask.
fs::perms defaultFileMode() {
    // The umask can only be read by setting it, so it is put to 0 and restored at once. A file
    // created by another thread in between would miss the mask. With umask 022 the result is 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

// Whether the copy fails, naming target, while the file size limit stops its writes at 300 KB:
// a write that stops part-way, available to every user.
bool copyFailsPartWay(const fs::path& source, const fs::path& target) {
    rlimit before{};
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0) {
        return false;
    }
    rlimit limited = before;
    // Only the soft limit is lowered; the hard one stays, so an ordinary user may raise the soft
    // limit again. The paper's 1048593 bytes go well past these 307200.
    limited.rlim_cur = 300 * 1024;
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error that the copy can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Stays false when the limit cannot be set or the copy succeeds, so a caller's EXPECT_TRUE
    // also fails if the fault never happened.
    bool failed = false;
    if (::setrlimit(RLIMIT_FSIZE, &limited) == 0) {
        try {
            papers::safeCopy(source, target);
        } catch (const papers::PaperError& error) {
            failed =
                std::string(error.what()).find(papers::displayPath(target)) != std::string::npos;
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
    }
    std::signal(SIGXFSZ, previous);
    return failed;
}

// Only the absence of write bits passes from paper to copy. With umask 022 the papers 0444, 0555
// and 0400 all give 0444, and 0644, 0700 and 0200 give 0644: neither execute bits nor narrower
// read access carry over.
TEST_F(SafeCopy, ReadOnlyPaperGivesReadOnlyCopyAndNothingElseOfItsMode) {
    struct ModeCase {
        fs::perms source;
        fs::perms copy;
    } const cases[] = {
        {static_cast<fs::perms>(0444), defaultFileMode() & ~kWriteBits},
        {static_cast<fs::perms>(0555), defaultFileMode() & ~kWriteBits},
        {static_cast<fs::perms>(0400), defaultFileMode() & ~kWriteBits},
        {static_cast<fs::perms>(0644), defaultFileMode()},
        {static_cast<fs::perms>(0700), defaultFileMode()},
        {static_cast<fs::perms>(0200), defaultFileMode()},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        fs::permissions(m_source, c.source);
        // The number is decimal, so 0444 gives mode292.pdf. A name of its own makes each target a
        // new file, whose mode is not taken from an earlier one.
        const fs::path target = m_targets / ("mode" + std::to_string(int(c.source)) + ".pdf");
        if (!std::ifstream(m_source).is_open()) {
            continue; // unreadable for this user: UnreadablePaperGetsNoCopy
        }
        papers::safeCopy(m_source, target);
        EXPECT_EQ(fs::status(target).permissions(), c.copy);
        EXPECT_TRUE(readFile(target) == m_content);
        if ((c.copy & kWriteBits) == fs::perms::none) {
            expectCopyFails(m_source, target, target); // saving again over that copy
            EXPECT_TRUE(readFile(target) == m_content);
        }
    }
}

// The failure must be blamed on the paper, not the target, and must come before the target folder
// changes.
TEST_F(SafeCopy, UnreadablePaperGetsNoCopy) {
    if (!permissionsBind(m_scratch.path())) {
        GTEST_SKIP() << "permission bits do not stop this user from reading";
    }
    writeFile(m_targets / "existing.pdf", "earlier copy");
    fs::permissions(m_source, fs::perms::owner_write);
    for (const char* name : {"new.pdf", "existing.pdf"}) {
        expectCopyFails(m_source, m_targets / name, m_source, papers::systemReason(EACCES));
        EXPECT_EQ(namesIn(m_targets), std::set<std::string>{"existing.pdf"});
        EXPECT_EQ(readFile(m_targets / "existing.pdf"), "earlier copy");
    }
}

TEST_F(SafeCopy, UnwritableTargetFolderGetsNoFile) {
    const fs::path folder = m_targets / "locked";
    // Constructed for every user: it creates the folder, and for root it supplies the file system
    // that is later made read-only. The existing file is written after it, or the mount would hide
    // that file.
    ScratchMount mount(folder, "size=1m");
    writeFile(folder / "existing.pdf", "earlier copy");
    if (permissionsBind(m_scratch.path())) {
        // Neither the folder nor the file in it can be written.
        fs::permissions(folder / "existing.pdf", fs::perms::owner_read);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    } else if (!mount.mounted() || !mount.makeReadOnly()) {
        GTEST_SKIP() << "permission bits do not bind this user and no read-only mount is allowed";
    }
    // The reason depends on which fault was arranged: EACCES from permission bits, EROFS from the
    // read-only mount. The second probe still works because it uses m_scratch, which stays
    // writable.
    expectCopyFails(m_source, folder / "new.pdf", folder,
                    papers::systemReason(permissionsBind(m_scratch.path()) ? EACCES : EROFS));
    // Named as the folder that cannot be written, or as a file that is read-only there.
    EXPECT_THROW(
        try {
            papers::safeCopy(m_source, folder / "existing.pdf");
        } catch (const papers::PaperError& error) {
            // A path to the file begins with the path of its folder, so this one search accepts
            // either form. U+2066 opens a directional isolate and pins the match to the start of
            // the shown path.
            EXPECT_NE(std::string(error.what()).find("\u2066" + papers::displayPath(folder)),
                      std::string::npos)
                << error.what();
            // Passed on so that the surrounding EXPECT_THROW sees the exception; without this it
            // would report that nothing was thrown.
            throw;
        },
        papers::PaperError);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"existing.pdf"});
    EXPECT_EQ(readFile(folder / "existing.pdf"), "earlier copy");
}

// A folder in which no file can be created while the files already in it can be written: by
// its permission bits, or for root, who passes over those, by the immutable flag. Tests skip
// when neither is to be had.
class LockedFolder {
public:
    // Lock only after the files inside are written. Mode 0500 and the immutable flag both bar new
    // entries in the folder, while writing to a file already there depends on that file alone.
    LockedFolder(const fs::path& folder, bool permissionsBind) : m_folder(folder) {
        if (permissionsBind) {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            m_locked = true;
        } else {
            m_locked = setImmutable(true);
            m_immutable = m_locked;
        }
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    ~LockedFolder() {
        // The flag has to go first: an immutable folder refuses a change of mode, and could not be
        // emptied when the temporary folder is deleted.
        if (m_immutable) {
            setImmutable(false);
        }
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
    }
    bool locked() const { return m_locked; }

private:
    // Reads the flags, changes one bit and writes them back, so the folder's other flags survive.
    // Returns false when the folder cannot be opened, the file system has no such flags or the
    // process may not change them.
    bool setImmutable(bool on) {
        const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return done;
    }

    fs::path m_folder;
    bool m_locked = false;
    bool m_immutable = false;
};

// Without a temporary file the copy can only go into the existing one, which keeps its mode 0640
// and must shrink from 3 MiB to the paper's size. A new name has no such way out and fails.
TEST_F(SafeCopy, FolderWithoutRoomForATemporaryFileGetsTheCopyWrittenIntoTheFile) {
    const fs::path folder = m_targets / "shared";
    const fs::path existing = folder / "existing.pdf";
    writeFile(existing, paperContent(3 * 1024 * 1024)); // longer than the paper: cut to it
    fs::permissions(existing, static_cast<fs::perms>(0640));
    LockedFolder lock(folder, permissionsBind(m_scratch.path()));
    if (!lock.locked()) {
        GTEST_SKIP() << "no folder can be closed to new files here";
    }
    papers::safeCopy(m_source, existing);
    EXPECT_TRUE(readFile(existing) == m_content);
    EXPECT_EQ(fs::status(existing).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"existing.pdf"});
    expectCopyFails(m_source, folder / "new.pdf", folder, papers::systemReason(EACCES));

    // Written in place, a copy that stops part-way is still reported.
    EXPECT_TRUE(copyFailsPartWay(m_source, existing));
    // Only the listing is checked, not the content: writing in place has already overwritten the
    // earlier copy.
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"existing.pdf"});
}

// The replaced file's mode wins over the paper's and the umask, except that a paper without write
// bits removes them: 0640 with a 0400 paper gives 0640 & ~0222 = 0440.
TEST_F(SafeCopy, ReplacedFileKeepsItsPermissionsAndOwner) {
    struct ModeCase {
        int existing;
        int source;
        int copy;
    } const cases[] = {
        {0600, 0644, 0600}, {0640, 0644, 0640}, {0755, 0644, 0755},
        {0666, 0444, 0444}, {0640, 0400, 0440},
    };
    const bool root = ::geteuid() == 0;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.existing);
        const fs::path target = m_targets / "existing.pdf";
        // The round before may have left a read-only copy or one owned by another user, which
        // could not simply be rewritten.
        fs::remove(target);
        writeFile(target, "earlier copy");
        fs::permissions(target, static_cast<fs::perms>(c.existing));
        fs::permissions(m_source, static_cast<fs::perms>(c.source));
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
        }
        papers::safeCopy(m_source, target);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type and keeps the permission bits with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(static_cast<int>(info.st_mode & 07777), c.copy);
        if (root) { // another user's file can only keep its owner when root replaces it
            EXPECT_EQ(info.st_uid, 4242u);
            EXPECT_EQ(info.st_gid, 4343u);
        }
        EXPECT_TRUE(readFile(target) == m_content);
    }
}

// The paper's own mode is 0644, so the write bits can only be lost because its file system is
// read-only. The mode is set before the remount, which would refuse it.
TEST_F(SafeCopy, PaperOnReadOnlyMediumGivesReadOnlyCopy) {
    const fs::path disc = m_scratch.path() / "disc";
    ScratchMount mount(disc, "size=4m,mode=0755");
    if (!mount.mounted()) {
        GTEST_SKIP() << "mounting a scratch file system is not allowed here";
    }
    writeFile(disc / "p12.pdf", m_content);
    fs::permissions(disc / "p12.pdf", static_cast<fs::perms>(0644));
    ASSERT_TRUE(mount.makeReadOnly());
    papers::safeCopy(disc / "p12.pdf", m_targets / "copy.pdf");
    EXPECT_EQ(fs::status(m_targets / "copy.pdf").permissions(), defaultFileMode() & ~kWriteBits);
    EXPECT_TRUE(readFile(m_targets / "copy.pdf") == m_content);
}

// The 256 KiB file system runs out of space during the paper's 1048593 bytes. This must not lead
// to writing in place as a locked folder does, or existing.pdf would be lost.
TEST_F(SafeCopy, FullDiskLeavesNoPartialFileAndKeepsTheTarget) {
    const fs::path small = m_targets / "small";
    ScratchMount mount(small, "size=256k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "mounting a small file system is not allowed here";
    }
    writeFile(small / "existing.pdf", "earlier copy");
    for (const char* name : {"new.pdf", "existing.pdf"}) {
        expectCopyFails(m_source, small / name, small / name, papers::systemReason(ENOSPC));
        EXPECT_EQ(namesIn(small), std::set<std::string>{"existing.pdf"});
        EXPECT_EQ(readFile(small / "existing.pdf"), "earlier copy");
    }
}

// A write that stops part-way, made by the file size limit: available to every user.
TEST_F(SafeCopy, WriteFailingPartWayLeavesNoPartialFileAndKeepsTheTarget) {
    writeFile(m_targets / "existing.pdf", "earlier copy");
    for (const char* name : {"new.pdf", "existing.pdf"}) {
        EXPECT_TRUE(copyFailsPartWay(m_source, m_targets / name)) << name;
        EXPECT_EQ(namesIn(m_targets), std::set<std::string>{"existing.pdf"});
        EXPECT_EQ(readFile(m_targets / "existing.pdf"), "earlier copy");
    }
}

#else

// On failure the call returns a value with all bits set, which after masking matches none of the
// expected attributes, so a missing copy cannot pass.
DWORD attributesOf(const fs::path& path) {
    return GetFileAttributesW(path.c_str());
}

// Read-only and hidden pass to the copy, while the archive attribute is left out of the
// comparison.
TEST_F(SafeCopy, AttributesCarryOverAndReadOnlyTargetIsNotReplaced) {
    struct AttributeCase {
        DWORD source;
        DWORD copy;
    } const cases[] = {
        {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN},
        {FILE_ATTRIBUTE_ARCHIVE, 0},
    };
    int n = 0;
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_NE(SetFileAttributesW(m_source.c_str(), c.source), 0);
        const fs::path target = m_targets / ("copy" + std::to_string(n++) + ".pdf");
        papers::safeCopy(m_source, target);
        // The system may mark any new file for archiving; the others must match.
        const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(attributesOf(target) & kept, c.copy);
        EXPECT_TRUE(readFile(target) == m_content);
        if ((c.copy & FILE_ATTRIBUTE_READONLY) != 0) {
            writeFile(m_source, "another paper");
            expectCopyFails(m_source, target, target);
            EXPECT_TRUE(readFile(target) == m_content);
            SetFileAttributesW(m_source.c_str(), FILE_ATTRIBUTE_NORMAL);
            writeFile(m_source, m_content);
        }
        // Cleared so that a read-only copy does not get in the way when the temporary folder is
        // deleted.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    SetFileAttributesW(m_source.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::set<std::string> expected;
    for (int i = 0; i < n; ++i) {
        expected.insert("copy" + std::to_string(i) + ".pdf");
    }
    EXPECT_EQ(namesIn(m_targets), expected);
}

#endif

} // namespace
