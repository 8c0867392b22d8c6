/*
 * Builds the setup window's single page of owned controls and paints its three unanimated views.
 * BuildPage makes every control through MakeControl, which keeps ownership in ownedControls_, and
 * stores a typed pointer in ctrl_ and the control in a hosted mouse or paint list. The fonts from
 * MakeFonts must exist first, because controls keep raw font pointers. UpdateCtrlStatus and
 * ShowOptionsArea then only toggle visibility, text and looks, and both do nothing until built_ is
 * set. The paint methods fill a background, lay the same bottom band over it and draw controls on
 * top.
 */
#include "ui/SetupPage.h"

#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "text/LanguageTable.h"
#include "text/Localization.h"
#include "text/UnbrokenText.h"
#include "ui/FrameDrawing.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

// COLORREF values for DrawContext fills and control colours; the constructor and retry view turn
// kWhite into a frame pixel with PixelOf.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOptionsAreaBack = RGB(252, 254, 255);
constexpr COLORREF kBottomBand = RGB(247, 251, 253);
constexpr COLORREF kAmber = RGB(241, 143, 4);
constexpr COLORREF kLinkBlue = RGB(25, 140, 229);
constexpr COLORREF kOptionText = RGB(119, 119, 119);
constexpr COLORREF kDarkText = RGB(55, 55, 55);
constexpr COLORREF kVersionText = RGB(191, 191, 191);
// The bottom band runs from y 338 down to the design height; every view paints it after its
// background, so it covers the lower part of any picture there.
constexpr int kBottomBandTop = 338;
// Pixels added to each side of the main button by every ApplyFinishedLooks call.
constexpr int kFinishedWidening = 100;
// The folder entry's left, top, right and bottom; the browse button begins at its right edge, x
// 549, and OptionsViewAreas cuts this rectangle out of the options view's copy.
constexpr PixelRect kFolderEntryRect{44, 460, 549, 486};
// The failure text's rectangle in the retry picture: within its disc (radius 128 about the
// picture's middle), below the retry badge and above the faint mark.
constexpr int kRetryTextLeft = 55;
constexpr int kRetryTextTop = 78;
constexpr int kRetryTextRight = 256;
constexpr int kRetryTextBottom = 196;

}  // namespace

// retryFrame_ starts white at the design size and scale; PaintRetryView refills it on each call.
SetupPage::SetupPage(CommonDlg& owner, const SetupGeometry& geometry, const SetupPictures& pictures,
                     SharedSetupState& state)
    : owner_(owner),
      geometry_(geometry),
      pictures_(pictures),
      state_(state),
      retryFrame_(geometry.designWidth, geometry.designHeight, PixelOf(kWhite), geometry.scale) {}

// Heights come from point sizes for the percent and button fonts and from pixel sizes for the
// rest, each converted for dpi. Controls keep the raw pointers taken with get(), so these fonts
// must stay as made once BuildPage has run.
void SetupPage::MakeFonts(int dpi) {
    const std::wstring skinFace = L"微软雅黑";
    fonts_.percent = std::make_unique<TextFont>(skinFace, FontHeightForPoints(22, dpi));
    fonts_.message = std::make_unique<TextFont>(L"ArialMT", FontHeightForPixels(14, dpi));
    fonts_.button = std::make_unique<TextFont>(skinFace, FontHeightForPoints(20, dpi));
    fonts_.countdown = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi));
    fonts_.option = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi));
    // Each hover font matches its base font except for the last argument.
    fonts_.optionHover = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi),
                                                    TextFont::kNormalWeight, true);
    fonts_.edition =
        std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi), TextFont::kBoldWeight);
    fonts_.editionHover = std::make_unique<TextFont>(skinFace, FontHeightForPixels(14, dpi),
                                                     TextFont::kBoldWeight, true);
    fonts_.version = std::make_unique<TextFont>(skinFace, FontHeightForPixels(12, dpi));
}

