#include "app/SetupEntry.h"

// The command line is not read: every start is the same interactive install.
int main() {
    return norvik::RunSetupProgram();
}
