#include "HostileIndex.h"
#include "IndexFixture.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

// The heap this test binary takes, counted so that a test can bound what a call holds at its
// peak. Every allocation carries its size in front of it.
namespace {

std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kPrefix = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* block = std::malloc(size + kPrefix);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    const std::size_t held = g_held.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
    }
    return static_cast<char*>(block) + kPrefix;
}

void release(void* p) noexcept {
    if (p != nullptr) {
        void* block = static_cast<char*>(p) - kPrefix;
        g_held.fetch_sub(*static_cast<std::size_t*>(block));
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

namespace {

namespace fs = std::filesystem;

// About the size the files had when they were found (an 8 MB file held 2.16 GB).
constexpr std::size_t kFileBytes = std::size_t{8} << 20;

// Each hostile file, opened and asked everything the browser and the tool's check ask: damage
// is refused with IndexError or read, and the reader's heap at its peak stays within a small
// multiple of the file's size, every search included. (Their time is bounded too: each of them
// took hours before.)
TEST(HostileTextIndex, BoundedByTheFileAndRefused) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    for (const hostile::Case& c : hostile::cases(kFileBytes)) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::size_t before = g_held.load();
        g_peak.store(before);
        bool refused = false;
        try {
            const textindex::IndexReader reader(path);
            const auto papers = reader.papers();
            for (std::size_t i = 0; i < papers.size() && i < 4; ++i) {
                (void)reader.paperText(papers[i].paper.id);
            }
            for (const char16_t* text : {u"ab", u"a", u"abc", u"abcd", u"a%b", u"_", u"%a_"}) {
                (void)reader.search(text);
            }
        } catch (const textindex::IndexError&) {
            refused = true;
        }
        const std::size_t peak = g_peak.load() - before;
        EXPECT_LE(peak, 8 * c.bytes.size() + (std::size_t{16} << 20))
            << "of a file of " << c.bytes.size() << " bytes";
        // What the format cannot hold is damage; what it can is read. (The grams that end where
        // "abc" does claim directories they lack: a search for "a" and "b" reads them all.)
        const std::string name = c.name;
        const bool readable = name == "many papers after one long key";
        EXPECT_EQ(refused, !readable);
    }
}

} // namespace
