// The string grid, drawn on its own canvas so that OnDrawCell paints with the same pen,
// brush and font as the system's drawing code.
#include "platform/vcl/grids.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace vd::vcl {

namespace {
// Keeps a grid of cp1251 text with its row and column sizes, paints it into an image buffer, and
// lets the user move, scroll and edit. Mouse clicks and movement keys end in Select, which asks
// OnSelectCell, moves the focused cell and scrolls it into view; the scroll bars and the wheel go
// through SetTopRow and SetLeftCol. Geometry starts from CellRect, ShownRows and ShownCols, which
// drawing, hit testing and editor placement share. The size and count setters call
// UpdateScrollBars before they request a repaint, because the usable cell area depends on which
// bars are shown. One line editor is created on first use and then reused for whichever cell is
// being edited.
constexpr int kBar = 16;  // scroll bar thickness

// The in-place editor: its keys reach the form's preview and the grid's handlers first, as
// the grid's own keys do.
class GridEditor : public QLineEdit {
public:
    GridEditor(TStringGrid* grid, std::function<void(uint16_t)> onKey)
        : QLineEdit(grid), grid_(grid), onKey_(std::move(onKey)) {
        setFrame(false);
        setObjectName("InplaceEdit");
    }

protected:
    // Runs the key handlers first, then sorts the key: closing and moving keys go to the grid
    // through onKey_, and the rest edit the text. The handlers are the grid's own, but they are
    // run with the editor as the control.
    void keyPressEvent(QKeyEvent* e) override {
        e->accept();
        const bool downConsumed = detail::ControlKeyDown(this, e, grid_->OnKeyDown);
        char ch = 0;
        const detail::KeyResult k = detail::ControlKeyPress(this, e, grid_->OnKeyPress, ch);
        if (downConsumed || k == detail::KeyResult::Consumed) return;
        const uint16_t vk = detail::VirtualKey(e->key(), e->text());
        // Left, Right, Home and End are absent from this list, so they move the caret within the
        // text instead of changing the cell.
        if (vk == VK_ESCAPE || vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
            vk == VK_RETURN || vk == VK_TAB) {
            onKey_(vk);
            return;
        }
        // OnKeyPress may put another character in place of the typed one, so the line edit is
        // given a rebuilt event carrying it.
        if (k == detail::KeyResult::Replaced) {
            QKeyEvent r = detail::ReplacedKey(*e, ch);
            QLineEdit::keyPressEvent(&r);
        } else {
            QLineEdit::keyPressEvent(e);
        }
        // QLineEdit ignores keys it has no use for, and an ignored key event goes on to the
        // parent. Accepting again keeps the grid's keyPressEvent from running the same handlers a
        // second time.
        e->accept();
    }

private:
    TStringGrid* grid_;
    std::function<void(uint16_t)> onKey_;
};

// How many scrolled rows (or columns) from `first` on fit whole into `room` after the fixed
// ones; rows and columns measure alike, by their sizes and the grid lines between them.
int WholeCellsShown(const std::vector<int>& sizes, int count, int fixed, int first, int line,
                    int room) {
    // With sizes of 24, lines of 1, one fixed row, first = 1 and room = 100, the fixed row takes
    // 25 and the next three end at 49, 74 and 99. The fourth would end at 124, so the result is 3.
    // The line after the last cell need not fit.
    int at = 0;
    for (int i = 0; i < fixed; ++i) at += sizes[i] + line;
    int n = 0;
    for (int i = first; i < count; ++i) {
        at += sizes[i];
        if (at > room) break;
        at += line;
        ++n;
    }
    return n;
}

// The fixed, focused and first scrolled rows (or columns) kept inside n of them.
void KeepInside(int n, int& fixed, int& focused, int& first) {
    // Needs n of at least 1, which the callers ensure. The fixed count is cut first so that one
    // movable row or column remains and the lower bound of both clamps cannot exceed the upper.
    // With n = 3 and fixed = 1, a focused index of 4 becomes 2.
    fixed = std::min(fixed, n - 1);
    focused = std::clamp(focused, fixed, n - 1);
    first = std::clamp(first, fixed, n - 1);
}

// The first scrolled row (or column) moved to `to`, kept among the scrolled ones, and the
// scroll bar set to it without its own change notice; false when it stays where it was.
bool ScrollFirst(int& first, int to, int fixed, int count, QScrollBar* bar) {
    to = std::clamp(to, fixed, std::max(fixed, count - 1));
    if (to == first) return false;
    first = to;
    // Without the blocker, setValue would emit valueChanged and call SetTopRow or SetLeftCol again
    // from inside the scroll.
    const QSignalBlocker block(bar);
    bar->setValue(to);
    return true;
}

}  // namespace

