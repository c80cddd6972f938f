// What the person is told when key and macro changes do not reach the keyboard, or reach it
// only in part: the texts of those notices, built from the language texts. None of them asks
// anything; the window shows them without waiting (docs/profiles.md, "Nothing is lost").
#pragma once

#include "device/DeviceConstants.h"

#include <string>

namespace tavrix {

class TextLookup;

// Why a send failed, as a short phrase to fill into the notices below. `firstFailure` is the
// result of the first device call that failed; success there means nothing was sent because
// the macros do not fit the keyboard's memory.
std::string sendFailureReason(device::DeviceResult firstFailure, const TextLookup& texts);

// An Apply that did not finish: what the keyboard got, whether the profile cache at
// `cachePath` was written, and that the changes are kept. Empty when both succeeded.
struct ApplyReport {
    bool sent = false;
    device::DeviceResult firstFailure = device::kResultSuccess;
    bool cacheWritten = false;
    std::string cachePath;
};
std::string applyNotice(const ApplyReport& report, const TextLookup& texts);

// The keyboard came back (or was read again) while changes wait for Apply: they are kept and
// not on the keyboard yet.
std::string editsKeptNotice(const TextLookup& texts);

// A restore whose send did not finish: nothing of the backup is kept, the window shows what
// the keyboard holds.
std::string restoreNotSentNotice(device::DeviceResult firstFailure, const TextLookup& texts);

} // namespace tavrix
