/*
 * Fills the probes, in field order, with the machine's own system queries.
 */
#include "setup/SetupProbes.h"

#include "system/SystemVersion.h"

namespace norvik {

SetupProbes MachineProbes() {
    return {[] { return Is64BitOS(); }, [] { return IsWin7OrLater(); },
            [](const std::wstring& folder) { return GetFreeSpaceMB(folder); }};
}

}  // namespace norvik