TStringGrid::TStringGrid(QWidget* parent, std::string_view name)
    : TControl(parent, name), canvas_(&buffer_) {
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background before painting, so paintEvent must cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    color_ = clWindow;
    colWidths_.assign(colCount_, defaultColWidth_);
    rowHeights_.assign(rowCount_, defaultRowHeight_);
    cells_.assign(static_cast<std::size_t>(colCount_) * rowCount_, {});
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->hide();
    vbar_->hide();
    // Dragging or clicking a bar takes the same path as scrolling from code, so the editor is
    // moved and OnTopLeftChanged fires for both.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) { SetTopRow(v); });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) { SetLeftCol(v); });
}

// Cells are stored row after row, so with 5 columns the cell at column 1, row 2 has index 11.
// There is no range check here: callers pass indexes inside the grid. The reference lasts until
// the counts change.
std::string& TStringGrid::At(int col, int row) {
    return cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

void TStringGrid::SetColCount(int n) {
    n = std::max(1, n);
    if (n == colCount_) return;
    // The column count is the stride of the index, so a new count moves the cells: column 1, row 2
    // goes from index 11 with 5 columns to index 7 with 3. The text is therefore moved into a new
    // vector.
    std::vector<std::string> next(static_cast<std::size_t>(n) * rowCount_);
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < std::min(n, colCount_); ++c)
            next[static_cast<std::size_t>(r) * n + c] = std::move(At(c, r));
    cells_ = std::move(next);
    // Set only after the move, because At computes the old positions from colCount_.
    colCount_ = n;
    colWidths_.resize(n, defaultColWidth_);
    KeepInside(n, fixedCols_, col_, leftCol_);
    UpdateScrollBars();
    update();
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(1, n);
    if (n == rowCount_) return;
    // The column count stays the same, so existing cells keep their indexes. Resizing just drops
    // rows from the end or adds empty ones there.
    cells_.resize(static_cast<std::size_t>(n) * colCount_);
    rowCount_ = n;
    rowHeights_.resize(n, defaultRowHeight_);
    KeepInside(n, fixedRows_, row_, topRow_);
    UpdateScrollBars();
    update();
}

// A new number of fixed columns (rows) starts the grid afresh: the first movable column (row)
// is the left column (top row) and the focused one, also when there are fewer fixed ones
// than before, so that no column is left scrolled away.
void TStringGrid::SetFixedCols(int n) {
    // At least one column stays movable, so the focused cell has a place outside the fixed ones.
    fixedCols_ = std::clamp(n, 0, colCount_ - 1);
    col_ = leftCol_ = fixedCols_;
    UpdateScrollBars();
    update();
}

void TStringGrid::SetFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, rowCount_ - 1);
    row_ = topRow_ = fixedRows_;
    UpdateScrollBars();
    update();
}

std::string TStringGrid::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
    return cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

void TStringGrid::SetCell(int col, int row, std::string_view cp1251) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
    At(col, row) = std::string(cp1251);
    // An open editor on this cell is given the new text too, otherwise closing it would write its
    // old text back. setText does not emit textEdited, so OnSetEditText is not called.
    if (EditorMode() && col == editCol_ && row == editRow_) editor_->setText(ToQ(cp1251));
    update();
}

