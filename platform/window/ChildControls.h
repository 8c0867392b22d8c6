#pragma once

#include <string>
#include <vector>

namespace norvik {

// A control of the system's own that a window shows over its picture (the setup window's folder
// entry, the info view's lists and buttons). The window makes and owns it; UI thread only.
class IChildControl {
  public:
    virtual ~IChildControl() = default;

    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
};

// A one-line text entry the user types into.
class ITextEntry : public IChildControl {
  public:
    virtual void SetText(const std::wstring& text) = 0;
    virtual std::wstring GetText() const = 0;
};

struct TableColumn {
    std::wstring title;
    int width = 0;  // pixels
};

// Rows of texts under column titles.
class ITableView : public IChildControl {
  public:
    // Replaces the columns; the rows go with them.
    virtual void SetColumns(const std::vector<TableColumn>& columns) = 0;
    virtual void DeleteAllRows() = 0;
    // One row at the end; cells beyond the columns are dropped, missing ones stay empty.
    virtual void AppendRow(const std::vector<std::wstring>& cells) = 0;
};

// Lines of text, each added at the end.
class ILineList : public IChildControl {
  public:
    virtual void AppendLine(const std::wstring& line) = 0;
};

}  // namespace norvik
