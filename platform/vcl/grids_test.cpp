/*
 * Exercises a string grid through its public calls: cell texts, cell rectangles, drawing,
 * selection, typing into cells and scrolling. The fixture puts a fresh 600 by 400 grid on a form
 * before each test body. The tests then drive the grid with setters, keys sent to the form or
 * wheel events, and check getters, recorded handler calls or pixels of the rendered picture. The
 * expected numbers rest on the fixture's sizes: 17-pixel rows plus a one-pixel line, with one
 * fixed column and one fixed row unless a test changes them.
 */
#include "platform/vcl/grids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>
#include <map>

#include "platform/rtl/codepage.h"

namespace vd::vcl {
namespace {

using rtl::W;

struct GridFixture : ::testing::Test {
    TForm form{"Form1"};
    TStringGrid* grid = nullptr;
    void SetUp() override {
        form.SetClientWidth(600);
        form.SetClientHeight(400);
        grid = new TStringGrid(&form, "StringGrid1");
        grid->SetBounds(0, 0, 600, 400);
        grid->SetColCount(4);
        grid->SetRowCount(6);
        // Set after the row count, yet it holds for the existing rows as well: the rectangles
        // below expect rows 17 high.
        grid->SetDefaultRowHeight(17);
    }
};

TEST_F(GridFixture, CellsKeepTheirTextAcrossResizing) {
    grid->SetCell(0, 0, W("№"));
    grid->SetCell(1, 0, W("Время"));
    grid->SetCell(3, 5, "12.345");
    EXPECT_EQ(grid->Cell(1, 0), W("Время"));
    grid->SetColCount(6);
    grid->SetRowCount(8);
    EXPECT_EQ(grid->Cell(1, 0), W("Время"));
    EXPECT_EQ(grid->Cell(3, 5), "12.345");
    EXPECT_EQ(grid->Cell(5, 7), "");
    // Shrinking to two columns drops the texts of columns 2 and 3 for good, while the columns that
    // remain keep theirs.
    grid->SetColCount(2);
    EXPECT_EQ(grid->Cell(1, 0), W("Время"));
    EXPECT_EQ(grid->Cell(3, 5), "");  // gone with its column
    grid->SetColCount(4);
    EXPECT_EQ(grid->Cell(3, 5), "");  // and does not come back
    // Reading outside the grid gives an empty text rather than an error, for a negative index as
    // for one past the end.
    EXPECT_EQ(grid->Cell(-1, 0), "");
    EXPECT_EQ(grid->Cell(0, 99), "");
    grid->SetCell(9, 9, "x");  // outside: ignored
    // With an index Row gives the texts of that row, one per column; without one it is the focused
    // row's number.
    EXPECT_EQ(grid->Row(0), (std::vector<std::string>{W("№"), W("Время"), "", ""}));
}

TEST_F(GridFixture, CellRectsFollowWidthsHeightsAndLines) {
    // Columns 2 and 3 and rows 1 to 5 keep their default sizes, 64 wide and 17 high, so the cases
    // mix set and default sizes.
    grid->SetColWidth(0, 30);
    grid->SetColWidth(1, 100);
    grid->SetRowHeight(0, 20);
    struct Case {
        int col, row;
        TRect r;
    };
    // Right and bottom are exclusive, and one line pixel follows each cell. Column 0 covers 0 to
    // 30, so column 1 starts at 31 and ends at 131, and column 2 starts at 132. Row 5 starts at 21
    // + 4 * 18 = 93.
    const Case cases[] = {
        {0, 0, {0, 0, 30, 20}},
        {1, 0, {31, 0, 131, 20}},
        {2, 1, {132, 21, 196, 38}},
        {3, 5, {197, 93, 261, 110}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->CellRect(c.col, c.row), c.r) << c.col << "," << c.row;
    // Without lines the cells touch: column 2 starts at 30 + 100 = 130 and row 1 at 20.
    grid->SetGridLineWidth(0);
    EXPECT_EQ(grid->CellRect(2, 1), (TRect{130, 20, 194, 37}));
    int col = -1, row = -1;
    ASSERT_TRUE(grid->MouseToCell(140, 25, col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    // The cells end at 258 across and 105 down, so this point is inside the control but over no
    // cell.
    EXPECT_FALSE(grid->MouseToCell(590, 390, col, row));
    // Scrolled rows leave the fixed row in place.
    grid->SetTopRow(3);
    EXPECT_EQ(grid->CellRect(0, 0), (TRect{0, 0, 30, 20}));
    EXPECT_EQ(grid->CellRect(1, 3), (TRect{30, 20, 130, 37}));
    // Row 1 now lies between the fixed row and the top row; a cell scrolled away has an empty
    // rectangle.
    EXPECT_EQ(grid->CellRect(1, 1).Width(), 0);
}

TEST_F(GridFixture, DrawCellGetsEveryVisibleCellWithItsStateAndCanvas) {
    grid->SetFixedColor(clSilver);
    grid->SetGridColor(clWhite);
    grid->SetCell(1, 1, "A");
    grid->Select(2, 3);
    std::map<std::pair<int, int>, TGridDrawState> seen;
    // The rectangle handed to the handler must be the one CellRect gives, so a handler may use
    // either.
    grid->OnDrawCell = [&](int c, int r, const TRect& rect, TGridDrawState s) {
        seen[{c, r}] = s;
        EXPECT_EQ(rect, grid->CellRect(c, r));
        if (c == 3 && r == 4) {  // drawn over the default picture
            grid->Canvas().Brush.Color = clRed;
            grid->Canvas().FillRect(rect);
        }
    };
    const QImage& img = grid->Render();
    // 4 columns by 6 rows, fixed cells included; all of them fit on the grid.
    EXPECT_EQ(seen.size(), 24u);
    EXPECT_EQ(seen[std::make_pair(0, 0)], gdFixed);
    EXPECT_EQ(seen[std::make_pair(0, 3)], gdFixed);
    // Masked, because the selected cell may carry further state bits besides gdSelected.
    EXPECT_EQ(seen[std::make_pair(2, 3)] & gdSelected, gdSelected);
    EXPECT_EQ(seen[std::make_pair(1, 1)], 0u);
    const TRect red = grid->CellRect(3, 4), fixed = grid->CellRect(0, 2),
                plain = grid->CellRect(3, 1);
    // The sample points lie a few pixels inside the cells, clear of the grid lines. Red shows that
    // the handler's fill is not covered again by the default picture.
    EXPECT_EQ(FromQColor(img.pixelColor(red.Left + 5, red.Top + 5)), clRed);
    EXPECT_EQ(FromQColor(img.pixelColor(fixed.Right - 2, fixed.Top + 2)), clSilver);
    EXPECT_EQ(FromQColor(img.pixelColor(plain.Right - 2, plain.Top + 2)), clWhite);
}

TEST_F(GridFixture, AFailingDrawCellShowsOneErrorBoxPerPaint) {
    ScriptedAnswers answers;
    answers.Push(mrOk);
    int calls = 0;
    grid->OnDrawCell = [&](int, int, const TRect&, TGridDrawState) {
        ++calls;
        throw std::runtime_error("draw");
    };
    grid->SetCell(1, 1, "7");
    grid->Render();
    // The first exception ends the handler calls for this paint; otherwise 24 cells would ask for
    // 24 boxes.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, BoxKind::Error);
}

TEST_F(GridFixture, SelectionAsksSelectCellAndStaysInTheMovableCells) {
    std::vector<std::pair<int, int>> asked;
    grid->OnSelectCell = [&](int c, int r, bool& can) {
        asked.push_back({c, r});
        // The handler refuses by clearing the flag; here it does so for row 4 alone.
        can = r != 4;
    };
    EXPECT_TRUE(grid->Select(2, 3));
    EXPECT_FALSE(grid->Select(2, 4));  // refused
    EXPECT_FALSE(grid->Select(0, 2));  // fixed column
    EXPECT_FALSE(grid->Select(2, 9));  // outside
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 3);
    // The handler was asked about the two movable cells only. The fixed column and the row outside
    // are turned down before it is called.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 3}, {2, 4}}));
    grid->SetFocus();
    // Keys sent to the form go to its active control, so the grid has to be that control before
    // SendKey.
    form.SetActiveControl(grid);
    form.SendKey(VK_DOWN);  // refused row 4
    EXPECT_EQ(grid->Row(), 3);
    form.SendKey(VK_UP);
    form.SendKey(VK_RIGHT);
    // The selection goes from column 2 to 3 with the first key, and the second leaves it there
    // since 3 is the last of four columns.
    form.SendKey(VK_RIGHT);  // stops at the last column
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 3);
}

TEST_F(GridFixture, EditingTypesIntoTheFocusedCellOnlyWithGoEditing) {
    std::vector<std::string> edits;
    grid->OnSetEditText = [&](int c, int r, const std::string& v) {
        edits.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
    };
    form.SetActiveControl(grid);
    grid->Select(1, 2);
    // The default options lack goEditing, so typing neither opens the editor nor changes the cell.
    form.SendKey('5');
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cell(1, 2), "");

    grid->SetOptions(grid->Options() | goEditing);
    // The character that opens the editor is also its first text, which is why the first report is
    // "4".
    form.SendChar('4');
    ASSERT_TRUE(grid->EditorMode());
    form.SendChar(',');
    form.SendChar('2');
    form.SendKey(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cell(1, 2), "4,2");
    // The handler hears the whole text after each character, and Enter adds no report of its own.
    EXPECT_EQ(edits, (std::vector<std::string>{"1,2=4", "1,2=4,", "1,2=4,2"}));

    // Esc leaves the editor; F2 opens it on the cell's text.
    form.SendKey(VK_F2);
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->Editor()->text(), "4,2");
    form.SendKey(VK_ESCAPE);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cell(1, 2), "4,2");
}

