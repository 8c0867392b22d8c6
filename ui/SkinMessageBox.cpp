/*
 * Implements a skinned modal message box with one or two buttons, built on CommonDlg. OnInitDialog
 * makes the font and builds the controls, which the box owns while raw pointers to them sit in its
 * control lists. Mouse messages are routed to those lists, and the box repaints only when a
 * control's state changes. A button or close command closes the box, recording a button's id
 * first, and the two free functions run the box modally and turn that id into their answer.
 * OnPaint draws bands, a mark around the default button, the controls, a frame and the focus ring
 * into one surface, then copies the design area.
 */
#include "ui/SkinMessageBox.h"

#include <algorithm>

#include "ui/DialogRunner.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

// Size in design pixels; paints copy exactly this area to the window.
constexpr int kDesignWidth = 420;
constexpr int kDesignHeight = 210;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kTitleBand = RGB(74, 71, 181);
constexpr COLORREF kBottomBand = RGB(247, 251, 253);
constexpr COLORREF kMessageText = RGB(55, 55, 55);
constexpr COLORREF kFrame = RGB(74, 71, 181);
constexpr COLORREF kDefaultMark = RGB(241, 143, 4);
// Width in pixels of the mark drawn around the default button.
constexpr int kDefaultMarkWidth = 2;

}  // namespace

SkinMessageBox::SkinMessageBox() {
    fixedSize_ = 1;
    designWidth_ = kDesignWidth;
    designHeight_ = kDesignHeight;
    closeMask_ = 3;
}

void SkinMessageBox::SetTexts(const std::wstring& title, const std::wstring& message,
                              const std::wstring& firstText, const std::wstring& secondText) {
    title_ = title;
    message_ = message;
    firstText_ = firstText;
    secondText_ = secondText;
}

int SkinMessageBox::OnInitDialog(IWindowHost* window) {
    // Base initialisation runs first, and the font must exist before BuildControls, which gives it
    // to every control.
    CommonDlg::OnInitDialog(window);
    window->SetTitle(title_);
    font_ = std::make_unique<TextFont>(L"微软雅黑", -Scale(14));
    BuildControls();
    return 1;
}

int SkinMessageBox::DialogProc(IWindowHost* window, unsigned message, WPARAM wParam,
                               LPARAM lParam) {
    if (window != nullptr) {
        shadow_.AttachShadow(window);
        shadow_.ParentMessage(window, message, wParam, lParam);
    }
    return CommonDlg::DialogProc(window, message, wParam, lParam);
}

template <typename Control>
Control* SkinMessageBox::MakeControl(int left, int top, int right, int bottom) {
    // The box owns each control; the raw pointer returned stays valid until BuildControls runs
    // again.
    auto control = std::make_unique<Control>(this, left, top, right, bottom);
    Control* made = control.get();
    made->SetFont(font_.get());
    ownedControls_.push_back(std::move(control));
    return made;
}

