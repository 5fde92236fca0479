// Conventional memory of the simulated PC: 1 MiB addressed linearly (segment x 16 + offset),
// shared by every process of that PC through a POSIX shared-memory object. 16-bit words are
// read and written atomically and nothing is locked, as the resident driver and the
// acquisition program expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vd::machine {

constexpr uint32_t kConventionalBytes = 1u << 20;

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return uint32_t(segment) * 16u + offset;
}

// A window on memory by linear address; owns nothing. The tick handler and the acquisition
// program work on this, so tests can hand them a plain buffer in place of the shared object.
// Addresses wrap at the view's size (as the 20-bit address bus wraps at 1 MiB); a word must
// not straddle the end.
class MemoryView {
public:
    MemoryView() = default;
    // bytes must be 2-aligned and size a power of two.
    MemoryView(void* bytes, uint32_t size);
    uint16_t ReadWord(uint32_t linear) const;
    void WriteWord(uint32_t linear, uint16_t value) const;
    // One indivisible step on an aligned word shared with another process: stores desired
    // only while the word still holds expected; otherwise expected receives what it holds.
    // An odd address throws MachineError (two byte accesses can never be one step).
    bool CompareExchangeWord(uint32_t linear, uint16_t& expected, uint16_t desired) const;
    uint8_t ReadByte(uint32_t linear) const;
    void WriteByte(uint32_t linear, uint8_t value) const;
    void Fill(uint32_t linear, uint32_t count, uint8_t value) const;  // not atomic as a whole
    uint32_t Size() const { return size_; }
    bool Valid() const { return base_ != nullptr; }

private:
    unsigned char* base_ = nullptr;
    uint32_t size_ = 0;
};

// A named POSIX shared-memory object mapped read-write; created zero-filled when missing.
class SharedSegment {
public:
    SharedSegment(const std::string& name, std::size_t size);  // throws MachineError
    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }
    static void Remove(const std::string& name);  // shm_unlink; a missing object is fine

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vd::machine
