#include "forms/toolkit/TRadioGroup.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QWidget(parent), caption_(caption), columns_(std::max(1, columns))
{
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        button->setAutoExclusive(true);
        connect(button, &QRadioButton::toggled, this, &TRadioGroup::updateTabStop);
        buttons_.push_back(button);
    }
    // The group is one stop in the tab order; the arrow keys move between its buttons.
    setFocusPolicy(Qt::NoFocus);
    updateTabStop();
    placeButtons();
}

void TRadioGroup::updateTabStop()
{
    if (buttons_.empty())
        return;
    // Tab reaches the checked button only (the first when none is checked); the others take focus by a
    // click or the arrow keys.
    QRadioButton *stop = Button(std::max(0, ItemIndex()));
    for (QRadioButton *button : buttons_)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(stop);
}

int TRadioGroup::ItemIndex() const
{
    const auto checked = std::find_if(buttons_.begin(), buttons_.end(),
                                      [](const QRadioButton *button) { return button->isChecked(); });
    return checked == buttons_.end() ? -1 : static_cast<int>(checked - buttons_.begin());
}

void TRadioGroup::SetItemIndex(int index)
{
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

void TRadioGroup::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    // An etched frame: a dark line with a light one just inside and below it.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    // The caption interrupts the top edge.
    const QRect captionRect(6, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
    painter.fillRect(captionRect, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter, caption_);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeButtons();
}

void TRadioGroup::placeButtons()
{
    if (buttons_.empty())
        return;
    // The area inside the frame and below the caption, split into equal columns and rows.
    const int top = QFontMetrics(font()).height() - 1;
    const int rows = (Count() + columns_ - 1) / columns_;
    const int cellWidth = std::max(1, (width() - 8) / columns_);
    const int cellHeight = std::max(1, (height() - top - 3) / rows);
    for (int i = 0; i < Count(); ++i) {
        const int column = i % columns_;
        const int row = i / columns_;
        Button(i)->setGeometry(4 + column * cellWidth, top + row * cellHeight, cellWidth - 2, cellHeight);
    }
}