std::vector<std::string> TStringGrid::Row(int row) const {
    std::vector<std::string> out;
    // A row outside the grid gives a vector of colCount_ empty strings, not an empty vector,
    // because Cell returns "" there.
    for (int c = 0; c < colCount_; ++c) out.push_back(Cell(c, row));
    return out;
}

std::vector<std::string> TStringGrid::Col(int col) const {
    std::vector<std::string> out;
    for (int r = 0; r < rowCount_; ++r) out.push_back(Cell(col, r));
    return out;
}

void TStringGrid::ClearCells() {
    for (auto& c : cells_) c.clear();
    update();
}

void TStringGrid::SetDefaultColWidth(int w) {
    defaultColWidth_ = std::max(0, w);
    // Overwrites widths that were set for single columns as well.
    colWidths_.assign(colCount_, defaultColWidth_);
    UpdateScrollBars();
    update();
}

void TStringGrid::SetDefaultRowHeight(int h) {
    defaultRowHeight_ = std::max(0, h);
    rowHeights_.assign(rowCount_, defaultRowHeight_);
    UpdateScrollBars();
    update();
}

int TStringGrid::ColWidth(int col) const {
    return col >= 0 && col < colCount_ ? colWidths_[col] : 0;
}

void TStringGrid::SetColWidth(int col, int w) {
    if (col < 0 || col >= colCount_) return;
    colWidths_[col] = std::max(0, w);
    UpdateScrollBars();
    update();
}

int TStringGrid::TextCellWidth(std::string_view cp1251) {
    // The font is set again before measuring, since an OnDrawCell handler may have left another
    // one on the shared canvas.
    canvas_.Font = font_;
    // Cells are drawn 2 pixels in; the same on the right keeps the last letter off the line.
    return canvas_.TextWidth(cp1251) + 4;
}

void TStringGrid::FitColWidth(int col, std::string_view cp1251) {
    const int need = TextCellWidth(cp1251);
    // Only widens. For a column outside the grid ColWidth gives 0 and SetColWidth then returns
    // without doing anything.
    if (need > ColWidth(col)) SetColWidth(col, need);
}

int TStringGrid::ColumnsWidth() const {
    int w = 0;
    for (int c : colWidths_) w += c + lineWidth_;
    int h = 0;
    for (int r : rowHeights_) h += r + lineWidth_;
    // Works from the row heights, not from the bar's present state. Five default columns take 5 *
    // (64 + 1) = 325, or 341 when the rows are taller than the control.
    return w + (ScrollBars && h > height() ? kBar : 0);
}

int TStringGrid::RowHeight(int row) const {
    return row >= 0 && row < rowCount_ ? rowHeights_[row] : 0;
}

void TStringGrid::SetRowHeight(int row, int h) {
    if (row < 0 || row >= rowCount_) return;
    rowHeights_[row] = std::max(0, h);
    UpdateScrollBars();
    update();
}

void TStringGrid::SetGridLineWidth(int w) {
    lineWidth_ = std::max(0, w);
    UpdateScrollBars();
    update();
}

void TStringGrid::SetOptions(TGridOptions o) {
    options_ = o;
    // Closing goes through CommitEditor, so the text in an open editor is kept in its cell.
    if (!(o & goEditing)) SetEditorMode(false);
    update();
}

void TStringGrid::SetFixedColor(TColor c) {
    fixedColor_ = c;
    update();
}

void TStringGrid::SetGridColor(TColor c) {
    color_ = c;
    update();
}

int TStringGrid::CellsWidth() const {
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // grid is not yet on screen and would give a wrong width then.
    return width() - (!vbar_->isHidden() ? kBar : 0);
}
int TStringGrid::CellsHeight() const {
    return height() - (!hbar_->isHidden() ? kBar : 0);
}

