/*
 * Builds the default console sources: the embedded image when the resource lookup finds it, then
 * the fixed machine paths.
 */
#include "package/SevenZipSources.h"

#include "system/ResourceStore.h"

namespace norvik {

SevenZipSources BuiltInSevenZipSources() {
    SevenZipSources sources;
    if (!FindResource(kSevenZipResourceType, kSevenZipResourceId, &sources.image,
                      &sources.imageSize)) {
        // Reset on a failed lookup so ChooseSevenZipProgram skips the own copy, whatever the
        // lookup left behind.
        sources.image = nullptr;
        sources.imageSize = 0;
    }
    sources.machinePrograms = kMachineSevenZipPrograms;
    return sources;
}

}  // namespace norvik
