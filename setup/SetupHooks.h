#pragma once

#include <chrono>

#include "setup/InstallSequence.h"
#include "setup/ProductVersion.h"
#include "setup/RunStatistics.h"
#include "setup/SetupProbes.h"
#include "setup/WindowInstall.h"
#include "system/ProductInfo.h"
#include "ui/InfoViewDlg.h"

namespace norvik {

// What the setup window works with beyond itself: the machine's own unless a test gives its own
// before the window opens.
struct SetupHooks {
    ProductInfoHolder profile = GetProductInfo();  // the product the window installs
    SetupProbes probes = MachineProbes();
    InstallSources sources = EmbeddedInstallSources();
    InstallPacing pacing;
    InstallPlay installPlay;  // plays each attempt instead of installing, when given
    StatisticsMaker statisticsMaker = ServiceStatisticsMaker();
    VersionTextReader versionText = ResourceVersionTextReader();
    std::chrono::milliseconds closeDelay{5000};  // between the close report and the dialog's end
    InfoViewDlg* infoView = nullptr;             // the testers' download view, when it shows
};

}  // namespace norvik
