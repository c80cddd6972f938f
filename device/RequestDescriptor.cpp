#include "device/RequestDescriptor.h"

#include "device/DeviceConstants.h"

namespace tavrix::device {

namespace {
void put16(RequestDescriptor& d, std::size_t at, std::uint16_t v) {
    d[at] = static_cast<std::uint8_t>(v);
    d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
} // namespace

RequestDescriptor makeRequestDescriptor(std::uint16_t usagePage, std::uint16_t usage) {
    RequestDescriptor d{};
    put16(d, 0, static_cast<std::uint16_t>(kDescriptorFlags));
    put16(d, 2, static_cast<std::uint16_t>(kDescriptorFlags >> 16));
    put16(d, 4, kVendorId);
    put16(d, 6, kProductId);
    put16(d, 8, usagePage);
    put16(d, 10, usage);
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
