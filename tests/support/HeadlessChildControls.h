/*
 * Implements each child-control interface in memory for headless windows. A shared base template
 * keeps the rectangle and the visible and enabled flags, and each kind adds the state its
 * interface sets, plus accessors for tests. The window host creates these controls, owns them, and
 * checks visibility and enablement before it lets a button click through.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/window/ChildControls.h"
#include "platform/window/PixelRect.h"

namespace norvik {

// The child controls of headless windows: their state in memory, for tests to read and drive.

// What every headless child control keeps: its kind, place, visibility and enabled state.
template <typename Interface>
class HeadlessChild : public Interface {
  public:
    // The rectangle is fixed for the control's life; nothing here moves it.
    explicit HeadlessChild(const PixelRect& rect) : rect_(rect) {}

    void SetVisible(bool visible) override { visible_ = visible; }
    bool IsVisible() const override { return visible_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool IsEnabled() const override { return enabled_; }
    const PixelRect& Rect() const { return rect_; }

  private:
    PixelRect rect_;
    // Both flags start true, so a newly created control can be clicked until it is hidden or
    // disabled.
    bool visible_ = true;
    bool enabled_ = true;
};

class HeadlessTextEntry final : public HeadlessChild<ITextEntry> {
  public:
    using HeadlessChild::HeadlessChild;

    void SetText(const std::wstring& text) override { text_ = text; }
    std::wstring GetText() const override { return text_; }

  private:
    std::wstring text_;
};

class HeadlessTableView final : public HeadlessChild<ITableView> {
  public:
    using HeadlessChild::HeadlessChild;

    void SetColumns(const std::vector<TableColumn>& columns) override;
    void DeleteAllRows() override { rows_.clear(); }
    void AppendRow(const std::vector<std::wstring>& cells) override;

    const std::vector<TableColumn>& Columns() const { return columns_; }
    const std::vector<std::vector<std::wstring>>& Rows() const { return rows_; }

  private:
    // Each entry of rows_ has exactly columns_.size() cells, since AppendRow sizes every row and
    // SetColumns clears the old ones.
    std::vector<TableColumn> columns_;
    std::vector<std::vector<std::wstring>> rows_;
};

class HeadlessLineList final : public HeadlessChild<ILineList> {
  public:
    using HeadlessChild::HeadlessChild;

    // Lines only accumulate; nothing here clears them.
    void AppendLine(const std::wstring& line) override { lines_.push_back(line); }
    const std::vector<std::wstring>& Lines() const { return lines_; }

  private:
    std::vector<std::wstring> lines_;
};

// A push button (with a command id) or a group box (id −1).
class HeadlessLabeledControl final : public HeadlessChild<IChildControl> {
  public:
    HeadlessLabeledControl(int id, const PixelRect& rect, const std::wstring& text)
        : HeadlessChild(rect), id_(id), text_(text) {}

    int Id() const { return id_; }
    const std::wstring& Text() const { return text_; }

  private:
    int id_;
    std::wstring text_;
};

}  // namespace norvik
