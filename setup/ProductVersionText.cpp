/*
 * Loads the version text resource for the profile's word size on the calling thread. It either
 * shows a valid version in the window's label and publishes it, or switches the window to its
 * retry layout when the resource is absent.
 */
#include "setup/ProductVersionText.h"

#include <string>

#include "platform/TextCodec.h"
#include "platform/TextReplace.h"
#include "setup/SetupDlg.h"
#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/ResourceStore.h"
#include "text/Localization.h"

namespace norvik {
namespace {

constexpr int kVersionTextX86 = 503;
constexpr int kVersionTextX64 = 504;

}  // namespace

void LoadProductVersionText(SetupDlg& window) {
    const ProductInfoHolder profile = GetProductInfo();
    const bool x64 = profile && profile->Is64BitProduct();
    std::string text;
    if (!LoadTextResource(x64 ? kVersionTextX64 : kVersionTextX86, "TXT", text)) {
        window.UpdateCtrlStatus(kLayoutRetry);
        return;
    }
    if (text.size() > 5 && text[0] == '1') {
        window.SetVersionText(ReplaceAll(ToWide(text), L"official", GetLangText(TXT_OFFICIAL)));
        ProductVersionText().Set(text);
    }
}

}  // namespace norvik
