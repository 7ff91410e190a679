#pragma once

#include <functional>
#include <string>

#include <QTableWidget>

// A grid of ColCount x RowCount text cells, none fixed, with lines between all cells, one cell selected at
// a time, no headers, no scroll bars and no editing in place.
//
// OnClick runs at the end of a mouse click on a cell (which is then the current cell) and whenever the
// keyboard moves the current cell.
class TStringGrid : public QTableWidget
{
    Q_OBJECT
  public:
    TStringGrid(int colCount, int rowCount, QWidget *parent = nullptr);

    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string &text);

    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void SetCurrentCell(int col, int row) { setCurrentCell(row, col); }

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);

    std::function<void()> OnClick;

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
};