TRect TStringGrid::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
    // Cells between the fixed ones and the first scrolled one are off screen and have no
    // rectangle.
    if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return {};
    int x = 0;
    for (int c = 0; c < std::min(col, fixedCols_); ++c) x += colWidths_[c] + lineWidth_;
    // A scrolled column starts after the fixed ones plus those from leftCol_ on. With default
    // sizes, one fixed column and leftCol_ = 3, column 4 starts at 65 + 65 = 130 and ends at 194.
    // For a fixed column the loop condition is false at once.
    for (int c = leftCol_; c < col && col >= fixedCols_; ++c) x += colWidths_[c] + lineWidth_;
    int y = 0;
    for (int r = 0; r < std::min(row, fixedRows_); ++r) y += rowHeights_[r] + lineWidth_;
    for (int r = topRow_; r < row && row >= fixedRows_; ++r) y += rowHeights_[r] + lineWidth_;
    if (x >= CellsWidth() || y >= CellsHeight()) return {};
    return {x, y, x + colWidths_[col], y + rowHeights_[row]};
}

std::vector<int> TStringGrid::ShownRows() const {
    std::vector<int> out;
    int y = 0;
    // The index has already advanced when y is increased, hence r - 1. A row counts as shown when
    // its top is inside the area, so the last one may be cut off.
    for (int r = 0; r < fixedRows_ && y < CellsHeight(); ++r, y += rowHeights_[r - 1] + lineWidth_)
        out.push_back(r);
    for (int r = topRow_; r < rowCount_ && y < CellsHeight();
         ++r, y += rowHeights_[r - 1] + lineWidth_)
        out.push_back(r);
    return out;
}

std::vector<int> TStringGrid::ShownCols() const {
    std::vector<int> out;
    int x = 0;
    for (int c = 0; c < fixedCols_ && x < CellsWidth(); ++c, x += colWidths_[c - 1] + lineWidth_)
        out.push_back(c);
    for (int c = leftCol_; c < colCount_ && x < CellsWidth();
         ++c, x += colWidths_[c - 1] + lineWidth_)
        out.push_back(c);
    return out;
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    for (int r : ShownRows())
        for (int c : ShownCols()) {
            const TRect rc = CellRect(c, r);
            // The line right of and below a cell counts as part of it, so a click on a line still
            // finds a cell. Columns of zero width are never hit. When nothing is found, col and
            // row stay untouched.
            if (rc.Width() > 0 && x >= rc.Left && x < rc.Right + lineWidth_ && y >= rc.Top &&
                y < rc.Bottom + lineWidth_) {
                col = c;
                row = r;
                return true;
            }
        }
    return false;
}

int TStringGrid::VisibleRowCount() const {
    return WholeCellsShown(rowHeights_, rowCount_, fixedRows_, topRow_, lineWidth_, CellsHeight());
}

int TStringGrid::VisibleColCount() const {
    return WholeCellsShown(colWidths_, colCount_, fixedCols_, leftCol_, lineWidth_, CellsWidth());
}

bool TStringGrid::Select(int col, int row) {
    // Fixed cells cannot be focused, and the handler is not asked about them.
    if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_) return false;
    bool can = true;
    if (OnSelectCell) Guard([&] { OnSelectCell(col, row, can); });
    if (!can) return false;
    // The editor has to close before the move: SetEditorMode(true) below returns early while it is
    // open, so it would stay on the old cell. Selecting the same cell again leaves it open.
    if (EditorMode() && (col != col_ || row != row_)) SetEditorMode(false);
    col_ = col;
    row_ = row;
    ScrollIntoView();
    update();
    if (options_ & goAlwaysShowEditor && options_ & goEditing) SetEditorMode(true);
    return true;
}

void TStringGrid::SetCol(int c) {
    Select(c, row_);
}
void TStringGrid::SetRow(int r) {
    Select(col_, r);
}

void TStringGrid::SetTopRow(int r) {
    // Stopping when nothing moved keeps OnTopLeftChanged for real scrolls.
    if (!ScrollFirst(topRow_, r, fixedRows_, rowCount_, vbar_)) return;
    PlaceEditor();
    update();
    detail::Fire(OnTopLeftChanged);
}

