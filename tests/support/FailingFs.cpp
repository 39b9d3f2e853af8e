// A file system of one read-only file, data.mdb: the bytes of a backing file, except that any
// read touching one 4 KiB block fails with EIO, as a sector of a scratched disc does.
//   failing_fs BACKING BLOCK MOUNTPOINT
// Runs in the foreground until it is sent SIGTERM, then unmounts. Reads are at most one block
// each, so that the kernel's read-ahead fails with the bad block alone.

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr off_t kBlock = 4096;
constexpr const char* kName = "/data.mdb";

std::vector<char> g_bytes;
off_t g_bad = 0; // the failing block's offset

int getAttributes(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kName) == 0) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(g_bytes.size());
        return 0;
    }
    return -ENOENT;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, kName + 1, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int openFile(const char* path, fuse_file_info* info) {
    if (std::strcmp(path, kName) != 0) {
        return -ENOENT;
    }
    return (info->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

int readFile(const char*, char* out, std::size_t size, off_t offset, fuse_file_info*) {
    const auto length = static_cast<off_t>(g_bytes.size());
    if (offset >= length) {
        return 0;
    }
    const off_t end = std::min<off_t>(offset + static_cast<off_t>(size), length);
    if (offset < g_bad + kBlock && end > g_bad) {
        return -EIO;
    }
    std::memcpy(out, g_bytes.data() + offset, static_cast<std::size_t>(end - offset));
    return static_cast<int>(end - offset);
}

void* start(fuse_conn_info* connection, fuse_config*) {
    connection->max_read = kBlock; // as the mount option says: one block a read
    connection->max_readahead = 0;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: failing_fs BACKING BLOCK MOUNTPOINT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    g_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    g_bad = static_cast<off_t>(std::stol(argv[2])) * kBlock;

    fuse_operations operations{};
    operations.init = start;
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    char* args[] = {argv[0],
                    argv[3],
                    const_cast<char*>("-f"),
                    const_cast<char*>("-s"),
                    const_cast<char*>("-o"),
                    const_cast<char*>("ro,max_read=4096")};
    return fuse_main(static_cast<int>(std::size(args)), args, &operations, nullptr);
}
