/*
 * Keeps the rows of a headless table exactly as wide as its columns.
 */
#include "tests/support/HeadlessChildControls.h"

namespace norvik {

void HeadlessTableView::SetColumns(const std::vector<TableColumn>& columns) {
    columns_ = columns;
    rows_.clear();
}

void HeadlessTableView::AppendRow(const std::vector<std::wstring>& cells) {
    // Extra cells are dropped and missing ones become empty strings: with three columns, a
    // five-cell row keeps its first three and a one-cell row gets two empty cells.
    std::vector<std::wstring> row(cells.begin(), cells.size() > columns_.size()
                                                     ? cells.begin() + columns_.size()
                                                     : cells.end());
    row.resize(columns_.size());
    rows_.push_back(std::move(row));
}

}  // namespace norvik
