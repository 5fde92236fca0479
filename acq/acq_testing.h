// Test doubles of the acquisition program's machine: a private simulated board on its own
// bus and a plain buffer standing for conventional memory with the driver's blocks in it.
#pragma once
#include <vector>

#include "acq/acq_state.h"
#include "acq/recording.h"
#include "platform/board/board.h"
#include "platform/machine/memory.h"
#include "platform/machine/ports.h"

namespace vd::acq::testing {

// Where the fake driver's data segment lies; its words lie as vdtsr lays them out.
constexpr uint32_t kSegmentBase = 0x3150 * 16;

struct FakeMachine {
    std::vector<uint16_t> memory = std::vector<uint16_t>(machine::kConventionalBytes / 2, 0);
    machine::SimBus bus;
    board::SimBoard board{board::MonotonicNs};
    machine::TPort port{bus};

    FakeMachine() {
        board.Init();
        board.AttachTo(bus);
    }
    machine::MemoryView View() { return {memory.data(), machine::kConventionalBytes}; }
    // The state linked to this machine as the start-up leaves it.
    void Attach(AcqState& st) {
        st.Port = &port;
        st.Memory = View();
        st.Link.Block[0] = kSegmentBase + board::kOffBlock1;
        st.Link.Block[1] = kSegmentBase + board::kOffBlock2;
        st.Link.Activity = kSegmentBase + board::kOffActivity;
        st.Link.ActivePairFlag = kSegmentBase + board::kOffActivePair;
        st.Link.Valid = true;
    }
    // What the driver does on its ticks while the channel records: each sample at the next
    // ring position after the index, the index following it.
    void Store(const AcqState& st, int block, const std::vector<uint16_t>& counts) {
        int n = BlockWord(st, block, kIndexWord);
        for (uint16_t c : counts) {
            n = n % kRingWords + 1;
            SetBlockWord(st, block, n - 1, c);
        }
        SetBlockWord(st, block, kIndexWord, uint16_t(n));
        if (!counts.empty()) SetBlockWord(st, block, kLastSampleWord, counts.back());
    }
};

}  // namespace vd::acq::testing
