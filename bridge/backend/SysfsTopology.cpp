// Where a USB device sits, read from sysfs: each device is a folder named after its place,
// "<bus>-<port>" on a root-hub port, "<bus>-<port>.<port>..." behind further hubs, with the
// ids in the files idVendor and idProduct.

#include "Backends.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace hidbridge::backend {

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint16_t> readHexId(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text.size() > 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

class SysfsTopology final : public UsbTopology {
public:
    explicit SysfsTopology(std::string root) : root_(std::move(root)) {}

    bool onRootHubPort(std::uint16_t vendorId, std::uint16_t productId) override {
        std::error_code ec;
        std::filesystem::directory_iterator it(root_, ec);
        if (ec) {
            return false;
        }
        for (const auto& entry : it) {
            const std::string name = entry.path().filename().string();
            const auto dash = name.find('-');
            if (dash == std::string::npos || !allDigits(std::string_view(name).substr(0, dash)) ||
                !allDigits(std::string_view(name).substr(dash + 1))) {
                continue;  // a root hub, an interface, or a device behind another hub
            }
            int bus = 0;
            std::from_chars(name.data(), name.data() + dash, bus);
            if (bus < 1 || bus > 10) {
                continue;
            }
            if (readHexId(entry.path() / "idVendor") == vendorId &&
                readHexId(entry.path() / "idProduct") == productId) {
                return true;
            }
        }
        return false;
    }

private:
    const std::string root_;
};

}  // namespace

std::unique_ptr<UsbTopology> makeSysfsTopology(std::string root) {
    return std::make_unique<SysfsTopology>(std::move(root));
}

}  // namespace hidbridge::backend
