/*
 * Asks whether files on a drive without a Trash are deleted for good. A set DeleteForGoodHook
 * answers instead of the box; otherwise a modal question box is shown, and only its Yes button
 * gives true.
 */
#include "forms/DeleteForGoodQuestion.h"

#include <QMessageBox>

std::function<bool(const QString &path)> DeleteForGoodHook;

bool AskDeleteForGood(const QString &path)
{
    if (DeleteForGoodHook)
        return DeleteForGoodHook(path);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete to Trash"),
                    path + QStringLiteral("\ncannot be moved to the Trash: its drive has none.\n\n"
                                          "Delete files that cannot go to the Trash permanently?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
