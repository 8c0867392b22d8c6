#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace norvik {

// The system facts the checks before an install ask for; tests give their own.
struct SetupProbes {
    std::function<bool()> is64BitOs;
    std::function<bool()> isSupportedSystem;
    std::function<std::int64_t(const std::wstring& folder)> freeSpaceMb;
};

// The probes of the machine the setup runs on.
SetupProbes MachineProbes();

}  // namespace norvik
