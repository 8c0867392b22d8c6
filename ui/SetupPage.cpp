#include "ui/SetupPage.h"

#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "text/Localization.h"
#include "ui/FrameDrawing.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOptionsAreaBack = RGB(252, 254, 255);
constexpr COLORREF kBottomBand = RGB(247, 251, 253);
constexpr COLORREF kAmber = RGB(241, 143, 4);
constexpr COLORREF kLinkBlue = RGB(25, 140, 229);
constexpr COLORREF kOptionText = RGB(119, 119, 119);
constexpr COLORREF kDarkText = RGB(55, 55, 55);
constexpr COLORREF kVersionText = RGB(191, 191, 191);
constexpr int kBottomBandTop = 338;
constexpr int kFinishedWidening = 100;
constexpr PixelRect kFolderEntryRect{44, 460, 549, 486};

}  // namespace

SetupPage::SetupPage(CommonDlg& owner, const SetupGeometry& geometry, const SetupPictures& pictures,
                     SharedSetupState& state)
    : owner_(owner),
      geometry_(geometry),
      pictures_(pictures),
      state_(state),
      retryFrame_(geometry.designWidth, geometry.designHeight, PixelOf(kWhite)) {}

void SetupPage::MakeFonts(int dpi) {
    const std::wstring skinFace = L"微软雅黑";
    fontPercent_ = std::make_unique<TextFont>(skinFace, FontHeightForPoints(22, dpi));
    fontMessage_ = std::make_unique<TextFont>(L"ArialMT", FontHeightForPixels(14, dpi));
    fontButton_ = std::make_unique<TextFont>(skinFace, FontHeightForPoints(20, dpi));
    fontCountdown_ = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi));
    fontOption_ = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi));
    fontOptionHover_ = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi),
                                                  TextFont::kNormalWeight, true);
    fontEdition_ =
        std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi), TextFont::kBoldWeight);
    fontEditionHover_ = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi),
                                                   TextFont::kBoldWeight, true);
    fontVersion_ = std::make_unique<TextFont>(skinFace, FontHeightForPixels(12, dpi));
}

template <typename Control>
Control* SetupPage::MakeControl(int left, int top, int right, int bottom, const TextFont* font) {
    auto control = std::make_unique<Control>(&owner_, left, top, right, bottom);
    Control* made = control.get();
    made->SetFont(font);
    ownedControls_.push_back(std::move(control));
    return made;
}

void SetupPage::BuildPage(IWindowHost& window, const SetupPageFacts& facts) {
    controls_.Clear();
    BuildFirstRow();
    BuildOptionsArea(window, facts);
    BuildTitleArea(facts);
    built_ = true;
    ShowOptionsArea(false);
    UpdateCtrlStatus(kLayoutFirstPage);
    controls_.AppendMouseListToPaintList();
    controls_.SetSpokenName(btnClose, L"Close");
    controls_.SetSpokenName(btnMinimize, L"Minimize");
    controls_.SetSpokenName(btnBrowse, L"Browse");
    controls_.SetAnnounced(lblCountdown);
    owner_.Focus().SetOrder({btnInstall, chkAccept, lnkLicense, chkCustom, editFolder, btnBrowse,
                             chkDesktop, lnkEdition});
}