// The control gets the owner and its rectangle; ownership moves into ownedControls_, and the
// returned raw pointer stays valid because moving the unique_ptr does not move the control. A null
// font is passed for picture-only controls.
template <typename Control>
Control* SetupPage::MakeControl(int left, int top, int right, int bottom, const TextFont* font) {
    auto control = std::make_unique<Control>(&owner_, left, top, right, bottom);
    Control* made = control.get();
    made->SetFont(font);
    ownedControls_.push_back(std::move(control));
    return made;
}

void SetupPage::BuildPage(IWindowHost& window, const SetupPageFacts& facts) {
    // Empties the hosted lists before the Build steps refill them.
    controls_.Clear();
    BuildFirstRow();
    BuildOptionsArea(window, facts);
    BuildTitleArea(facts);
    // built_ must be set before the next two calls, which return at once while it is false; they
    // close the options area and apply the first page's visibility.
    built_ = true;
    ShowOptionsArea(false);
    UpdateCtrlStatus(kLayoutFirstPage);
    // Runs after every AddToMouseList call of the three Build steps, so the list it appends is
    // complete.
    controls_.AppendMouseListToPaintList();
    controls_.SetSpokenName(ctrl_.btnClose, L"Close");
    controls_.SetSpokenName(ctrl_.btnMinimize, L"Minimize");
    controls_.SetSpokenName(ctrl_.btnBrowse, L"Browse");
    controls_.SetAnnounced(ctrl_.lblCountdown);
    // The focus list runs from the main button through the options area to the edition link;
    // close, minimise, the join box and the program link are left out of it.
    owner_.Focus().SetOrder({ctrl_.btnInstall, ctrl_.chkAccept, ctrl_.lnkLicense, ctrl_.chkCustom,
                             ctrl_.editFolder, ctrl_.btnBrowse, ctrl_.chkDesktop,
                             ctrl_.lnkEdition});
}

