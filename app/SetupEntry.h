#pragma once

namespace norvik {

// The program's whole run: start-up, the setup window, shut-down. Returns 0, or 1 when no
// window can be shown (no display).
int RunSetupProgram();

}  // namespace norvik