TEST_F(GridFixture, OnlyTheCellsOnScreenAreDrawn) {
    grid->SetRowCount(5000);
    int calls = 0;
    grid->OnDrawCell = [&](int, int row, const TRect& r, TGridDrawState) {
        // Counts the calls and checks that no drawn row starts below the grid's lower edge.
        ++calls;
        EXPECT_LT(r.Top, grid->Height());
    };
    grid->SetTopRow(4000);
    grid->Render();
    // 400 pixels of 18-pixel rows (with their line): the fixed row and 22 more, 4 columns.
    EXPECT_EQ(calls, 23 * 4);
    int col = 0, row = 0;
    // The fixed row and its line take 0 to 17, so y = 30 falls in the first scrolled row, which is
    // the top row 4000.
    ASSERT_TRUE(grid->MouseToCell(70, 30, col, row));
    EXPECT_EQ(row, 4000);
}

TEST_F(GridFixture, FewerFixedColumnsOrRowsLeaveNothingScrolledAway) {
    // fixed columns and rows set in turn, from the default of one each
    const struct {
        int cols, rows;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 1}};
    // The grid is not rebuilt between the cases, so each also tests the change from the counts
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " " + std::to_string(c.rows));
        // Moves the selection off the first movable cell, so that its return there is seen. With
        // {2, 2} it goes from (3, 5) to (2, 2).
        grid->Select(3, 5);
        grid->SetFixedCols(c.cols);
        grid->SetFixedRows(c.rows);
        EXPECT_EQ(grid->LeftCol(), c.cols);
        EXPECT_EQ(grid->TopRow(), c.rows);
        EXPECT_EQ(grid->Col(), c.cols);
        EXPECT_EQ(grid->Row(), c.rows);
        const TRect first = grid->CellRect(0, 0);
        EXPECT_EQ(first.Left, 0);
        EXPECT_EQ(first.Top, 0);
        EXPECT_EQ(first.Width(), grid->ColWidth(0));
        int col = -1, row = -1;
        // With nothing scrolled away the point near the corner hits cell (0, 0), fixed or not.
        ASSERT_TRUE(grid->MouseToCell(2, 2, col, row));
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
    }
}

