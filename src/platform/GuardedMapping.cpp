#include "platform/GuardedMapping.h"

#ifndef _WIN32

#include <cerrno>
#include <csignal>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

// One registered mapping, as the handler sees it. The handler may run at any moment on any
// thread, so it takes no lock and reads only these atomics: a mapping is published by its
// end, written last, and withdrawn by clearing its end first.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
    std::atomic<bool> taken{false};
};

namespace {

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the SIGBUS handler needs lock-free atomics");

// More catalogues open at once than any program here holds; beyond them a file is read whole.
constexpr std::size_t kSlots = 256;
GuardSlot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};
std::once_flag g_installed;
bool g_active = false;

// The handler that was there before ours, for a SIGBUS that is none of our mappings'.
void forward(int signal, siginfo_t* info, void* context) {
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction != nullptr) {
            g_previous.sa_sigaction(signal, info, context);
        }
        return;
    }
    if (g_previous.sa_handler == SIG_DFL || g_previous.sa_handler == SIG_IGN) {
        // The default action: the signal stays blocked until the handler returns, so the
        // process ends then, as it would have without us (an ignored fault cannot go on).
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
        raise(SIGBUS);
        return;
    }
    g_previous.sa_handler(signal);
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (address >= end || address < slot.begin.load(std::memory_order_acquire)) {
            continue;
        }
        // Zeros in place of the page, so that the faulting read, when resumed, completes.
        void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
        if (mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.damaged.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
        break;
    }
    errno = savedErrno;
    forward(signal, info, context);
}

void install() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0) {
        g_pageSize = static_cast<std::uintptr_t>(pageSize);
    }
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    g_active = sigaction(SIGBUS, &action, &g_previous) == 0;
}

GuardSlot* takeSlot() {
    for (GuardSlot& slot : g_slots) {
        bool free = false;
        if (slot.taken.compare_exchange_strong(free, true)) {
            return &slot;
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<GuardedMapping> GuardedMapping::map(int fd, std::size_t size) {
    std::call_once(g_installed, install);
    if (!g_active || size == 0) {
        return nullptr;
    }
    GuardSlot* slot = takeSlot();
    if (slot == nullptr) {
        return nullptr;
    }
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        slot->taken.store(false, std::memory_order_release);
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(view);
    slot->damaged.store(false, std::memory_order_relaxed);
    slot->begin.store(begin, std::memory_order_release);
    slot->end.store(begin + size, std::memory_order_release);
    return std::unique_ptr<GuardedMapping>(new GuardedMapping(view, size, slot));
}

GuardedMapping::~GuardedMapping() {
    m_slot->end.store(0, std::memory_order_release);
    m_slot->begin.store(0, std::memory_order_release);
    munmap(m_view, m_size);
    m_slot->taken.store(false, std::memory_order_release);
}

const std::atomic<bool>& GuardedMapping::damageMark() const {
    return m_slot->damaged;
}

void GuardedMapping::markDamaged() const {
    m_slot->damaged.store(true, std::memory_order_release);
}

} // namespace platform

#endif
