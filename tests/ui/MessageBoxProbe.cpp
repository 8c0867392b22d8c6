// Asks the setup's quit question in the real skinned message box, in the language of the
// environment's locale, and prints how it was answered: for the test that drives it under a
// private X server.
#include <cstdio>

#include "platform/window/WindowSystem.h"
#include "text/Localization.h"
#include "ui/SkinMessageBox.h"

int main() {
    if (norvik::GetWindowSystem() == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 3;
    }
    norvik::SetupLanguage(L"Norvik Zentaro Downloader", 0);
    const int result = norvik::AskSkinMessageBox(
        nullptr, L"Norvik", norvik::GetLangText(norvik::TXT_QUIT_CONFIRM),
        norvik::GetLangText(norvik::TXT_YES), norvik::GetLangText(norvik::TXT_NO));
    std::printf("result=%d\n", result);
    std::fflush(stdout);
    return 0;
}
