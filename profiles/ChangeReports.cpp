/*
 * Builds the notices from texts looked up by key, without keeping any state. The device result of
 * a failed send is first turned into a short phrase, which the Apply and restore notices then fill
 * into their own sentences.
 */
#include "profiles/ChangeReports.h"

#include "base/TextFormat.h"
#include "base/TextLookup.h"

#include <string_view>

namespace tavrix {

namespace {

struct Reason {
    device::DeviceResult result;
    const char* key;
};

// Unlisted results (another status or length fault) read as an error the keyboard reported.
constexpr Reason kReasons[] = {
    {device::kResultSuccess, "MAIN_REASON_MACRO_SPACE"},
    {device::kResultNoKeyboard, "MAIN_REASON_NO_KEYBOARD"},
    {device::kResultSendRefused, "MAIN_REASON_REFUSED"},
    {device::kResultNoReply, "MAIN_REASON_NO_REPLY"},
};
constexpr const char* kOtherReason = "MAIN_REASON_ERROR";

// Paths are kept whole: a cut path names another file.
constexpr std::size_t kLongText = 4096;

// The line break appears only between two non-empty parts, so a lone part carries no blank line.
std::string joined(std::string first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "\n" + second;
}

} // namespace

std::string sendFailureReason(device::DeviceResult firstFailure, const TextLookup& texts) {
    for (const Reason& r : kReasons)
        if (r.result == firstFailure) return texts.text(r.key);
    return texts.text(kOtherReason);
}

// With neither step done the notice has two parts, the reason for the failed send and then the
// cache path under the key ending in TOO. With only the cache unwritten it has one part under the
// other key, and firstFailure is not read.
std::string applyNotice(const ApplyReport& report, const TextLookup& texts) {
    if (report.sent && report.cacheWritten) return {};
    std::string notice;
    if (!report.sent)
        notice = formatWithString(texts.text("MAIN_APPLY_NOT_SENT"),
                                  sendFailureReason(report.firstFailure, texts), kLongText);
    if (!report.cacheWritten)
        notice = joined(
            notice, formatWithString(texts.text(report.sent ? "MAIN_APPLY_CACHE_NOT_WRITTEN"
                                                            : "MAIN_APPLY_CACHE_NOT_WRITTEN_TOO"),
                                     report.cachePath, kLongText));
    return notice;
}

std::string editsKeptNotice(const TextLookup& texts) {
    return texts.text("MAIN_EDITS_NOT_ON_KEYBOARD");
}

std::string restoreNotSentNotice(device::DeviceResult firstFailure, const TextLookup& texts) {
    return formatWithString(texts.text("MAIN_RESTORE_NOT_SENT"),
                            sendFailureReason(firstFailure, texts), kLongText);
}

} // namespace tavrix
