#include "app/SetupEntry.h"
#include "telemetry/ServiceAddress.h"

// The demo setup: the shipped program, except that its statistics and crash reports go to the
// demo farm's recording service on a loopback address, so a demo run sends nothing off the
// machine.
int main(int argc, char** argv) {
    norvik::UseStatisticsHost(NORVIK_DEMO_STATISTICS_HOST);
    return norvik::StartSetup(argc, argv);
}
