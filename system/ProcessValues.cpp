/*
 * Keeps process-wide texts in heap objects that are never freed, so threads can still reach them
 * while the process exits; EnsureRunId sets the run id at most once.
 */
#include "system/ProcessValues.h"

#include <mutex>

#include "system/Identifiers.h"

namespace norvik {

SharedText& RunId() {
    static SharedText* runId = new SharedText;
    return *runId;
}

SharedText& ProductVersionText() {
    static SharedText* text = new SharedText;
    return *text;
}

void EnsureRunId() {
    static std::once_flag once;
    std::call_once(once, [] { RunId().Set(MakeGuidText()); });
}

}  // namespace norvik
