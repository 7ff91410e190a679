/*
 * Wraps a table widget as a fixed grid addressed column first: Cells, SetCells and SetCurrentCell
 * take (col, row) and swap them into the table's (row, col). The constructor fills every cell with
 * an item and applies the default sizes to each column and row. OnClick is fired from the
 * mouse-release and key handlers, each after the base class has moved the current cell.
 */
#include "forms/toolkit/TStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

TStringGrid::TStringGrid(int colCount, int rowCount, QWidget *parent)
    : QTableWidget(rowCount, colCount, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Lets the default sizes go below the header's own minimum section size.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Every cell gets an item so Cells and SetCells find one; outside the grid item() yields null,
    // Cells returns an empty string and SetCells does nothing.
    for (int row = 0; row < rowCount; ++row)
        for (int col = 0; col < colCount; ++col)
            setItem(row, col, new QTableWidgetItem());
    SetDefaultColWidth(defaultColWidth_);
    SetDefaultRowHeight(defaultRowHeight_);
    setCurrentCell(0, 0);
}

std::string TStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text().toStdString() : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string &text)
{
    if (QTableWidgetItem *cell = item(row, col))
        cell->setText(QString::fromStdString(text));
}

void TStringGrid::SetDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    // The header default covers sections added later; the loop resizes the columns that already
    // exist.
    horizontalHeader()->setDefaultSectionSize(width);
    for (int col = 0; col < columnCount(); ++col)
        setColumnWidth(col, width);
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    // The base handler runs first, so the current cell is already the clicked one when OnClick
    // runs; a release outside every cell does not fire it.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && OnClick)
        OnClick();
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    // Position is compared before and after, so a key that does not move the current cell, such as
    // an arrow at the grid's edge, does not fire OnClick.
    const int oldRow = currentRow();
    const int oldCol = currentColumn();
    QTableWidget::keyPressEvent(event);
    if ((currentRow() != oldRow || currentColumn() != oldCol) && OnClick)
        OnClick();
}
