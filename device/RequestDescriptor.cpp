/*
 * Builds the interface descriptors and keeps one constant copy of each of the three in use. Each
 * copy is made on the first call, which C++ makes thread-safe for local statics, and is returned
 * by reference.
 */
#include "device/RequestDescriptor.h"

#include "base/LittleEndian.h"
#include "device/DeviceConstants.h"

namespace tavrix::device {

RequestDescriptor makeRequestDescriptor(std::uint16_t usagePage, std::uint16_t usage) {
    RequestDescriptor d{};
    // The flags go in as two halves, low half first: 0x0000000F becomes 0F 00 00 00.
    le::put16(d, 0, static_cast<std::uint16_t>(kDescriptorFlags));
    le::put16(d, 2, static_cast<std::uint16_t>(kDescriptorFlags >> 16));
    le::put16(d, 4, kVendorId);
    le::put16(d, 6, kProductId);
    le::put16(d, 8, usagePage);
    le::put16(d, 10, usage);
    return d;
}

const RequestDescriptor& controlDescriptor() {
    static const RequestDescriptor d = makeRequestDescriptor(kControlUsagePage, kControlUsage);
    return d;
}

const RequestDescriptor& consumerDescriptor() {
    static const RequestDescriptor d = makeRequestDescriptor(kConsumerUsagePage, kConsumerUsage);
    return d;
}

const RequestDescriptor& ledDescriptor() {
    static const RequestDescriptor d = makeRequestDescriptor(kLedUsagePage, kLedUsage);
    return d;
}

} // namespace tavrix::device
