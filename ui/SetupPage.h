#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/ChildControls.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "platform/window/WindowHost.h"
#include "ui/ButtonColorCtrlEx.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CheckButtonCtrlEx.h"
#include "ui/CommonDlg.h"
#include "ui/FramePixels.h"
#include "ui/HostedControls.h"
#include "ui/HyLinkCtrlEx.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPictures.h"
#include "ui/SetupWindowState.h"
#include "ui/StaticCtrl.h"

namespace norvik {

// Command ids of the setup window's controls.
inline constexpr int kCmdClose = 1612;
inline constexpr int kCmdMinimize = 1613;
inline constexpr int kCmdInstall = 1614;
inline constexpr int kCmdCustom = 1615;
inline constexpr int kCmdAccept = 1616;
inline constexpr int kCmdLicense = 1617;
inline constexpr int kCmdBrowse = 1619;
inline constexpr int kCmdDesktop = 1620;
inline constexpr int kCmdJoin = 1622;
inline constexpr int kCmdProgram = 1623;
inline constexpr int kCmdWhatsNew = 1631;

// The layout variants of the page.
inline constexpr int kLayoutFirstPage = 0;
inline constexpr int kLayoutWorking = 1;
inline constexpr int kLayoutFinished = 2;
inline constexpr int kLayoutRetry = 3;

// What the page shows that the controller decides.
struct SetupPageFacts {
    std::wstring installDir;  // the proposed program folder
    int optionFlags = -1;     // bit 0: desktop shortcut, bit 1: join the programme
    int titleImageId = 0;
    int titleImageDarkId = 0;
    std::wstring editionText;  // the edition link's text
    bool editionShown = false;
};

// The setup page's controls by their role, made and owned by the page.
struct SetupPageControls {
    ButtonColorCtrlEx* btnInstall = nullptr;
    StaticCtrl* picStart = nullptr;
    StaticCtrl* lblCountdown = nullptr;
    CheckButtonCtrlEx* chkCustom = nullptr;
    CheckButtonCtrlEx* chkAccept = nullptr;
    HyLinkCtrlEx* lnkLicense = nullptr;
    ITextEntry* editFolder = nullptr;
    ButtonCtrlEx* btnBrowse = nullptr;
    CheckButtonCtrlEx* chkDesktop = nullptr;
    CheckButtonCtrlEx* chkJoin = nullptr;
    HyLinkCtrlEx* lnkProgram = nullptr;
    ButtonCtrlEx* btnClose = nullptr;
    ButtonCtrlEx* btnMinimize = nullptr;
    StaticCtrl* picTitle = nullptr;
    StaticCtrl* picTitleDark = nullptr;
    HyLinkCtrlEx* lnkEdition = nullptr;
    StaticCtrl* lblVersion = nullptr;
};

// The setup page's fonts, for the window's vertical DPI.
struct SetupFonts {
    std::unique_ptr<TextFont> percent;
    std::unique_ptr<TextFont> message;
    std::unique_ptr<TextFont> button;
    std::unique_ptr<TextFont> countdown;
    std::unique_ptr<TextFont> option;
    std::unique_ptr<TextFont> optionHover;
    std::unique_ptr<TextFont> edition;
    std::unique_ptr<TextFont> editionHover;
    std::unique_ptr<TextFont> version;
};

// The setup window's one page: its fonts, controls and folder entry, the looks of its layout
// variants, and the views painted without animation (options, retry, finished). Controls are
// made once and live as long as the page, so the paint thread may draw them at any time.
class SetupPage {
  public:
    SetupPage(CommonDlg& owner, const SetupGeometry& geometry, const SetupPictures& pictures,
              SharedSetupState& state);
    SetupPage(const SetupPage&) = delete;
    SetupPage& operator=(const SetupPage&) = delete;

    // The fonts for the window's vertical DPI. UI thread, before BuildPage.
    void MakeFonts(int dpi);
    // Makes every control and the folder entry on window, proposes facts.installDir in the
    // entry, closes the options area and applies the first page's layout. UI thread, once.
    void BuildPage(IWindowHost& window, const SetupPageFacts& facts);
    bool IsBuilt() const { return built_; }

    // Shows and hides the controls of a layout variant (kLayoutFirstPage … kLayoutRetry) with
    // its looks; the finished layout widens the main button again on every call. Nothing
    // before BuildPage. Any thread.
    void UpdateCtrlStatus(int variant);
    // Opens or closes the options area: the licence box and link, the folder entry (also
    // enabled or disabled), the browse button and the desktop box. UI thread.
    void ShowOptionsArea(bool shown);

    // The views, each drawn into a picture of the design width × clientHeight (the retry and
    // finished views fill the design height).
    void PaintOptionsView(PixelSurface& picture, int clientWidth, int clientHeight);
    void PaintRetryView(PixelSurface& picture, int clientWidth);
    void PaintFinishedView(PixelSurface& picture, int clientWidth);
    // Where an options view is copied to the window: everything but the folder entry while the
    // options area is open.
    std::vector<PixelRect> OptionsViewAreas(int clientHeight) const;

    HostedControls& Controls() { return controls_; }
    // The controls, each by its role; null before BuildPage.
    const SetupPageControls& Ctrl() const { return ctrl_; }
    const SetupFonts& Fonts() const { return fonts_; }

  private:
    template <typename Control>
    Control* MakeControl(int left, int top, int right, int bottom, const TextFont* font);
    void BuildFirstRow();
    void BuildOptionsArea(IWindowHost& window, const SetupPageFacts& facts);
    void BuildTitleArea(const SetupPageFacts& facts);
    CheckButtonCtrlEx* MakeOptionBox(int left, int top, int width, int textWidth, int id,
                                     int textKey);
    HyLinkCtrlEx* MakeOptionLink(int left, int top, int width, int id, int textKey);
    void ApplyFinishedLooks();

    CommonDlg& owner_;
    const SetupGeometry geometry_;
    const SetupPictures& pictures_;
    SharedSetupState& state_;
    bool built_ = false;
    HostedControls controls_;
    std::vector<std::unique_ptr<CommonCtrl>> ownedControls_;
    FramePixels retryFrame_;
    SetupFonts fonts_;
    SetupPageControls ctrl_;
};

}  // namespace norvik
