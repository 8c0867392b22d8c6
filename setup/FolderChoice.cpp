/*
 * Chooses the program folder from the user's pick, appending the product folder name unless the
 * pick already contains it.
 */
#include "setup/FolderChoice.h"

#include "system/PathText.h"

namespace norvik {

std::wstring ProgramFolderForPick(const std::wstring& picked, const std::wstring& folderName) {
    std::wstring folder = picked;
    if (folder.find(folderName) == std::wstring::npos) {
        PathAppend(folder, folderName);
    }
    return folder;
}

}  // namespace norvik