void TStringGrid::SetLeftCol(int c) {
    if (!ScrollFirst(leftCol_, c, fixedCols_, colCount_, hbar_)) return;
    PlaceEditor();
    update();
    detail::Fire(OnTopLeftChanged);
}

void TStringGrid::ScrollIntoView() {
    // One move to the nearest top row (left column) that shows the focused cell whole.
    if (row_ < topRow_) {
        SetTopRow(row_);
    } else if (row_ >= topRow_ + std::max(1, VisibleRowCount())) {
        int room = CellsHeight();
        for (int r = 0; r < fixedRows_; ++r) room -= rowHeights_[r] + lineWidth_;
        int top = row_, used = rowHeights_[row_] + lineWidth_;
        // Walks up from the focused row while whole rows still fit. With rows of 24, lines of 1, a
        // cell area of 100 and one fixed row, room is 75. For row 8, rows 8, 7 and 6 use exactly
        // 75, so the top becomes 6.
        while (top - 1 >= fixedRows_ && used + rowHeights_[top - 1] + lineWidth_ <= room)
            used += rowHeights_[--top] + lineWidth_;
        SetTopRow(top);
    }
    if (col_ < leftCol_) {
        SetLeftCol(col_);
    } else if (col_ >= leftCol_ + std::max(1, VisibleColCount())) {
        int room = CellsWidth();
        for (int c = 0; c < fixedCols_; ++c) room -= colWidths_[c] + lineWidth_;
        int left = col_, used = colWidths_[col_] + lineWidth_;
        while (left - 1 >= fixedCols_ && used + colWidths_[left - 1] + lineWidth_ <= room)
            used += colWidths_[--left] + lineWidth_;
        SetLeftCol(left);
    }
}

void TStringGrid::UpdateScrollBars() {
    if (!hbar_ || !vbar_) return;
    int total = 0;
    for (int h : rowHeights_) total += h + lineWidth_;
    int totalW = 0;
    for (int w : colWidths_) totalW += w + lineWidth_;
    const bool needV = ScrollBars && total > height();
    // The vertical bar is decided first because it takes kBar from the width left for the columns.
    const bool needH = ScrollBars && totalW > width() - (needV ? kBar : 0);
    // The bars are shown or hidden before the ranges are set, since the visible counts below come
    // from CellsWidth and CellsHeight, which look at them.
    vbar_->setVisible(needV);
    hbar_->setVisible(needH);
    vbar_->setGeometry(width() - kBar, 0, kBar, height() - (needH ? kBar : 0));
    hbar_->setGeometry(0, height() - kBar, width() - (needV ? kBar : 0), kBar);
    // setRange may change a bar's value. Blocked signals keep that from coming back as a scroll
    // while the bars are being updated.
    const QSignalBlocker bv(vbar_), bh(hbar_);
    // With 20 rows, one fixed and 8 whole rows visible, the range is 1 to 12, and top row 12 shows
    // rows 12 to 19.
    vbar_->setRange(fixedRows_, std::max(fixedRows_, rowCount_ - std::max(1, VisibleRowCount())));
    hbar_->setRange(fixedCols_, std::max(fixedCols_, colCount_ - std::max(1, VisibleColCount())));
    vbar_->setValue(topRow_);
    hbar_->setValue(leftCol_);
}

void TStringGrid::resizeEvent(QResizeEvent* e) {
    TControl::resizeEvent(e);
    // The bars come first, because CellRect, which places the editor, depends on the area they
    // leave.
    UpdateScrollBars();
    PlaceEditor();
}

