// The string grid: cells of cp1251 text drawn on the grid's canvas, fixed rows and columns,
// column widths and row heights, selection, in-place editing, and OnDrawCell drawing over the
// default cell picture with the same canvas.
#pragma once
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "controls.h"

class QLineEdit;

namespace vd::vcl {

using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1 << 0, goFixedHorzLine = 1 << 1, goVertLine = 1 << 2,
                       goHorzLine = 1 << 3, goRangeSelect = 1 << 4, goDrawFocusSelected = 1 << 5,
                       goRowSizing = 1 << 6, goColSizing = 1 << 7, goRowMoving = 1 << 8,
                       goColMoving = 1 << 9, goEditing = 1 << 10, goTabs = 1 << 11,
                       goRowSelect = 1 << 12, goAlwaysShowEditor = 1 << 13,
                       goThumbTracking = 1 << 14;
constexpr TGridOptions goDefault =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4;

using TDrawCellEvent = std::function<void(int col, int row, const TRect& rect, TGridDrawState s)>;
using TSelectCellEvent = std::function<void(int col, int row, bool& canSelect)>;
using TSetEditEvent = std::function<void(int col, int row, const std::string& value)>;
using TGetEditEvent = std::function<void(int col, int row, std::string& value)>;

class TStringGrid : public TControl<QWidget> {
public:
    TStringGrid(QWidget* parent, std::string_view name);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int n);  // cells keep their text where they still exist
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    std::string Cell(int col, int row) const;  // "" outside the grid
    void SetCell(int col, int row, std::string_view cp1251);
    std::vector<std::string> Row(int row) const;
    std::vector<std::string> Col(int col) const;
    void ClearCells();

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);  // every column
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int h);  // every row
    int ColWidth(int col) const;
    void SetColWidth(int col, int w);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int h);
    // The column width that shows the text whole in the grid's font, with the cell's margins.
    int TextCellWidth(std::string_view cp1251);
    // Makes the column at least as wide as the text needs.
    void FitColWidth(int col, std::string_view cp1251);
    // The control width that shows every column side by side: the columns with their lines,
    // and the vertical scroll bar when the rows do not fit the control's height.
    int ColumnsWidth() const;
    int GridLineWidth() const { return lineWidth_; }
    void SetGridLineWidth(int w);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor c);
    void SetGridColor(TColor c);  // colour of the cell background (the grid's Color)
    bool DefaultDrawing = true;
    bool ScrollBars = true;

    // Selection: the focused cell.
    int Col() const { return col_; }
    int Row() const { return row_; }
    void SetCol(int c);  // asks OnSelectCell
    void SetRow(int r);
    bool Select(int col, int row);  // both at once; false when refused or outside
    int TopRow() const { return topRow_; }
    void SetTopRow(int r);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int c);
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // The rectangle of a cell in control pixels (as drawn now; empty when scrolled away).
    TRect CellRect(int col, int row) const;
    // The cell under a point; false outside the cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    // The grid's canvas: OnDrawCell draws on it at the given rectangle.
    TCanvas& Canvas() { return canvas_; }
    void Invalidate() { update(); }

    bool EditorMode() const;
    void SetEditorMode(bool on);  // opens or closes the editor on the focused cell (goEditing)
    QLineEdit* Editor() const { return editor_; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    TGetEditEvent OnGetEditText;
    TNotifyEvent OnClick, OnDblClick, OnTopLeftChanged;
    TMouseEvent OnMouseDown, OnMouseUp;

    // Tests: a click / double click on a cell as the user would make it.
    void ClickCell(int col, int row);
    void DblClickCell(int col, int row);
    // Tests: paints the grid into its buffer as a paint event would and returns it.
    const QImage& Render();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Draw();
    void Navigate(uint16_t key);
    void CommitEditor();
    void PlaceEditor();
    void UpdateScrollBars();
    void ScrollIntoView();
    int LastTopRow() const;  // the top row that shows the last row at the bottom
    // Indexes of the rows / columns on screen: the fixed ones, then from TopRow / LeftCol on.
    std::vector<int> ShownRows() const;
    std::vector<int> ShownCols() const;
    int CellsWidth() const;
    int CellsHeight() const;
    std::string& At(int col, int row);

    int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24, lineWidth_ = 1;
    std::vector<int> colWidths_, rowHeights_;
    std::vector<std::string> cells_;  // row * colCount_ + col
    TGridOptions options_ = goDefault;
    TColor fixedColor_ = clBtnFace;
    int col_ = 1, row_ = 1, topRow_ = 1, leftCol_ = 1;
    QImage buffer_;
    QtCanvas canvas_;
    QLineEdit* editor_ = nullptr;
    int editCol_ = -1, editRow_ = -1;
    bool drawing_ = false;
    QScrollBar* hbar_;
    QScrollBar* vbar_;
};

}  // namespace vd::vcl
