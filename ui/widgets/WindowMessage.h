// Messages the skinned controls post to the window that owns them.
//
// A control that "posts" a message must not run the owner's handler inside its own event
// handler: the owner may rebuild or move the control in response. The controls therefore emit
// their messages through a queued call, so every receiver sees them from its event loop after
// the control's own event has finished, whatever connection type it used.
#pragma once

#include <QtGlobal>

namespace tavrix {

// Posted by a bitmap slider on every change of its position: wParam is the slider's control id,
// lParam the new position.
inline constexpr quint32 kMsgSliderPosition = 0x28D1;

} // namespace tavrix
