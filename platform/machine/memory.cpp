/*
 * Gives access to PC memory by linear address, either on a plain buffer or on a POSIX
 * shared-memory mapping. MemoryView masks every address into its block and uses acquire loads and
 * release stores, so a process that sees a new word also sees what was written before it.
 * SharedSegment supplies the mapping and must outlive the views made on it.
 */
#include "platform/machine/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/ports.h"

namespace vd::machine {

MemoryView::MemoryView(void* bytes, uint32_t size)
    : base_(static_cast<unsigned char*>(bytes)), size_(size) {
    // A power of two has a single bit set, so size & (size - 1) is 0, and size - 1 then works as
    // the wrapping mask.
    if (!bytes || size < 2 || (size & (size - 1)) != 0 ||
        reinterpret_cast<uintptr_t>(bytes) % 2 != 0)
        throw MachineError("memory view needs an aligned block whose size is a power of two");
}

// Words at odd addresses are two byte accesses, as an 8086 does them; aligned words (all the
// driver's) are single atomic accesses.
uint16_t MemoryView::ReadWord(uint32_t linear) const {
    linear &= size_ - 1;
    if (linear % 2 == 0 && linear + 1 < size_)
        return __atomic_load_n(reinterpret_cast<uint16_t*>(base_ + linear), __ATOMIC_ACQUIRE);
    return uint16_t(ReadByte(linear) | (ReadByte(linear + 1) << 8));
}

void MemoryView::WriteWord(uint32_t linear, uint16_t value) const {
    linear &= size_ - 1;
    if (linear % 2 == 0 && linear + 1 < size_) {
        __atomic_store_n(reinterpret_cast<uint16_t*>(base_ + linear), value, __ATOMIC_RELEASE);
        return;
    }
    WriteByte(linear, uint8_t(value));
    WriteByte(linear + 1, uint8_t(value >> 8));
}

bool MemoryView::CompareExchangeWord(uint32_t linear, uint16_t& expected, uint16_t desired) const {
    linear &= size_ - 1;
    if (linear % 2 != 0) throw MachineError("compare-exchange of a word at an odd address");
    // The strong form, so false means the word really differed and not a chance failure.
    return __atomic_compare_exchange_n(reinterpret_cast<uint16_t*>(base_ + linear), &expected,
                                       desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

uint8_t MemoryView::ReadByte(uint32_t linear) const {
    return __atomic_load_n(base_ + (linear & (size_ - 1)), __ATOMIC_ACQUIRE);
}

void MemoryView::WriteByte(uint32_t linear, uint8_t value) const {
    __atomic_store_n(base_ + (linear & (size_ - 1)), value, __ATOMIC_RELEASE);
}

// Each byte wraps on its own, so a range may run past the end and go on at 0.
void MemoryView::Fill(uint32_t linear, uint32_t count, uint8_t value) const {
    for (uint32_t i = 0; i < count; ++i) WriteByte(linear + i, value);
}

SharedSegment::SharedSegment(const std::string& name, std::size_t size) : name_(name), size_(size) {
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) throw MachineError("shared memory " + name + ": " + std::strerror(errno));
    struct stat st {};
    // Only a too small object is grown, with zeros; one already in use keeps its size and
    // contents.
    if (::fstat(fd, &st) != 0 || (std::size_t(st.st_size) < size && ::ftruncate(fd, size) != 0)) {
        // Kept because close may overwrite errno.
        int e = errno;
        ::close(fd);
        throw MachineError("shared memory " + name + ": " + std::strerror(e));
    }
    // The mapping stays valid after the descriptor is closed.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int e = errno;
    ::close(fd);
    if (p == MAP_FAILED) throw MachineError("shared memory " + name + ": " + std::strerror(e));
    data_ = p;
}

SharedSegment::~SharedSegment() {
    if (data_) ::munmap(data_, size_);
}

void SharedSegment::Remove(const std::string& name) {
    ::shm_unlink(name.c_str());
}

}  // namespace vd::machine