void TStringGrid::Draw() {
    if (drawing_) return;  // an error box from OnDrawCell repaints the grid
    drawing_ = true;
    // Clears the flag on every way out, the early return and exceptions included. A flag left set
    // would stop all later drawing.
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    } busy{drawing_};
    bool drawFailed = false;
    const QSize s(std::max(0, CellsWidth()), std::max(0, CellsHeight()));
    // A new image is made only when the size changes. It is assigned into the same member, so the
    // pointer canvas_ was constructed with stays valid.
    if (buffer_.size() != s) buffer_ = QImage(s, QImage::Format_RGB32);
    // A size with a zero side gives a null image, which cannot be painted on.
    if (buffer_.isNull()) return;
    buffer_.fill(ToQColor(color_));
    canvas_.Pen = TPen{};
    const std::vector<int> cols = ShownCols();
    for (int row : ShownRows()) {
        for (int col : cols) {
            const TRect r = CellRect(col, row);
            if (r.Width() <= 0 && r.Height() <= 0) continue;
            const bool fixed = col < fixedCols_ || row < fixedRows_;
            const bool focused = col == col_ && row == row_;
            // With goRowSelect the whole row of the focused cell is selected, except its fixed
            // cells.
            const bool selected = !fixed && (focused || ((options_ & goRowSelect) && row == row_));
            TGridDrawState state = 0;
            if (fixed) state |= gdFixed;
            if (selected) state |= gdSelected;
            // The focused cell has state 1 while the keyboard focus is elsewhere, and 1 | 2 = 3
            // when the grid has it. A fixed cell has 4.
            if (focused && hasFocus()) state |= gdFocused;
            // The grid lines right of and below the cell.
            if (lineWidth_ > 0) {
                const bool lines = fixed ? (options_ & (goFixedVertLine | goFixedHorzLine))
                                         : (options_ & (goVertLine | goHorzLine));
                if (lines) {
                    canvas_.Brush = TBrush{fixed ? clBlack : clSilver, bsSolid};
                    if (options_ & (fixed ? goFixedVertLine : goVertLine))
                        canvas_.FillRect(
                            {r.Right, r.Top, r.Right + lineWidth_, r.Bottom + lineWidth_});
                    if (options_ & (fixed ? goFixedHorzLine : goHorzLine))
                        canvas_.FillRect(
                            {r.Left, r.Bottom, r.Right + lineWidth_, r.Bottom + lineWidth_});
                }
            }
            // By default the focused cell is not highlighted and gets a grey frame below instead.
            // goDrawFocusSelected or goRowSelect fills it with the highlight colour.
            const bool highlight = selected && (!focused || (options_ & goDrawFocusSelected) ||
                                                (options_ & goRowSelect));
            // Brush and font are set anew for each cell, also without DefaultDrawing, so
            // OnDrawCell starts from this cell's colours and not from what the previous call left.
            canvas_.Brush = TBrush{fixed ? fixedColor_ : highlight ? clHighlight : color_, bsSolid};
            canvas_.Font = font_;
            if (highlight) canvas_.Font.Color = clHighlightText;
            if (DefaultDrawing) {
                canvas_.FillRect(r);
                canvas_.TextOut(r.Left + 2, r.Top + 2, Cell(col, row));
                if (focused && !fixed && !highlight) {
                    canvas_.Brush.Color = clGray;
                    canvas_.FrameRect(r);
                    // The brush goes back to the background colour so that the handler does not
                    // start with the frame's grey.
                    canvas_.Brush.Color = color_;
                }
            }
            if (OnDrawCell && !drawFailed) {
                // One error box for a failing handler, not one per cell; the rest of the
                // cells keep their default picture.
                Guard([&] {
                    try {
                        OnDrawCell(col, row, r, state);
                    } catch (...) {
                        // The flag is local to one Draw, so the handler is tried again at the next
                        // paint. The rethrow passes the error on to Guard.
                        drawFailed = true;
                        throw;
                    }
                });
            }
        }
    }
}

const QImage& TStringGrid::Render() {
    Draw();
    // The returned image is the grid's own buffer, which the next drawing overwrites. It holds the
    // cells but not the scroll bars.
    return buffer_;
}

