#pragma once

#include <vector>

#include "download/DownloadCfg.h"
#include "download/IMirrorProbes.h"
#include "download/UrlCfg.h"

namespace norvik {

// What the mirror check leaves for a download.
struct MirrorCheckResult {
    std::vector<UrlCfg> mirrorList;  // the mirrors to use, best first
    std::vector<UrlCfg> checked;     // every probed manifest entry as the check found it
    UrlCfg cdnFallback;              // the CDN mirror for fall-backs; valid is false when none
    int transfersPerMirror = 0;      // 0: the default; 5 when only the CDN mirror is left
};

// Probes the manifest's mirrors (ping, length, capacity; a CDN mirror only its length), updating
// their entries, and ranks the good ones by round-trip time: at most five, with the first CDN
// mirror of the right length added when two or fewer are left. Every mirror is probed at the same
// time, on a thread of its own, so the check takes about as long as its slowest mirror; the log
// lines, the lists and the CDN choice come out as probing them one after another gives them.
MirrorCheckResult CheckMirrors(DownloadCfg& manifest, IMirrorProbes& probes);

}  // namespace norvik
