#pragma once

// a mapped file whose failing pages do not end the process.

#ifndef _WIN32

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

struct GuardSlot;

// A read-only mapping of a file, registered with a process-wide SIGBUS handler. A page the
// system cannot give (a read error of the medium; a page past the end of a file cut short
// meanwhile) is replaced by a page of zeros and the mapping is marked damaged, so the read
// goes on, and its user, which looks at the mark, reports the damage. SIGBUS at any other
// address goes to the handler that was there before.
class GuardedMapping {
public:
    // Maps size bytes of fd from its start; nullptr where the system refuses the mapping or
    // every slot of the handler is taken.
    static std::unique_ptr<GuardedMapping> map(int fd, std::size_t size);
    ~GuardedMapping();
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(m_view), m_size};
    }
    // Set, for good, once a page could not be read or markDamaged() was called.
    const std::atomic<bool>& damageMark() const;
    void markDamaged() const;

private:
    GuardedMapping(void* view, std::size_t size, GuardSlot* slot)
        : m_view(view), m_size(size), m_slot(slot) {}
    void* m_view;
    std::size_t m_size;
    GuardSlot* m_slot;
};

} // namespace platform

#endif