void TStringGrid::paintEvent(QPaintEvent*) {
    Draw();
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
    // The square where the two bars meet is covered by neither them nor the buffer, so it is
    // filled here.
    if (!vbar_->isHidden() && !hbar_->isHidden())
        p.fillRect(width() - kBar, height() - kBar, kBar, kBar, ToQColor(clBtnFace));
}

bool TStringGrid::EditorMode() const {
    return editor_ && !editor_->isHidden();
}

void TStringGrid::SetEditorMode(bool on) {
    if (on == EditorMode()) return;
    if (!on) {
        CommitEditor();
        return;
    }
    if (!(options_ & goEditing)) return;
    if (!editor_) {
        editor_ = new GridEditor(this, [this](uint16_t vk) {
            if (vk == VK_ESCAPE) {
                editor_->hide();
                setFocus();
                update();
                return;
            }
            SetEditorMode(false);
            // The grid takes the focus back before moving. Return only closes the editor, while
            // the other keys go on to Navigate, where Select may reopen it on the new cell under
            // goAlwaysShowEditor.
            setFocus();
            if (vk != VK_RETURN) Navigate(vk);
        });
        connect(editor_, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (editCol_ < 0 || editRow_ < 0) return;
            const std::string v = FromQ(t);
            // The cell is updated on each edit and before the handler runs, so a handler that
            // reads Cell sees the new text.
            At(editCol_, editRow_) = v;
            if (OnSetEditText) Guard([&] { OnSetEditText(editCol_, editRow_, v); });
        });
    }
    // The edited cell is remembered apart from the focused one, so committing writes to the cell
    // the editor was opened on.
    editCol_ = col_;
    editRow_ = row_;
    std::string text = Cell(col_, row_);
    // The handler may replace the text offered for editing. This changes only the editor; the cell
    // is written when the user types or the editor is committed.
    if (OnGetEditText) Guard([&] { OnGetEditText(col_, row_, text); });
    editor_->setText(ToQ(text));
    editor_->selectAll();
    PlaceEditor();
    editor_->show();
    editor_->setFocus();
}

void TStringGrid::CommitEditor() {
    if (!EditorMode()) return;
    // Writes the text even if nothing was typed, and without calling OnSetEditText, which belongs
    // to typing.
    At(editCol_, editRow_) = FromQ(editor_->text());
    editor_->hide();
    // -1 makes PlaceEditor leave the hidden editor alone.
    editCol_ = editRow_ = -1;
    update();
}

