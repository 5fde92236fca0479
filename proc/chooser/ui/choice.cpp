// The chooser's hand-over of its selection.
#include "choice.h"

#include <algorithm>

namespace vd::proc {

int ChooseBatch(ProgramFiles& files, const std::vector<std::string>& selected) {
    // A series holds as many files as BatchNames has slots; the rest of a larger selection
    // is left out rather than written past the table.
    const int k = std::min<int>(static_cast<int>(selected.size()), MaxBatch);
    for (int i = 1; i <= k; ++i) files.BatchNames[i] = selected[static_cast<std::size_t>(i - 1)];
    int size = k;
    if (size == 0 && !files.ChromFileName.empty()) size = 1;
    files.BatchSize = static_cast<uint8_t>(size);
    return size;
}

}  // namespace vd::proc