void SkinMessageBox::BuildControls() {
    // The raw-pointer lists are emptied before the controls they point to are freed, so a rebuild
    // leaves no dangling entry.
    controls_.Clear();
    ownedControls_.clear();

    lblTitle_ = MakeControl<StaticCtrl>(10, 5, 320, 30);
    lblTitle_->SetForeColor(kWhite);
    lblTitle_->SetFormat(DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    lblTitle_->SetText(title_);
    controls_.AddToPaintList(lblTitle_);

    btnClose_ = MakeControl<ButtonCtrlEx>(401, 0, 418, 21);
    btnClose_->SetStateBitmaps(LoadSkinBitmap(179), LoadSkinBitmap(178), LoadSkinBitmap(180),
                               nullptr);
    btnClose_->SetUseBitmaps(true);
    btnClose_->SetStateColors(kWhite, kWhite, kWhite, kWhite);
    btnClose_->SetId(kMessageBoxCloseId);
    controls_.AddToMouseList(btnClose_);

    picIcon_ = MakeControl<StaticCtrl>(32, 90, 62, 120);
    picIcon_->SetStateBitmaps(LoadSkinBitmap(175), nullptr, nullptr, nullptr);
    picIcon_->SetUseBitmaps(true);
    controls_.AddToPaintList(picIcon_);

    lblMessage_ = MakeControl<StaticCtrl>(72, 36, 388, 156);
    lblMessage_->SetForeColor(kMessageText);
    lblMessage_->SetFormat(DT_EDITCONTROL | DT_WORDBREAK | DT_LEFT);
    lblMessage_->SetText(message_);
    controls_.AddToPaintList(lblMessage_);

    const BitmapHandle normal = LoadSkinBitmap(176);
    const BitmapHandle hover = LoadSkinBitmap(174);
    const BitmapHandle pressed = LoadSkinBitmap(177);
    // A lone button sits further left than the first of two.
    btnFirst_ = kind_ == 1 ? MakeControl<ButtonCtrlEx>(200, 167, 300, 199)
                           : MakeControl<ButtonCtrlEx>(160, 167, 260, 199);
    btnSecond_ = MakeControl<ButtonCtrlEx>(310, 167, 410, 199);
    for (ButtonCtrlEx* button : {btnFirst_, btnSecond_}) {
        button->SetStateBitmaps(normal, hover, pressed, nullptr);
        button->SetUseBitmaps(true);
        button->SetStateColors(kWhite, kWhite, kWhite, kWhite);
        controls_.AddToMouseList(button);
    }
    btnFirst_->SetText(firstText_);
    btnFirst_->SetId(kMessageBoxFirstButton);
    btnSecond_->SetText(secondText_);
    btnSecond_->SetId(kMessageBoxSecondButton);
    btnSecond_->SetVisible(kind_ == 1);
    // Appends the close and answer buttons to the paint list after the labels and icon, so DrawAll
    // covers them as well.
    controls_.AppendMouseListToPaintList();
    // The close button shows only pictures, so it is given a spoken name.
    controls_.SetSpokenName(btnClose_, L"Close");
    // The second answer of a question is the one that changes nothing: Enter gives it.
    if (kind_ == 1) {
        Focus().SetOrder({btnFirst_, btnSecond_}, btnSecond_);
    } else {
        Focus().SetOrder({btnFirst_});
    }
}

int SkinMessageBox::OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            return OnClose();
        case WM_ERASEBKGND:
            // Reports the background as erased, since OnPaint fills the whole client area itself.
            return 1;
        case WM_MOUSEMOVE: {
            // Snapshot of the button states, so a move that changes no state causes no repaint.
            const std::vector<int> before = controls_.MouseListStates();
            controls_.RouteMouseMove(wParam, PointX(lParam), PointY(lParam));
            RepaintIfChanged(before);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const std::vector<int> before = controls_.MouseListStates();
            const int taken = controls_.RoutePress(PointX(lParam), PointY(lParam));
            // The mouse is marked down only after the press has been routed.
            controls_.SetMouseDown(true);
            RepaintIfChanged(before);
            return taken;
        }
        case WM_LBUTTONUP: {
            const std::vector<int> before = controls_.MouseListStates();
            const int clicked = controls_.RouteRelease(PointX(lParam), PointY(lParam));
            RepaintIfChanged(before);
            return clicked;
        }
        default:
            return 0;
    }
}

int SkinMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Any id from kMessageBoxNoAnswer to kMessageBoxSecondButton becomes the result before the
    // close message is sent.
    if (id >= kMessageBoxNoAnswer && id <= kMessageBoxSecondButton) {
        result_ = id;
        SendMessage(WM_CLOSE, 0, 0);
        return 1;
    }
    // The close button and a close request close the box without touching the result, which keeps
    // whatever it held.
    if (id == kMessageBoxCloseId || id == kMessageBoxCloseRequestId) {
        SendMessage(WM_CLOSE, 0, 0);
        return 1;
    }
    return CommonDlg::OnCommand(wParam, lParam);
}