void TStringGrid::PlaceEditor() {
    if (!editor_ || editCol_ < 0) return;
    // A cell scrolled out of view has an empty rectangle, so the editor shrinks to nothing but
    // stays open and returns when the cell does.
    const TRect r = CellRect(editCol_, editRow_);
    editor_->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void TStringGrid::Navigate(uint16_t key) {
    int c = col_, r = row_;
    switch (key) {
        case VK_UP:
            --r;
            break;
        case VK_DOWN:
            ++r;
            break;
        case VK_LEFT:
            --c;
            break;
        case VK_RIGHT:
            ++c;
            break;
        case VK_PRIOR:
            r -= std::max(1, VisibleRowCount());
            break;
        case VK_NEXT:
            r += std::max(1, VisibleRowCount());
            break;
        case VK_HOME:
            c = fixedCols_;
            break;
        case VK_END:
            c = colCount_ - 1;
            break;
        case VK_TAB:
            // Tab past the last column goes on to the first movable one a row down: with 5 columns
            // and one fixed, column 4 of row 2 leads to column 1 of row 3.
            if (++c >= colCount_) {
                c = fixedCols_;
                ++r;
            }
            break;
        default:
            return;
    }
    // Clamping makes a page move near an edge stop at the last row instead of being refused by
    // Select. If the cell does not change, OnSelectCell is not asked.
    c = std::clamp(c, fixedCols_, colCount_ - 1);
    r = std::clamp(r, fixedRows_, rowCount_ - 1);
    if (c != col_ || r != row_) Select(c, r);
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
    e->accept();
    const bool downConsumed = detail::ControlKeyDown(this, e, OnKeyDown);
    char ch = 0;
    const auto k = detail::ControlKeyPress(this, e, OnKeyPress, ch);
    if (downConsumed || k == detail::KeyResult::Consumed) return;
    const uint16_t vk = detail::VirtualKey(e->key(), e->text());
    if (vk == VK_F2 && (options_ & goEditing)) {
        SetEditorMode(true);
        return;
    }
    if (vk == VK_TAB && !(options_ & goTabs)) {
        focusNextChild();
        return;
    }
    // If the handler replaced the character, ch already holds its choice. Otherwise it is the
    // first typed one in cp1251, or 0 for keys without text such as the arrows.
    if (k == detail::KeyResult::Pass) ch = e->text().isEmpty() ? 0 : FromQ(e->text().left(1))[0];
    if (ch == '\r') {
        if (options_ & goEditing) SetEditorMode(!EditorMode());
        return;
    }
    // cp1251 letters above 127 are negative where char is signed. The cast turns -64 into 192, so
    // they pass as printable.
    if (ch != 0 && static_cast<unsigned char>(ch) >= 32 && (options_ & goEditing)) {
        SetEditorMode(true);
        if (editor_) {
            // Opening the editor loaded the cell's text, and the typed character now replaces it.
            editor_->setText(ToQ(std::string_view(&ch, 1)));
            // setText does not emit textEdited, so it is emitted by hand to store the character in
            // the cell and call OnSetEditText.
            emit editor_->textEdited(editor_->text());
        }
        return;
    }
    Navigate(vk);
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = e->position().toPoint();
    int c = 0, r = 0;
    // MouseToCell also finds fixed cells, but Select refuses them, so clicking a header leaves the
    // focus where it was. OnMouseDown comes afterwards and sees the new selection.
    if (e->button() == Qt::LeftButton && MouseToCell(p.x(), p.y(), c, r)) Select(c, r);
    if (OnMouseDown) {
        const TMouseButton b = e->button() == Qt::RightButton ? mbRight : mbLeft;
        Guard([&] { OnMouseDown(b, detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    }
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) detail::Fire(OnClick);
    if (OnMouseUp) {
        const TMouseButton b = e->button() == Qt::RightButton ? mbRight : mbLeft;
        Guard([&] { OnMouseUp(b, detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    }
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent*) {
    detail::Fire(OnDblClick);
    // The first press of the double click has already selected the cell, so the editor opens on
    // the focused one.
    if (options_ & goEditing) SetEditorMode(true);
}

void TStringGrid::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 40;
    // The wheel stops at the last row, so a grid that shows all its rows never scrolls.
    SetTopRow(std::min(topRow_ - steps, std::max(topRow_, LastTopRow())));
    e->accept();
}

int TStringGrid::LastTopRow() const {
    int room = CellsHeight();
    for (int r = 0; r < fixedRows_; ++r) room -= rowHeights_[r] + lineWidth_;
    // Adds rows upwards from the last one while they fit whole. With 20 rows of 24, lines of 1 and
    // 75 left under the fixed rows, rows 19, 18 and 17 fit and the result is 17. There is at least
    // one row, so the index is valid.
    int top = rowCount_ - 1, used = rowHeights_[top] + lineWidth_;
    while (top - 1 >= fixedRows_ && used + rowHeights_[top - 1] + lineWidth_ <= room)
        used += rowHeights_[--top] + lineWidth_;
    return top;
}

void TStringGrid::ClickCell(int col, int row) {
    // The result is not checked: OnClick fires even when the selection was refused, as it does for
    // a real click. No mouse event is made, so OnMouseDown and OnMouseUp do not run.
    Select(col, row);
    detail::Fire(OnClick);
}

void TStringGrid::DblClickCell(int col, int row) {
    ClickCell(col, row);
    detail::Fire(OnDblClick);
    if (options_ & goEditing) SetEditorMode(true);
}

}  // namespace vd::vcl