// The main button, the start picture, the countdown and the "Custom" switch.
void SetupPage::BuildFirstRow() {
    // The width comes from the language table and is centred: for a design width of 620 and a
    // width of 200, buttonLeft is 210 and the button spans x 210 to 410, y 354 to 394.
    const int buttonWidth = GetLangWidth(4);
    const int buttonLeft = (geometry_.designWidth - buttonWidth) / 2;
    ctrl_.btnInstall = MakeControl<ButtonColorCtrlEx>(buttonLeft, 354, buttonLeft + buttonWidth,
                                                      394, fonts_.button.get());
    ctrl_.btnInstall->SetId(kCmdInstall);
    ctrl_.btnInstall->SetStateColors(kAmber, kWhite, kWhite, RGB(215, 215, 215));
    ctrl_.btnInstall->SetFrameColors(kAmber, kAmber, kAmber, kAmber);
    ctrl_.btnInstall->SetFillColors(RGB(255, 237, 199), kAmber, kAmber, RGB(215, 0, 215));
    ctrl_.btnInstall->SetFrameWidth(2);
    ctrl_.btnInstall->SetText(GetLangText(TXT_CLICK_TO_INSTALL));
    controls_.AddToMouseList(ctrl_.btnInstall);

    // Sized to the start picture at the geometry's picture origin, the same place where
    // RenderStillFrame copies that picture into a still frame.
    ctrl_.picStart = MakeControl<StaticCtrl>(
        geometry_.picOriginX, geometry_.picOriginY, geometry_.picOriginX + pictures_.start.Width(),
        geometry_.picOriginY + pictures_.start.Height(), nullptr);
    ctrl_.picStart->SetStateBitmaps(pictures_.start.Bitmap(), nullptr, nullptr, nullptr);
    ctrl_.picStart->SetUseBitmaps(true);
    controls_.AddToPaintList(ctrl_.picStart);

    // Spans nearly the full width and puts its wrapped text at the bottom of y 311 to 348, just
    // above the main button at 354.
    ctrl_.lblCountdown = MakeControl<StaticCtrl>(3, 311, 619, 348, fonts_.countdown.get());
    ctrl_.lblCountdown->SetForeColor(kDarkText);
    ctrl_.lblCountdown->SetStateColors(kDarkText, kDarkText, kDarkText, kDarkText);
    ctrl_.lblCountdown->SetFormat(DT_CENTER | DT_BOTTOM | DT_WORDBREAK);
    controls_.AddToPaintList(ctrl_.lblCountdown);

    // Sits at the right of the first row, level with the main button (y 359 to 385 against 354 to
    // 394).
    ctrl_.chkCustom = MakeControl<CheckButtonCtrlEx>(474, 359, 609, 385, fonts_.option.get());
    ctrl_.chkCustom->SetId(kCmdCustom);
    ctrl_.chkCustom->SetStateColors(RGB(163, 192, 206), RGB(120, 163, 227), RGB(120, 163, 227),
                                    RGB(194, 203, 204));
    ctrl_.chkCustom->SetStateBitmaps(LoadSkinBitmap(165), LoadSkinBitmap(166), LoadSkinBitmap(166),
                                     nullptr);
    ctrl_.chkCustom->SetCheckedBitmaps(LoadSkinBitmap(167), LoadSkinBitmap(168),
                                       LoadSkinBitmap(168), nullptr);
    ctrl_.chkCustom->SetUseBitmaps(true);
    ctrl_.chkCustom->SetBoxRect(121, 9, 14, 8);
    ctrl_.chkCustom->SetTextRect(0, 0, 119, 26);
    ctrl_.chkCustom->SetFormat(DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    ctrl_.chkCustom->SetText(GetLangText(TXT_CUSTOM));
    controls_.AddToMouseList(ctrl_.chkCustom);
}

CheckButtonCtrlEx* SetupPage::MakeOptionBox(int left, int top, int width, int textWidth, int id,
                                            int textKey) {
    // Each option box is a 20-pixel-high row that starts hidden; callers pass a textWidth 25 below
    // the control width, so the text rectangle stays within the control.
    auto* box =
        MakeControl<CheckButtonCtrlEx>(left, top, left + width, top + 20, fonts_.option.get());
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
    // Links share the option rows' height and font, take the hover font and start hidden.
    auto* link = MakeControl<HyLinkCtrlEx>(left, top, left + width, top + 20, fonts_.option.get());
    link->SetId(id);
    link->SetHoverFont(fonts_.optionHover.get());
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
    // The link is placed right after the box: for an acceptWidth of 150 the box spans x 44 to 194
    // and the licence link starts at 194. The box starts checked.
    ctrl_.chkAccept = MakeOptionBox(44, 425, acceptWidth, acceptWidth - 25, kCmdAccept, TXT_ACCEPT);
    ctrl_.chkAccept->SetChecked(true);
    ctrl_.lnkLicense =
        MakeOptionLink(44 + acceptWidth, 425, GetLangWidth(1), kCmdLicense, TXT_LICENSE);

    // CreateTextEntry may yield null; the entry is then absent, and every later use of editFolder
    // checks for that.
    ctrl_.editFolder = window.CreateTextEntry(kFolderEntryRect, fonts_.option.get());
    if (ctrl_.editFolder != nullptr) {
        ctrl_.editFolder->SetText(facts.installDir);
    }

    ctrl_.btnBrowse = MakeControl<ButtonCtrlEx>(549, 460, 578, 486, nullptr);
    ctrl_.btnBrowse->SetId(kCmdBrowse);
    ctrl_.btnBrowse->SetStateBitmaps(LoadSkinBitmap(171), LoadSkinBitmap(170), LoadSkinBitmap(169),
                                     nullptr);
    ctrl_.btnBrowse->SetUseBitmaps(true);
    ctrl_.btnBrowse->SetVisible(false);
    controls_.AddToMouseList(ctrl_.btnBrowse);

    ctrl_.chkDesktop = MakeOptionBox(44, 501, 367, 342, kCmdDesktop, TXT_DESKTOP_SHORTCUT);
    // Bit 0 of optionFlags checks the desktop box and bit 1 the join box; the default of -1 has
    // every bit set, so both start checked, while flags of 1 check only the desktop box.
    ctrl_.chkDesktop->SetChecked((facts.optionFlags & 1) != 0);
    ctrl_.chkJoin = MakeOptionBox(44, 536, joinWidth, joinWidth - 25, kCmdJoin, TXT_JOIN);
    ctrl_.chkJoin->SetChecked((facts.optionFlags & 2) != 0);
    // The join box and program link share row y 536, with the link starting where the box ends.
    ctrl_.lnkProgram = MakeOptionLink(44 + joinWidth, 536, GetLangWidth(3), kCmdProgram, TXT_UEIP);
}

// The close and minimise buttons, the title pictures, the edition link and the version.
void SetupPage::BuildTitleArea(const SetupPageFacts& facts) {
    // Close sits at x 600 to 617 and minimise at 580 to 597, both 21 pixels high at the top edge.
    ctrl_.btnClose = MakeControl<ButtonCtrlEx>(600, 0, 617, 21, nullptr);
    ctrl_.btnClose->SetId(kCmdClose);
    ctrl_.btnClose->SetStateBitmaps(LoadSkinBitmap(140), LoadSkinBitmap(143), LoadSkinBitmap(142),
                                    nullptr);
    ctrl_.btnClose->SetUseBitmaps(true);
    controls_.AddToMouseList(ctrl_.btnClose);

    ctrl_.btnMinimize = MakeControl<ButtonCtrlEx>(580, 0, 597, 21, nullptr);
    ctrl_.btnMinimize->SetId(kCmdMinimize);
    ctrl_.btnMinimize->SetStateBitmaps(LoadSkinBitmap(144), LoadSkinBitmap(147),
                                       LoadSkinBitmap(146), nullptr);
    ctrl_.btnMinimize->SetUseBitmaps(true);
    controls_.AddToMouseList(ctrl_.btnMinimize);

    // The title and dark title pictures share one rectangle; each layout shows one and hides the
    // other.
    ctrl_.picTitle = MakeControl<StaticCtrl>(13, 10, 219, 25, nullptr);
    ctrl_.picTitle->SetStateBitmaps(LoadSkinBitmap(facts.titleImageId), nullptr, nullptr, nullptr);
    ctrl_.picTitle->SetUseBitmaps(true);
    controls_.AddToPaintList(ctrl_.picTitle);

    ctrl_.picTitleDark = MakeControl<StaticCtrl>(13, 10, 219, 25, nullptr);
    ctrl_.picTitleDark->SetStateBitmaps(LoadSkinBitmap(facts.titleImageDarkId), nullptr, nullptr,
                                        nullptr);
    ctrl_.picTitleDark->SetUseBitmaps(true);
    ctrl_.picTitleDark->SetVisible(false);
    controls_.AddToPaintList(ctrl_.picTitleDark);

    ctrl_.lnkEdition = MakeControl<HyLinkCtrlEx>(13, 32, 313, 52, fonts_.edition.get());
    ctrl_.lnkEdition->SetId(kCmdWhatsNew);
    ctrl_.lnkEdition->SetHoverFont(fonts_.editionHover.get());
    ctrl_.lnkEdition->SetStateColors(kLinkBlue, kLinkBlue, kLinkBlue, kLinkBlue);
    ctrl_.lnkEdition->SetFormat(DT_SINGLELINE | DT_VCENTER);
    ctrl_.lnkEdition->SetText(facts.editionText);
    // When shown, the edition link takes y 32 to 52 and the version label goes below it at 55;
    // otherwise the label moves up to 32.
    ctrl_.lnkEdition->SetVisible(facts.editionShown);
    controls_.AddToMouseList(ctrl_.lnkEdition);

    const int versionTop = facts.editionShown ? 55 : 32;
    ctrl_.lblVersion =
        MakeControl<StaticCtrl>(13, versionTop, 213, versionTop + 20, fonts_.version.get());
    ctrl_.lblVersion->SetForeColor(kVersionText);
    ctrl_.lblVersion->SetStateColors(kVersionText, kVersionText, kVersionText, kVersionText);
    ctrl_.lblVersion->SetFormat(DT_SINGLELINE | DT_VCENTER);
    // Hidden here; the first-page layout applied in BuildPage shows it.
    ctrl_.lblVersion->SetVisible(false);
    controls_.AddToPaintList(ctrl_.lblVersion);
}

void SetupPage::ShowOptionsArea(bool shown) {
    if (!built_) {
        return;
    }
    ctrl_.chkAccept->SetVisible(shown);
    ctrl_.lnkLicense->SetVisible(shown);
    ctrl_.btnBrowse->SetVisible(shown);
    ctrl_.chkDesktop->SetVisible(shown);
    // The join box and program link are hidden whether the area opens or closes.
    ctrl_.chkJoin->SetVisible(false);
    ctrl_.lnkProgram->SetVisible(false);
    if (ctrl_.editFolder != nullptr) {
        // The entry is enabled only while the area is open.
        ctrl_.editFolder->SetEnabled(shown);
        ctrl_.editFolder->SetVisible(shown);
    }
    // Closing the area does not show the countdown again.
    if (shown) {
        ctrl_.lblCountdown->SetVisible(false);
    }
}

void SetupPage::UpdateCtrlStatus(int variant) {
    if (!built_) {
        return;
    }
    // Each case sets only the controls it names; the rest keep the visibility an earlier call left
    // them, and an unknown variant changes nothing.
    switch (variant) {
        case kLayoutFirstPage:
            ctrl_.btnClose->SetVisible(true);
            ctrl_.btnMinimize->SetVisible(true);
            ctrl_.lblVersion->SetVisible(true);
            ctrl_.btnInstall->SetText(GetLangText(TXT_CLICK_TO_INSTALL));
            ctrl_.btnInstall->SetVisible(true);
            ctrl_.picTitle->SetVisible(true);
            ctrl_.picTitleDark->SetVisible(false);
            ctrl_.picStart->SetVisible(true);
            break;
        case kLayoutWorking:
            // The working layout hides every one of these eight, leaving the frame thread's
            // animation with no controls drawn over it.
            for (CommonCtrl* control : std::initializer_list<CommonCtrl*>{
                     ctrl_.btnClose, ctrl_.btnMinimize, ctrl_.lblVersion, ctrl_.btnInstall,
                     ctrl_.picTitle, ctrl_.picTitleDark, ctrl_.picStart, ctrl_.lblCountdown}) {
                control->SetVisible(false);
            }
            break;
        case kLayoutFinished:
            // Runs on every entry to this case, so repeated calls keep widening the main button.
            ApplyFinishedLooks();
            ctrl_.btnClose->SetVisible(true);
            ctrl_.btnMinimize->SetVisible(true);
            // The main button shows only while the shared state allows launching.
            ctrl_.btnInstall->SetVisible(state_.Get().launchEnabled);
            ctrl_.picTitle->SetVisible(false);
            ctrl_.picTitleDark->SetVisible(true);
            ctrl_.picStart->SetVisible(false);
            break;
        // Retry leaves minimise, the version label and the countdown as they were, and reuses the
        // main button with the try-again text.
        case kLayoutRetry:
            ctrl_.btnClose->SetVisible(true);
            ctrl_.picTitle->SetVisible(true);
            ctrl_.picTitleDark->SetVisible(false);
            ctrl_.picStart->SetVisible(true);
            ctrl_.btnInstall->SetText(GetLangText(TXT_TRY_AGAIN));
            ctrl_.btnInstall->SetVisible(true);
            break;
        default:
            break;
    }
}

// The finished page's buttons: close and minimise on the dark picture, and a main button with
// no fills (its text stands on the background) that grows by 100 pixels on each side with every
// application.
void SetupPage::ApplyFinishedLooks() {
    ctrl_.btnClose->SetStateBitmaps(LoadSkinBitmap(148), LoadSkinBitmap(143), LoadSkinBitmap(142),
                                    nullptr);
    ctrl_.btnMinimize->SetStateBitmaps(LoadSkinBitmap(149), LoadSkinBitmap(147),
                                       LoadSkinBitmap(146), nullptr);
    // For example, a button at x 210 to 410 becomes 110 to 510 on the first call and 10 to 610 on
    // the second; top and bottom stay.
    CommonRect rect = ctrl_.btnInstall->GetRect();
    rect.Set(rect.left - kFinishedWidening, rect.top, rect.right + kFinishedWidening, rect.bottom);
    ctrl_.btnInstall->SetRect(rect);
    ctrl_.btnInstall->SetStateColors(RGB(0, 83, 191), RGB(223, 0, 147), RGB(0, 83, 191),
                                     RGB(215, 215, 215));
    ctrl_.btnInstall->SetFrameColors(0, 0, 0, 0);
    ctrl_.btnInstall->SetFillColors(0, 0, 0, 0);
    ctrl_.btnInstall->SetText(GetLangText(TXT_START_PRODUCT));
}

void SetupPage::PaintOptionsView(PixelSurface& picture, int clientWidth, int clientHeight) {
    DrawContext dc(picture);
    // With the custom switch on, the part below the design height, down to clientHeight, gets its
    // own pale fill; otherwise the whole client area is white.
    if (ctrl_.chkCustom->IsChecked()) {
        dc.FillSolid({0, 0, clientWidth, geometry_.designHeight}, kWhite);
        dc.FillSolid({0, geometry_.designHeight, clientWidth, clientHeight}, kOptionsAreaBack);
    } else {
        dc.FillSolid({0, 0, clientWidth, clientHeight}, kWhite);
    }
    // Painted after either fill and before the controls, so the band lies over the background and
    // under the first row's controls.
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    controls_.DrawAll(dc);
}

// Uses the design width, not the client width. With clientHeight 600, the four areas are: the full
// width above y 460; x 0 to 44 and x 549 to the width beside the entry; and the full width from y
// 486 to 600.
std::vector<PixelRect> SetupPage::OptionsViewAreas(int clientHeight) const {
    const int width = geometry_.designWidth;
    if (ctrl_.editFolder == nullptr || !ctrl_.chkCustom->IsChecked()) {
        return {{0, 0, width, clientHeight}};
    }
    const PixelRect& entry = kFolderEntryRect;
    return {{0, 0, width, entry.top},
            {0, entry.top, entry.left, entry.bottom},
            {entry.right, entry.top, width, entry.bottom},
            {0, entry.bottom, width, clientHeight}};
}

void SetupPage::PaintRetryView(PixelSurface& picture, int clientWidth) {
    // The fill and picture copy are done in retryFrame_ at the frame's scale, then put into the
    // target before the DrawContext drawing below.
    retryFrame_.Fill(PixelOf(kWhite));
    CopyPicture(pictures_.retry, retryFrame_, geometry_.picOriginX, geometry_.picOriginY);
    retryFrame_.PutInto(picture);
    DrawContext dc(picture);
    // The band covers the lower part of the retry picture, as in the other views.
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    // Inside the retry picture's disc, clear of its ring track, badge and mark; the web-site
    // address wraps as a whole.
    PixelRect message{geometry_.picOriginX + kRetryTextLeft, geometry_.picOriginY + kRetryTextTop,
                      geometry_.picOriginX + kRetryTextRight,
                      geometry_.picOriginY + kRetryTextBottom};
    // With a picture origin of 210, 75 the text box is x 265 to 466 and y 153 to 271, that is 201
    // by 118 pixels.
    dc.DrawText(KeepUnbroken(GetLangText(TXT_DOWNLOAD_FAILED), WebsiteAddress()), message,
                DT_CENTER | DT_VCENTER | DT_WORDBREAK, fonts_.message.get(), kDarkText);
    // Only the main and close buttons are drawn here, not the whole hosted list.
    ctrl_.btnInstall->Draw(&dc);
    ctrl_.btnClose->Draw(&dc);
}

void SetupPage::PaintFinishedView(PixelSurface& picture, int clientWidth) {
    // Without a background bitmap the picture keeps what it held; the band and controls are drawn
    // either way.
    if (pictures_.background.Bitmap() != nullptr) {
        picture.CopyAreaFrom(*pictures_.background.Bitmap(),
                             {0, 0, geometry_.designWidth, geometry_.designHeight});
    }
    DrawContext dc(picture);
    dc.FillSolid({0, kBottomBandTop, clientWidth, geometry_.designHeight}, kBottomBand);
    controls_.DrawAll(dc);
}

}  // namespace norvik