TEST_F(GridFixture, TheWheelScrollsNoFurtherThanTheLastRow) {
    auto wheel = [&](int dy) {
        // The angle delta counts 120 to a notch, negative towards the user, which scrolls down.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &e);
    };
    wheel(-120);  // every row is on screen
    EXPECT_EQ(grid->TopRow(), 1);
    grid->SetRowCount(100);
    // More notches than needed: at three rows each, 40 would pass the end of 100 rows if nothing
    // stopped them.
    for (int i = 0; i < 40; ++i) wheel(-120);
    EXPECT_GT(grid->TopRow(), 1);
    // Scrolling stops when the last row is wholly on screen: 382 pixels under the fixed row hold
    // 21 whole rows, so the top row is 79.
    EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount(), 100);
    wheel(120);
    // One notch back moves three rows, from 79 to 76, and 76 + 21 = 97.
    EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount(), 97);
}

TEST_F(GridFixture, ScrollingBringsTheFocusedRowIntoView) {
    grid->SetRowCount(100);
    int moves = 0;
    grid->OnTopLeftChanged = [&] { ++moves; };
    EXPECT_TRUE(grid->Select(1, 90));
    // Bringing the row into view is a single jump with one event, not one event per row passed.
    EXPECT_EQ(moves, 1);
    EXPECT_LE(grid->TopRow(), 90);
    EXPECT_GT(grid->TopRow() + grid->VisibleRowCount(), 90);
    EXPECT_GT(grid->CellRect(1, 90).Height(), 0);
    // The focused row ends as the last whole row on screen.
    EXPECT_EQ(grid->TopRow() + grid->VisibleRowCount() - 1, 90);
    grid->Select(1, 1);
    EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(GridFixture, ColumnsScrollAndCountAsRowsDo) {
    grid->SetColCount(20);
    grid->SetDefaultColWidth(100);
    int moves = 0;
    grid->OnTopLeftChanged = [&] { ++moves; };
    // 101 for the fixed column, then four whole columns of 101 inside 600 less a scroll bar.
    EXPECT_EQ(grid->VisibleColCount(), 4);
    const struct {
        int to, left, moves, shown;
    } cases[] = {{50, 19, 1, 1}, {19, 19, 1, 1}, {17, 17, 2, 3}, {-5, 1, 3, 4}, {0, 1, 3, 4}};
    for (const auto& c : cases) {
        grid->SetLeftCol(c.to);
        EXPECT_EQ(grid->LeftCol(), c.left) << c.to;
        EXPECT_EQ(moves, c.moves) << c.to;
        EXPECT_EQ(grid->VisibleColCount(), c.shown) << c.to;
    }
}

}  // namespace
}  // namespace vd::vcl
