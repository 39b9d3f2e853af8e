// The portable Linux program runs on C libraries older than the build machine's. These stand in
// for the few calls whose symbol versions are newer than the rest (linked with --wrap, see
// src/app/CMakeLists.txt), so that the oldest C library it needs is the one its threads and
// start-up already need.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

// hypot and hypotf of the first x86-64 C library: the same function, under an older version.
__asm__(".symver paperdesk_old_hypot,hypot@GLIBC_2.2.5");
__asm__(".symver paperdesk_old_hypotf,hypotf@GLIBC_2.2.5");

extern "C" {
double paperdesk_old_hypot(double, double);
float paperdesk_old_hypotf(float, float);

double __wrap_hypot(double x, double y) {
    return paperdesk_old_hypot(x, y);
}

float __wrap_hypotf(float x, float y) {
    return paperdesk_old_hypotf(x, y);
}

// arc4random (glibc 2.36) from getrandom (2.25), which it is built on.
std::uint32_t __wrap_arc4random() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break; // the kernel refuses: what was gathered, as arc4random never fails
        }
    }
    return value;
}

// _dl_find_object (2.35), which the compiler's unwinder asks for the frame tables of the code
// an exception passes, from dl_iterate_phdr, which older C libraries have.
namespace {
struct Search {
    std::uintptr_t pc;
    dl_find_object* result;
    bool found;
};

int findObject(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    std::uintptr_t start = UINTPTR_MAX;
    std::uintptr_t end = 0;
    bool holds = false;
    const ElfW(Phdr)* frames = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD) {
            start = begin < start ? begin : start;
            end = begin + header.p_memsz > end ? begin + header.p_memsz : end;
            holds = holds || (search->pc >= begin && search->pc < begin + header.p_memsz);
        } else if (header.p_type == PT_GNU_EH_FRAME) {
            frames = &header;
        }
    }
    if (!holds) {
        return 0;
    }
    search->result->dlfo_flags = 0;
    search->result->dlfo_map_start = reinterpret_cast<void*>(start);
    search->result->dlfo_map_end = reinterpret_cast<void*>(end);
    search->result->dlfo_link_map = nullptr;
    search->result->dlfo_eh_frame =
        frames ? reinterpret_cast<void*>(info->dlpi_addr + frames->p_vaddr) : nullptr;
    search->found = true;
    return 1;
}
} // namespace

int __wrap__dl_find_object(void* pc, dl_find_object* result) {
    Search search{reinterpret_cast<std::uintptr_t>(pc), result, false};
    dl_iterate_phdr(findObject, &search);
    return search.found ? 0 : -1;
}
}
