#include "app/PlugAccessCheck.h"

namespace tavrix::app {

void PlugAccessCheck::presenceChanged(int count) {
    // A rise is a plug; a drop or a repeat of the same count is not worth a look at the nodes.
    const int before = lastCount_.exchange(count);
    next_.presenceChanged(count);
    if (count > before && plugged_) plugged_();
}

} // namespace tavrix::app
