#pragma once

namespace norvik {

// The program's whole run: start-up, the setup window, shut-down. Always returns 0.
int RunSetupProgram();

}  // namespace norvik
