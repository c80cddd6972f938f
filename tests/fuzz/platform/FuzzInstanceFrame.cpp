// Frames arrive from other processes: whatever bytes come in, the parser must either refuse
// them or give a frame that encodes back to exactly those bytes.
#include "platform/InstanceFrame.h"

#include <cstdlib>
#include <cstring>

using namespace tavrix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = parseInstanceFrame(std::span<const std::uint8_t>(data, size));
    if (!frame)
        return 0;
    if (size != kInstanceFrameSize)
        std::abort();
    const auto bytes = encodeInstanceFrame(*frame);
    if (std::memcmp(bytes.data(), data, size) != 0)
        std::abort();
    (void)classifyInstanceFrame(*frame);
    return 0;
}
