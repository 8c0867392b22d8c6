#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/TextFont.h"
#include "platform/window/WindowHost.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CWndShadow.h"
#include "ui/CommonDlg.h"
#include "ui/HostedControls.h"
#include "ui/StaticCtrl.h"

namespace norvik {

// Command ids of the skinned message box and its results.
inline constexpr int kMessageBoxCloseId = 1612;
inline constexpr int kMessageBoxCloseRequestId = 1626;
inline constexpr int kMessageBoxNoAnswer = 1628;
inline constexpr int kMessageBoxFirstButton = 1629;
inline constexpr int kMessageBoxSecondButton = 1630;

// The setup's own modal message box: a coloured title band with the title and a close
// button, an icon, the message wrapped in its area, and one or two picture buttons, which Tab
// walks (a question starts on its second answer), inside a one-pixel indigo frame and with the
// setup window's shadow. Its default button, the safe answer (the second of two, else the only
// one), is ringed in amber. It is redrawn whenever a button changes its look or the focus moves.
class SkinMessageBox : public CommonDlg {
  public:
    SkinMessageBox();
    ~SkinMessageBox() override = default;

    // 1 = two buttons, anything else = one button.
    void SetKind(int kind) { kind_ = kind; }
    void SetTexts(const std::wstring& title, const std::wstring& message,
                  const std::wstring& firstText, const std::wstring& secondText);
    // The id of the button that closed the box, kMessageBoxNoAnswer when none did.
    int GetResult() const { return result_; }
    // The command id of the default button: the second of two, else the first.
    int GetDefaultId() const {
        return kind_ == 1 ? kMessageBoxSecondButton : kMessageBoxFirstButton;
    }

    int OnInitDialog(IWindowHost* window) override;
    // The shadow follows the box's window, then the base handling.
    int DialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) override;
    int OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    // A close request: nothing to stop; answers 0 so that the dialog handling cancels the box.
    virtual int OnClose();

  private:
    template <typename Control>
    Control* MakeControl(int left, int top, int right, int bottom);
    void BuildControls();
    void RepaintIfChanged(const std::vector<int>& statesBefore);

    int kind_ = 0;
    int result_ = kMessageBoxNoAnswer;
    ButtonCtrlEx* btnClose_ = nullptr;
    ButtonCtrlEx* btnFirst_ = nullptr;
    ButtonCtrlEx* btnSecond_ = nullptr;
    StaticCtrl* lblTitle_ = nullptr;
    StaticCtrl* picIcon_ = nullptr;
    StaticCtrl* lblMessage_ = nullptr;
    std::wstring title_;
    std::wstring message_;
    std::wstring firstText_;
    std::wstring secondText_;
    HostedControls controls_;
    std::vector<std::unique_ptr<CommonCtrl>> ownedControls_;
    std::unique_ptr<TextFont> font_;
    CWndShadow shadow_;
};

// A one-button box (an error or a notice) over parent; always returns kMessageBoxNoAnswer.
// From a worker thread the box runs on the UI thread while the caller waits.
int ShowSkinMessageBox(IWindowHost* parent, const std::wstring& title, const std::wstring& message,
                       const std::wstring& buttonText);

// A two-button question over parent: kMessageBoxFirstButton when the first button closed it,
// kMessageBoxSecondButton in every other case (second button, close button, Escape, a close
// request, no window).
int AskSkinMessageBox(IWindowHost* parent, const std::wstring& title, const std::wstring& message,
                      const std::wstring& firstText, const std::wstring& secondText);

}  // namespace norvik
