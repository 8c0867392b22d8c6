/*
 * Joins a path component after exactly one '/', and commits the result only when it stays shorter
 * than kMaxPathChars; otherwise the caller's path is left as it was.
 */
#include "system/PathText.h"

#include "system/DirectoryTree.h"

namespace norvik {

bool PathAppend(std::wstring& path, const std::wstring& component) {
    std::wstring joined = path;
    std::size_t start = 0;
    while (start < component.size() && component[start] == L'/') {
        ++start;
    }
    // A component that is empty or only slashes adds nothing, yet the length check below still
    // applies to the unchanged path.
    if (start < component.size()) {
        if (!joined.empty() && joined.back() != L'/') {
            joined += L'/';
        }
        joined.append(component, start, std::wstring::npos);
    }
    if (joined.size() >= kMaxPathChars) {
        return false;
    }
    path = joined;
    return true;
}

}  // namespace norvik
