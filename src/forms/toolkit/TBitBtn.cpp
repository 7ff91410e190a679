/*
 * A push button that carries a modal result and a cancel flag for its form. SetKind presets those,
 * and a focused button clicks itself on Enter.
 */
#include "forms/toolkit/TBitBtn.h"

#include <QKeyEvent>

TBitBtn::TBitBtn(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // With auto default off, focus alone never makes a button the form's Enter button.
    setAutoDefault(false);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    switch (kind) {
    case TBitBtnKind::bkOK:
        SetDefault(true);
        modalResult_ = mrOk;
        break;
    case TBitBtnKind::bkCancel:
        cancel_ = true;
        modalResult_ = mrCancel;
        break;
    case TBitBtnKind::bkRetry:
        modalResult_ = mrRetry;
        break;
    case TBitBtnKind::bkCustom:
        break;
    }
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    // Only plain Enter is handled here; with any modifier the key goes to QPushButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == 0) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
