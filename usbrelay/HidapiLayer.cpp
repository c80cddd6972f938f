// The HID layer over libhidapi-hidraw.
#include "usbrelay/HidLayer.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

namespace tavrix::usbrelay {

namespace {

class HidapiLayer final : public HidLayer {
public:
    bool init() override { return hid_init() == 0; }
    void exit() override { hid_exit(); }

    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendor, std::uint16_t product) override {
        std::vector<HidInterfaceInfo> found;
        hid_device_info* list = hid_enumerate(vendor, product);
        for (hid_device_info* info = list; info; info = info->next) {
            if (info->path) found.push_back({info->path, info->usage_page, info->usage});
        }
        hid_free_enumeration(list);
        return found;
    }

    Handle open(const std::string& path) override { return hid_open_path(path.c_str()); }

    bool accessible(const std::string& path) override {
        return ::access(path.c_str(), R_OK | W_OK) == 0;
    }

    int write(Handle handle, const std::uint8_t* data, std::size_t size) override {
        return hid_write(static_cast<hid_device*>(handle), data, size);
    }

    int read(Handle handle, std::uint8_t* data, std::size_t size, int timeoutMs) override {
        return hid_read_timeout(static_cast<hid_device*>(handle), data, size, timeoutMs);
    }

    void close(Handle handle) override { hid_close(static_cast<hid_device*>(handle)); }
};

} // namespace

std::unique_ptr<HidLayer> makeHidapiLayer() {
    return std::make_unique<HidapiLayer>();
}

} // namespace tavrix::usbrelay
