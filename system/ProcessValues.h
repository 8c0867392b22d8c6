#pragma once

#include <string>

#include "platform/SharedText.h"

namespace norvik {

// 32 hexadecimal digits naming this run to the crash service; set once, by the setup window's
// first message.
SharedText& RunId();
// The product version text of the version resource, once the version-text thread has read it.
SharedText& ProductVersionText();

// Sets the run id on the first call; later calls keep it.
void EnsureRunId();

}  // namespace norvik
