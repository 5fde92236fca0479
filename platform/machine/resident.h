// Staying resident: the installing process prints its lines and exits 0 while a daemon it
// forks keeps running the tick until the PC restarts.
#pragma once
#include <functional>

#include "platform/machine/pc.h"

namespace vd::machine {

// Forks the resident part. In the installer this returns only after the child has run
// `resident` far enough to report that it is up (then the installer exits 0 itself); the
// child detaches (new session, standard streams on /dev/null), records its pid in the PC,
// runs `resident` (which returns when it is told to end) and exits. `resident` receives a
// flag that turns true on SIGTERM. Returns false (installer side) when the child failed to
// come up; the residency claim is then released.
bool StayResident(Pc& pc, uint16_t segment,
                  const std::function<void(const std::atomic<bool>& stop,
                                           const std::function<void()>& up)>& resident);

}  // namespace vd::machine
