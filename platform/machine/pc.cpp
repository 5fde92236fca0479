/*
 * Keeps one simulated PC in a shared-memory object: 1 MiB of memory followed by a PcState block
 * that every handle of the same name shares. Open maps the object; LoadSegment and ClaimResidency
 * then change the state through compare-exchange loops, so processes can compete without a lock.
 * The resident pid moves from 0 to the installer's negated pid, then to the resident part's own
 * pid, and back to 0 on release. Restart ends the holder before it clears memory and state.
 */
#include "platform/machine/pc.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "platform/machine/ports.h"
#include "platform/rtl/paths.h"

namespace vd::machine {

namespace {

constexpr std::size_t kStateBytes = 4096;
static_assert(sizeof(PcState) <= kStateBytes);

// A process that exists and is not a zombie.
bool Alive(int32_t pid) {
    // kill treats 0 and negative numbers as process groups, so they are ruled out first.
    if (pid <= 0) return false;
    // EPERM still means that the process exists, under another user.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (stat && std::getline(stat, line)) {
        // The state letter stands two places after the last ')', searched from the end because the
        // program name may itself contain one.
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return false;
    }
    return true;
}

// Whether the process maps the shared object: a pid left behind by a resident part that died
// without clearing it may by now be another program's, which must never be ended in its place.
bool MapsObject(int32_t pid, const std::string& object) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    // An unreadable map counts as no match, so a process that cannot be identified is left
    // running.
    if (!maps) return false;
    const std::string file = "/dev/shm" + object;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t at = line.find(file);
        if (at == std::string::npos) continue;
        // The name must end the line, or be followed by the kernel's mark for an unlinked object;
        // a longer name with the same beginning does not count.
        const std::string_view rest = std::string_view(line).substr(at + file.size());
        if (rest.empty() || rest == " (deleted)") return true;
    }
    return false;
}

// Different names can become one: "a b" and "a/b" both give "a_b".
std::string Sanitise(std::string_view s) {
    std::string out;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
        if (out.size() == 40) break;
    }
    return out;
}

}  // namespace

std::string Pc::NameFromEnv() {
    if (const char* v = std::getenv("VD_PC"); v && *v) return Sanitise(v);
    std::error_code ec;
    std::string c = std::filesystem::weakly_canonical(rtl::DriveC(), ec).string();
    if (ec) c = rtl::DriveC().string();
    uint64_t h = 1469598103934665603ull;  // FNV-1a: short, stable across runs and processes
    for (unsigned char ch : c) h = (h ^ ch) * 1099511628211ull;
    static const char* hex = "0123456789abcdef";
    std::string name = "c";
    for (int i = 15; i >= 0; --i) name += hex[(h >> (i * 4)) & 15];
    return name;
}

std::unique_ptr<Pc> Pc::OpenFromEnv() {
    return Open(NameFromEnv());
}

std::unique_ptr<Pc> Pc::Open(const std::string& name) {
    std::string clean = Sanitise(name);
    if (clean.empty()) throw MachineError("a simulated PC needs a name");
    std::unique_ptr<Pc> pc(new Pc);
    pc->name_ = clean;
    pc->seg_ =
        std::make_unique<SharedSegment>(pc->ObjectName("mem"), kConventionalBytes + kStateBytes);
    auto* bytes = static_cast<unsigned char*>(pc->seg_->Data());
    pc->mem_ = MemoryView(bytes, kConventionalBytes);
    // The state starts just past the view's 1 MiB, so wrapped addresses never reach it.
    pc->state_ = reinterpret_cast<PcState*>(bytes + kConventionalBytes);
    pc->InitIfNeeded();
    return pc;
}

std::string Pc::ObjectName(const std::string& part) const {
    return "/vd-u" + std::to_string(::getuid()) + "-" + name_ + "-" + part;
}

// A fresh object is all zeros, which is already a PC just switched on; the magic only
// tells a later reader that the block is ours.
void Pc::InitIfNeeded() {
    uint32_t zero = 0;
    state_->magic.compare_exchange_strong(zero, PcState::kMagic);
}

uint16_t Pc::LoadSegment(uint16_t paragraphs) {
    uint16_t cur = state_->nextParagraph.load();
    for (;;) {
        uint16_t seg = cur ? cur : kFirstFreeParagraph;
        // Added in 32 bits: 0x0C4E + 0xFFFF would wrap to 0x0C4D in 16 bits and pass the test.
        if (uint32_t(seg) + paragraphs > kTopParagraph)
            throw MachineError("conventional memory exhausted");
        if (state_->nextParagraph.compare_exchange_weak(cur, uint16_t(seg + paragraphs)))
            return seg;
    }
}

void Pc::FreeSegment(uint16_t segment, uint16_t paragraphs) {
    uint16_t end = uint16_t(segment + paragraphs);
    // Does nothing when another block has been loaded since, as the next free paragraph then no
    // longer equals end.
    state_->nextParagraph.compare_exchange_strong(end, segment);
}

bool Pc::ClaimResidency() {
    int32_t cur = state_->residentPid.load();
    for (;;) {
        if (cur != 0 && Alive(cur < 0 ? -cur : cur)) return false;
        // The installer marks itself negative until the resident part reports its own pid.
        if (state_->residentPid.compare_exchange_weak(cur, -int32_t(::getpid()))) return true;
    }
}

void Pc::SetResident(int32_t pid, uint16_t segment) {
    // The segment goes first, so whoever sees the new pid also finds its segment.
    state_->residentSegment.store(segment);
    state_->residentPid.store(pid);
}

void Pc::ReleaseResidency() {
    state_->residentSegment.store(0);
    state_->residentPid.store(0);
}

int32_t Pc::ResidentPid() const {
    int32_t pid = state_->residentPid.load();
    return pid > 0 && Alive(pid) ? pid : 0;
}

int32_t Pc::Restart() {
    int32_t pid = state_->residentPid.load();
    // Turns an installer's claim into its pid, so an unfinished installation is ended as well.
    if (pid < 0) pid = -pid;
    int32_t ended = 0;
    if (pid > 0 && pid != ::getpid() && Alive(pid) && MapsObject(pid, ObjectName("mem"))) {
        ended = pid;
        ::kill(pid, SIGTERM);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (Alive(pid) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Alive(pid)) {
            ::kill(pid, SIGKILL);
            until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (Alive(pid) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    mem_.Fill(0, kConventionalBytes, 0);
    state_->nextParagraph.store(0);
    ReleaseResidency();
    state_->boots.fetch_add(1);
    return ended;
}

void Pc::Discard(const std::string& name) {
    // Open creates the object when it is missing, so discarding an unknown name is no error.
    std::unique_ptr<Pc> pc = Open(name);
    pc->Restart();
    for (const char* part : {"mem", "board"}) SharedSegment::Remove(pc->ObjectName(part));
}

}  // namespace vd::machine
