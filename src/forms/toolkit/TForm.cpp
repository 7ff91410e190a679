#include "forms/toolkit/TForm.h"

#include <QKeyEvent>

#include "forms/toolkit/CancelKey.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"

TForm::TForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    WatchCancelKey();
}

int TForm::ShowModal()
{
    // Once the program has been asked to terminate, a showing ends at once as cancelled, so that nothing
    // pops up after the main window has closed (a read that was stopped by the close returns into the
    // handler that goes on to show a dialog).
    if (TApplication::Terminated()) {
        modalResult_ = 2;
        return modalResult_;
    }
    modalResult_ = 0;
    bindChildButtons();
    exec();
    return modalResult_;
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != 0 && isVisible())
        QDialog::done(result);
}

void TForm::SetClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::BindButton(TBitBtn *button)
{
    if (button->property("dralvoBound").toBool())
        return;
    button->setProperty("dralvoBound", true);
    connect(button, &QPushButton::clicked, this, [this, button] {
        if (button->ModalResult() != 0)
            SetModalResult(button->ModalResult());
    });
}

void TForm::bindChildButtons()
{
    for (TBitBtn *button : findChildren<TBitBtn *>())
        BindButton(button);
}

void TForm::reject()
{
    // The close box and the system menu's Close end up here.
    SetModalResult(2);
}

void TForm::showEvent(QShowEvent *event)
{
    bindChildButtons();
    QDialog::showEvent(event);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == 0) {
        if (IsCancelKey(*event)) {
            for (TBitBtn *button : findChildren<TBitBtn *>()) {
                if (button->Cancel() && button->isVisible()) {
                    button->click(); // does nothing while the button is disabled
                    break;
                }
            }
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
