/*
 * Shows a modal message box with one button, unless MessageDlgHook answers instead. The dialog
 * type picks the title and icon through LookOf. The button kind picks both the caption and the
 * modal result returned.
 */
#include "forms/toolkit/MessageDlg.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "forms/toolkit/TBitBtn.h"

std::function<int(const QString &text, TMsgDlgType type, TMsgDlgBtn button)> MessageDlgHook;

namespace {

struct TypeLook
{
    const char *title;
    QMessageBox::Icon icon;
};

TypeLook LookOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return {"Warning", QMessageBox::Warning};
    case TMsgDlgType::mtError:
        return {"Error", QMessageBox::Critical};
    case TMsgDlgType::mtInformation:
        return {"Information", QMessageBox::Information};
    case TMsgDlgType::mtConfirmation:
        return {"Confirm", QMessageBox::Question};
    }
    // Reached only for a value outside the four enum members, which falls back to the warning
    // look.
    return {"Warning", QMessageBox::Warning};
}

} // namespace

int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn button, int /*helpContext*/)
{
    if (MessageDlgHook)
        return MessageDlgHook(text, type, button);

    const TypeLook look = LookOf(type);
    QMessageBox box(look.icon, QString::fromLatin1(look.title), text);
    const bool ok = button == TMsgDlgBtn::mbOK;
    QPushButton *only =
        box.addButton(ok ? QStringLiteral("&OK") : QStringLiteral("Abort"), QMessageBox::AcceptRole);
    box.setDefaultButton(only);
    // The single button is both default and escape button, so Enter and Esc each click it.
    box.setEscapeButton(only);
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the box on the primary screen's free area. For an area centred at (960,520) and
        // a 300x120 box, the top left goes to (810,460).
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    if (box.clickedButton() == only)
        return ok ? mrOk : mrAbort;
    // Any close that leaves clickedButton other than the single button gives mrCancel.
    return mrCancel;
}
