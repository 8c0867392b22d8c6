#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace norvik::testing {

// A private accessibility bus, as a desktop session starts one: a D-Bus daemon of the
// accessibility kind on a socket in folder, with the AT-SPI registry on it. Programs find it
// through AT_SPI_BUS_ADDRESS; both processes are stopped by their ids when it goes.
class AccessibilityBus {
  public:
    explicit AccessibilityBus(const std::string& folder);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // The bus's address once the registry serves on it; empty when it did not start.
    const std::string& Address() const { return address_; }

  private:
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> registry_;
    std::string address_;
};

}  // namespace norvik::testing