int SkinMessageBox::OnClose() {
    return 0;
}

void SkinMessageBox::OnPaint() {
    int clientWidth = 0;
    int clientHeight = 0;
    GetClientSize(clientWidth, clientHeight);
    if (clientHeight <= 0) {
        return;
    }
    const IWindowHost* window = GetWindow();
    // The surface is design width wide but client height tall; its scale follows the window, or is
    // 1 once the window is gone.
    PixelSurface frame(kDesignWidth, clientHeight, window != nullptr ? window->ScaleFactor() : 1);
    {
        DrawContext dc(frame);
        FillSolid(dc, {0, 0, clientWidth, clientHeight}, kWhite);
        // The title band is the top 36 rows and the bottom band the last 54 rows.
        FillSolid(dc, {0, 0, clientWidth, 36}, kTitleBand);
        FillSolid(dc, {0, clientHeight - 54, clientWidth, clientHeight}, kBottomBand);
        const ButtonCtrlEx* defaultButton = kind_ == 1 ? btnSecond_ : btnFirst_;
        if (defaultButton != nullptr && defaultButton->IsVisible()) {
            CommonRect mark = defaultButton->GetRect();
            // Deflating by -2 grows the rectangle by 2 on each side, and the button drawn over it
            // leaves a 2-pixel border. For example, the second button of a question gives a mark
            // from 308 to 412 by 165 to 201.
            mark.Deflate(-kDefaultMarkWidth);
            FillSolid(dc, {mark.left, mark.top, mark.right, mark.bottom}, kDefaultMark);
        }
        controls_.DrawAll(dc);
        // The frame follows the smaller of the client and design sizes, so it stays inside the
        // area copied to the window.
        const int right = std::min(clientWidth, kDesignWidth);
        const int bottom = std::min(clientHeight, kDesignHeight);
        FillSolid(dc, {0, 0, right, 1}, kFrame);
        FillSolid(dc, {0, bottom - 1, right, bottom}, kFrame);
        FillSolid(dc, {0, 0, 1, bottom}, kFrame);
        FillSolid(dc, {right - 1, 0, right, bottom}, kFrame);
        Focus().DrawRing(dc, clientWidth, clientHeight);
    }
    // Only the 420 by 210 design area reaches the window.
    CopyToWindow(frame, {0, 0, kDesignWidth, kDesignHeight});
    SetAccessibleItems(controls_.Describe(Focus()));
}

void SkinMessageBox::RepaintIfChanged(const std::vector<int>& statesBefore) {
    // Compared element by element, so a change in any button's state repaints the whole box.
    if (controls_.MouseListStates() != statesBefore) {
        OnPaint();
    }
}

int ShowSkinMessageBox(IWindowHost* parent, const std::wstring& title, const std::wstring& message,
                       const std::wstring& buttonText) {
    auto box = std::make_unique<SkinMessageBox>();
    box->SetTexts(title, message, buttonText, std::wstring());
    DialogBoxModal(*box, parent, kMessageBoxTemplate);
    // Always kMessageBoxNoAnswer, whichever way the box was closed.
    return kMessageBoxNoAnswer;
}

int AskSkinMessageBox(IWindowHost* parent, const std::wstring& title, const std::wstring& message,
                      const std::wstring& firstText, const std::wstring& secondText) {
    auto box = std::make_unique<SkinMessageBox>();
    box->SetKind(1);
    box->SetTexts(title, message, firstText, secondText);
    DialogBoxModal(*box, parent, kMessageBoxTemplate);
    // Every result except the first button, including kMessageBoxNoAnswer and a close that set no
    // result, counts as the second button.
    return box->GetResult() == kMessageBoxFirstButton ? kMessageBoxFirstButton
                                                      : kMessageBoxSecondButton;
}

}  // namespace norvik