// The main button, the start picture, the countdown and the "Custom" switch.
void SetupPage::BuildFirstRow() {
    const int buttonWidth = GetLangWidth(4);
    const int buttonLeft = (geometry_.designWidth - buttonWidth) / 2;
    btnInstall = MakeControl<ButtonColorCtrlEx>(buttonLeft, 354, buttonLeft + buttonWidth, 394,
                                                fontButton_.get());
    btnInstall->SetId(kCmdInstall);
    btnInstall->SetStateColors(kAmber, kWhite, kWhite, RGB(215, 215, 215));
    btnInstall->SetFrameColors(kAmber, kAmber, kAmber, kAmber);
    btnInstall->SetFillColors(RGB(255, 237, 199), kAmber, kAmber, RGB(215, 0, 215));
    btnInstall->SetFrameWidth(2);
    btnInstall->SetText(GetLangText(TXT_CLICK_TO_INSTALL));
    controls_.AddToMouseList(btnInstall);

    picStart = MakeControl<StaticCtrl>(geometry_.picOriginX, geometry_.picOriginY,
                                       geometry_.picOriginX + pictures_.start.Width(),
                                       geometry_.picOriginY + pictures_.start.Height(), nullptr);
    picStart->SetStateBitmaps(pictures_.start.Bitmap(), nullptr, nullptr, nullptr);
    picStart->SetUseBitmaps(true);
    controls_.AddToPaintList(picStart);

    lblCountdown = MakeControl<StaticCtrl>(3, 311, 619, 348, fontCountdown_.get());
    lblCountdown->SetForeColor(kDarkText);
    lblCountdown->SetStateColors(kDarkText, kDarkText, kDarkText, kDarkText);
    lblCountdown->SetFormat(DT_CENTER | DT_BOTTOM | DT_WORDBREAK);
    controls_.AddToPaintList(lblCountdown);

    chkCustom = MakeControl<CheckButtonCtrlEx>(474, 359, 609, 385, fontOption_.get());
    chkCustom->SetId(kCmdCustom);
    chkCustom->SetStateColors(RGB(163, 192, 206), RGB(120, 163, 227), RGB(120, 163, 227),
                              RGB(194, 203, 204));
    chkCustom->SetStateBitmaps(LoadSkinBitmap(165), LoadSkinBitmap(166), LoadSkinBitmap(166),
                               nullptr);
    chkCustom->SetCheckedBitmaps(LoadSkinBitmap(167), LoadSkinBitmap(168), LoadSkinBitmap(168),
                                 nullptr);
    chkCustom->SetUseBitmaps(true);
    chkCustom->SetBoxRect(121, 9, 14, 8);
    chkCustom->SetTextRect(0, 0, 119, 26);
    chkCustom->SetFormat(DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    chkCustom->SetText(GetLangText(TXT_CUSTOM));
    controls_.AddToMouseList(chkCustom);
}

CheckButtonCtrlEx* SetupPage::MakeOptionBox(int left, int top, int width, int textWidth, int id,
                                            int textKey) {
    auto* box =
        MakeControl<CheckButtonCtrlEx>(left, top, left + width, top + 20, fontOption_.get());
    box->SetId(id);
    box->SetStateColors(kOptionText, kOptionText, kOptionText, kOptionText);
    box->SetStateBitmaps(LoadSkinBitmap(157), LoadSkinBitmap(158), LoadSkinBitmap(159), nullptr);
    // Pressed shows what a release will give: the other state's picture.
    box->SetCheckedBitmaps(LoadSkinBitmap(159), LoadSkinBitmap(160), LoadSkinBitmap(157), nullptr);
    box->SetUseBitmaps(true);
    box->SetBoxRect(0, 3, 14, 14);
    box->SetTextRect(20, 0, textWidth, 20);
    box->SetFormat(DT_SINGLELINE | DT_VCENTER);
    box->SetText(GetLangText(static_cast<TextKey>(textKey)));
    box->SetVisible(false);
    controls_.AddToMouseList(box);
    return box;
}

HyLinkCtrlEx* SetupPage::MakeOptionLink(int left, int top, int width, int id, int textKey) {
    auto* link = MakeControl<HyLinkCtrlEx>(left, top, left + width, top + 20, fontOption_.get());
    link->SetId(id);
    link->SetHoverFont(fontOptionHover_.get());
    link->SetStateColors(kLinkBlue, kLinkBlue, kLinkBlue, kLinkBlue);
    link->SetFormat(DT_SINGLELINE | DT_VCENTER);
    link->SetText(GetLangText(static_cast<TextKey>(textKey)));
    link->SetVisible(false);
    controls_.AddToMouseList(link);
    return link;
}

// The licence, the folder and the two boxes below it, all hidden until the area opens.
void SetupPage::BuildOptionsArea(IWindowHost& window, const SetupPageFacts& facts) {
    const int acceptWidth = GetLangWidth(0);
    const int joinWidth = GetLangWidth(2);
    chkAccept = MakeOptionBox(44, 425, acceptWidth, acceptWidth - 25, kCmdAccept, TXT_ACCEPT);
    chkAccept->SetChecked(true);
    lnkLicense = MakeOptionLink(44 + acceptWidth, 425, GetLangWidth(1), kCmdLicense, TXT_LICENSE);

    editFolder = window.CreateTextEntry(kFolderEntryRect, fontOption_.get());
    if (editFolder != nullptr) {
        editFolder->SetText(facts.installDir);
    }

    btnBrowse = MakeControl<ButtonCtrlEx>(549, 460, 578, 486, nullptr);
    btnBrowse->SetId(kCmdBrowse);
    btnBrowse->SetStateBitmaps(LoadSkinBitmap(171), LoadSkinBitmap(170), LoadSkinBitmap(169),
                               nullptr);
    btnBrowse->SetUseBitmaps(true);
    btnBrowse->SetVisible(false);
    controls_.AddToMouseList(btnBrowse);

    chkDesktop = MakeOptionBox(44, 501, 367, 342, kCmdDesktop, TXT_DESKTOP_SHORTCUT);
    chkDesktop->SetChecked((facts.optionFlags & 1) != 0);
    chkJoin = MakeOptionBox(44, 536, joinWidth, joinWidth - 25, kCmdJoin, TXT_JOIN);
    chkJoin->SetChecked((facts.optionFlags & 2) != 0);
    lnkProgram = MakeOptionLink(44 + joinWidth, 536, GetLangWidth(3), kCmdProgram, TXT_UEIP);
}

// The close and minimise buttons, the title pictures, the edition link and the version.
void SetupPage::BuildTitleArea(const SetupPageFacts& facts) {
    btnClose = MakeControl<ButtonCtrlEx>(600, 0, 617, 21, nullptr);
    btnClose->SetId(kCmdClose);
    btnClose->SetStateBitmaps(LoadSkinBitmap(140), LoadSkinBitmap(143), LoadSkinBitmap(142),
                              nullptr);
    btnClose->SetUseBitmaps(true);
    controls_.AddToMouseList(btnClose);

    btnMinimize = MakeControl<ButtonCtrlEx>(580, 0, 597, 21, nullptr);
    btnMinimize->SetId(kCmdMinimize);
    btnMinimize->SetStateBitmaps(LoadSkinBitmap(144), LoadSkinBitmap(147), LoadSkinBitmap(146),
                                 nullptr);
    btnMinimize->SetUseBitmaps(true);
    controls_.AddToMouseList(btnMinimize);

    picTitle = MakeControl<StaticCtrl>(13, 10, 219, 25, nullptr);
    picTitle->SetStateBitmaps(LoadSkinBitmap(facts.titleImageId), nullptr, nullptr, nullptr);
    picTitle->SetUseBitmaps(true);
    controls_.AddToPaintList(picTitle);

    picTitleDark = MakeControl<StaticCtrl>(13, 10, 219, 25, nullptr);
    picTitleDark->SetStateBitmaps(LoadSkinBitmap(facts.titleImageDarkId), nullptr, nullptr,
                                  nullptr);
    picTitleDark->SetUseBitmaps(true);
    picTitleDark->SetVisible(false);
    controls_.AddToPaintList(picTitleDark);

    lnkEdition = MakeControl<HyLinkCtrlEx>(13, 32, 313, 52, fontEdition_.get());
    lnkEdition->SetId(kCmdWhatsNew);
    lnkEdition->SetHoverFont(fontEditionHover_.get());
    lnkEdition->SetStateColors(kLinkBlue, kLinkBlue, kLinkBlue, kLinkBlue);
    lnkEdition->SetFormat(DT_SINGLELINE | DT_VCENTER);
    lnkEdition->SetText(facts.editionText);
    lnkEdition->SetVisible(facts.editionShown);
    controls_.AddToMouseList(lnkEdition);

    const int versionTop = facts.editionShown ? 55 : 32;
    lblVersion = MakeControl<StaticCtrl>(13, versionTop, 213, versionTop + 20, fontVersion_.get());
    lblVersion->SetForeColor(kVersionText);
    lblVersion->SetStateColors(kVersionText, kVersionText, kVersionText, kVersionText);
    lblVersion->SetFormat(DT_SINGLELINE | DT_VCENTER);
    lblVersion->SetVisible(false);
    controls_.AddToPaintList(lblVersion);
}

void SetupPage::ShowOptionsArea(bool shown) {
    if (!built_) {
        return;
    }
    chkAccept->SetVisible(shown);
    lnkLicense->SetVisible(shown);
    btnBrowse->SetVisible(shown);
    chkDesktop->SetVisible(shown);
    chkJoin->SetVisible(false);
    lnkProgram->SetVisible(false);
    if (editFolder != nullptr) {
        editFolder->SetEnabled(shown);
        editFolder->SetVisible(shown);
    }
    if (shown) {
        lblCountdown->SetVisible(false);
    }
}

void SetupPage::UpdateCtrlStatus(int variant) {
    if (!built_) {
        return;
    }
    switch (variant) {
        case kLayoutFirstPage:
            btnClose->SetVisible(true);
            btnMinimize->SetVisible(true);
            lblVersion->SetVisible(true);
            btnInstall->SetText(GetLangText(TXT_CLICK_TO_INSTALL));
            btnInstall->SetVisible(true);
            picTitle->SetVisible(true);
            picTitleDark->SetVisible(false);
            picStart->SetVisible(true);
            break;
        case kLayoutWorking:
            for (CommonCtrl* control : std::initializer_list<CommonCtrl*>{
                     btnClose, btnMinimize, lblVersion, btnInstall, picTitle, picTitleDark,
                     picStart, lblCountdown}) {
                control->SetVisible(false);
            }
            break;
        case kLayoutFinished:
            ApplyFinishedLooks();
            btnClose->SetVisible(true);
            btnMinimize->SetVisible(true);
            btnInstall->SetVisible(state_.Get().launchEnabled);
            picTitle->SetVisible(false);
            picTitleDark->SetVisible(true);
            picStart->SetVisible(false);
            break;
        case kLayoutRetry:
            btnClose->SetVisible(true);
            picTitle->SetVisible(true);
            picTitleDark->SetVisible(false);
            picStart->SetVisible(true);
            btnInstall->SetText(GetLangText(TXT_TRY_AGAIN));
            btnInstall->SetVisible(true);
            break;
        default:
            break;
    }
}

// The finished page's buttons: close and minimise on the dark picture, and a main button with
// no fills (its text stands on the background) that grows by 100 pixels on each side with every
// application.
void SetupPage::ApplyFinishedLooks() {
    btnClose->SetStateBitmaps(LoadSkinBitmap(148), LoadSkinBitmap(143), LoadSkinBitmap(142),
                              nullptr);
    btnMinimize->SetStateBitmaps(LoadSkinBitmap(149), LoadSkinBitmap(147), LoadSkinBitmap(146),
                                 nullptr);
    CommonRect rect = btnInstall->GetRect();
    rect.Set(rect.left - kFinishedWidening, rect.top, rect.right + kFinishedWidening, rect.bottom);
    btnInstall->SetRect(rect);
    btnInstall->SetStateColors(RGB(0, 83, 191), RGB(223, 0, 147), RGB(0, 83, 191),
                               RGB(215, 215, 215));
    btnInstall->SetFrameColors(0, 0, 0, 0);
    btnInstall->SetFillColors(0, 0, 0, 0);
    btnInstall->SetText(GetLangText(TXT_START_PRODUCT));
}

void SetupPage::PaintOptionsView(PixelSurface& picture, int clientWidth, int clientHeight) {
    DrawContext dc(picture);
    if (chkCustom->IsChecked()) {
        dc.FillSolid({0, 0, clientWidth, geometry_.designHeight}, kWhite);
        dc.FillSolid({0, geometry_.designHeight, clientWidth, clientHeight}, kOptionsAreaBack);
    } else {
        dc.FillSolid({0, 0, clientWidth, clientHeight}, kWhite);
    }
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    controls_.DrawAll(dc);
}

std::vector<PixelRect> SetupPage::OptionsViewAreas(int clientHeight) const {
    const int width = geometry_.designWidth;
    if (editFolder == nullptr || !chkCustom->IsChecked()) {
        return {{0, 0, width, clientHeight}};
    }
    const PixelRect& entry = kFolderEntryRect;
    return {{0, 0, width, entry.top},
            {0, entry.top, entry.left, entry.bottom},
            {entry.right, entry.top, width, entry.bottom},
            {0, entry.bottom, width, clientHeight}};
}

void SetupPage::PaintRetryView(PixelSurface& picture, int clientWidth) {
    retryFrame_.Fill(PixelOf(kWhite));
    CopyPicture(pictures_.retry, retryFrame_, geometry_.picOriginX, geometry_.picOriginY);
    retryFrame_.PutInto(picture);
    DrawContext dc(picture);
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    PixelRect message{30, geometry_.picOriginY + 80, geometry_.designWidth - 30,
                      geometry_.picOriginY + 160};
    dc.DrawText(GetLangText(TXT_DOWNLOAD_FAILED), message, DT_CENTER | DT_VCENTER | DT_WORDBREAK,
                fontMessage_.get(), kDarkText);
    btnInstall->Draw(&dc);
    btnClose->Draw(&dc);
}

void SetupPage::PaintFinishedView(PixelSurface& picture, int clientWidth) {
    if (pictures_.background.Bitmap() != nullptr) {
        picture.CopyAreaFrom(*pictures_.background.Bitmap(),
                             {0, 0, geometry_.designWidth, geometry_.designHeight});
    }
    DrawContext dc(picture);
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    controls_.DrawAll(dc);
}

}  // namespace norvik
