#include "app/SetupEntry.h"

// Only the switches the setup gives itself are read (app/StartMode.h); any other argument changes
// nothing: every start is the same interactive install.
int main(int argc, char** argv) {
    return norvik::StartSetup(argc, argv);
}
