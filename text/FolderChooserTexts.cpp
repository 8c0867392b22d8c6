/*
 * Picks the folder chooser's accept label; with okText "Oké" and a prompt ending "klik op OK." it
 * returns "OK".
 */
#include "text/FolderChooserTexts.h"

namespace norvik {

std::wstring FolderChooserAcceptLabel(const std::wstring& prompt, const std::wstring& okText) {
    if (okText.empty() || prompt.find(okText) != std::wstring::npos) {
        return okText;
    }
    return prompt.find(L"OK") != std::wstring::npos ? L"OK" : okText;
}

}  // namespace norvik
