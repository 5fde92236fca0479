// The conditions line of a chromatogram: the key under which calibrations and the marking
// archive keep what belongs to one kind of analysis.
#pragma once
#include <cstddef>
#include <string>

#include "proc/core/state.h"

namespace vd::proc {

// Characters of a conditions line that tell one analysis's conditions from another's.
inline constexpr std::size_t ConditionsKeyLength = 48;

// "#", the list indices, the seven regime texts, the sample entry, the channel factor, the
// range and the attenuation: 67 columns when every number fits its field.
std::string ConditionsLine(const Chromatogram& c);

}  // namespace vd::proc
