/*
 * Creates one auto-exclusive radio button per item as children of the group box and places them on
 * equal cells below the caption, again on every resize. The index of the checked button in
 * buttons_ is the item index.
 */
#include "forms/RadioGroup.h"

#include <algorithm>

#include <QFontMetrics>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(caption, parent), columns_(std::max(1, columns))
{
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        button->setAutoExclusive(true);
        buttons_.push_back(button);
    }
    placeButtons();
}

int TRadioGroup::ItemIndex() const
{
    const auto checked = std::find_if(buttons_.begin(), buttons_.end(),
                                      [](const QRadioButton *button) { return button->isChecked(); });
    return checked == buttons_.end() ? -1 : static_cast<int>(checked - buttons_.begin());
}

void TRadioGroup::SetItemIndex(int index)
{
    // Any index outside 0..Count()-1, not only -1, clears every button.
    if (index >= 0 && index < Count()) {
        Button(index)->setChecked(true);
        return;
    }
    // Auto-exclusive buttons refuse to be unchecked one by one.
    for (QRadioButton *button : buttons_) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    placeButtons();
}

void TRadioGroup::placeButtons()
{
    if (buttons_.empty())
        return;
    // The area below the caption, split into equal columns and rows.
    const int top = QFontMetrics(font()).height();
    // Rounds up: 5 items in 2 columns make 3 rows.
    const int rows = (Count() + columns_ - 1) / columns_;
    // Keeps 4 pixels on each side: a width of 208 in 2 columns gives 100-pixel cells at x = 4 and
    // x = 104.
    const int cellWidth = std::max(1, (width() - 8) / columns_);
    // Each cell is at least one pixel, even when the box is too small for the caption and every
    // row.
    const int cellHeight = std::max(1, (height() - top - 2) / rows);
    for (int i = 0; i < Count(); ++i) {
        const int column = i % columns_;
        const int row = i / columns_;
        Button(i)->setGeometry(4 + column * cellWidth, top + row * cellHeight, cellWidth, cellHeight);
    }
}
