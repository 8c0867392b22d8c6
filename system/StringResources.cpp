/*
 * Answers string resource lookups from the deployment settings; only the source tag id has a
 * value.
 */
#include "system/StringResources.h"

#include "norvik/DeploymentSettings.h"

namespace norvik {

bool LoadStringResource(int id, std::string& out) {
    if (id == kSourceTagStringId) {
        out = kSourceTag;
        return true;
    }
    return false;
}

}  // namespace norvik
