// Modal results of dialog forms, the grid, the gauge and the message dialog hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "forms/toolkit/MessageDlg.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TForm.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "forms/toolkit/VirtualKey.h"
#include "support/ScopedRestore.h"

namespace {

// A dialog with an edit, an OK button (Default), a Cancel button (Cancel) and a Retry button.
struct SampleDialog : TForm
{
    SampleDialog()
    {
        edit = new QLineEdit(this);
        ok = new TBitBtn(QStringLiteral("OK"), this);
        ok->SetKind(TBitBtnKind::bkOK);
        cancel = new TBitBtn(QStringLiteral("Cancel"), this);
        cancel->SetKind(TBitBtnKind::bkCancel);
        retry = new TBitBtn(QStringLiteral("Rename"), this);
        retry->SetKind(TBitBtnKind::bkRetry);
        SetClientSize(200, 100);
    }
    QLineEdit *edit;
    TBitBtn *ok;
    TBitBtn *cancel;
    TBitBtn *retry;
};

// Shows the dialog modally and runs action once it is up.
int RunModal(TForm &form, const std::function<void()> &action)
{
    QTimer::singleShot(0, &form, action);
    return form.ShowModal();
}

TEST(TForm, ModalResults)
{
    SampleDialog dialog;
    const struct
    {
        const char *what;
        std::function<void()> action;
        int expected;
    } cases[] = {
        {"OK button", [&] { dialog.ok->click(); }, mrOk},
        {"Retry button", [&] { dialog.retry->click(); }, mrRetry},
        {"Enter in the edit", [&] { QTest::keyClick(dialog.edit, Qt::Key_Return); }, mrOk},
        {"Enter on a focused button",
         [&] {
             dialog.retry->setFocus();
             QTest::keyClick(dialog.retry, Qt::Key_Return);
         },
         mrRetry},
        {"Esc", [&] { QTest::keyClick(dialog.edit, Qt::Key_Escape); }, mrCancel},
        {"close box", [&] { dialog.close(); }, mrCancel},
    };
    for (const auto &c : cases) {
        dialog.edit->setFocus();
        EXPECT_EQ(RunModal(dialog, c.action), c.expected) << c.what;
        EXPECT_EQ(dialog.ModalResult(), c.expected) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }

    // Once the program has been asked to terminate, a showing ends at once as cancelled (the OK click is
    // there only so that a wrong showing cannot hang the test).
    TApplication::Terminate();
    EXPECT_EQ(RunModal(dialog, [&] { dialog.ok->click(); }), mrCancel);
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
    TApplication::ResetTerminated();
}

TEST(TForm, EscAndEnterDoNothingWithoutCancelOrDefaultButton)
{
    TForm form;
    auto *edit = new QLineEdit(&form);
    auto *button = new TBitBtn(QStringLiteral("Delete"), &form);
    button->SetModalResult(mrNo);
    const int result = RunModal(form, [&] {
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        button->click();
    });
    EXPECT_EQ(result, mrNo);
}

// An Esc that closes a drop-down list or a tooltip closes only that; the next one cancels the dialog.
TEST(TForm, EscThatClosesAPopupLeavesTheDialogUp)
{
    TForm form;
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("/"), QStringLiteral("/home")});
    auto *cancel = new TBitBtn(QStringLiteral("Cancel"), &form);
    cancel->SetKind(TBitBtnKind::bkCancel);
    cancel->move(0, 40);
    // As the user presses it: through the window that has the keyboard (the dialog once a popup has
    // closed, which the offscreen platform does not give back by itself).
    const auto pressEsc = [&] {
        QWindow *window = QGuiApplication::focusWindow();
        QTest::keyClick(window && window->isVisible() ? window : form.windowHandle(), Qt::Key_Escape);
        QApplication::processEvents();
    };
    const std::pair<const char *, std::function<void()>> popups[] = {
        {"drop-down list", [&] { combo->showPopup(); }},
        {"tooltip",
         [&] { QToolTip::showText(form.mapToGlobal(QPoint(10, 10)), QStringLiteral("tip"), &form); }},
    };
    for (const auto &popup : popups) {
        const char *what = popup.first;
        const std::function<void()> &open = popup.second;
        const int result = RunModal(form, [&] {
            form.activateWindow();
            combo->setFocus();
            QApplication::processEvents();
            open();
            QApplication::processEvents();
            EXPECT_TRUE(QApplication::activePopupWidget() != nullptr || QToolTip::isVisible()) << what;
            pressEsc();
            EXPECT_TRUE(form.isVisible()) << what;
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
            pressEsc();
            if (form.isVisible()) // a failed check above must not hang the test
                cancel->click();
        });
        EXPECT_EQ(result, mrCancel) << what;
    }
}

TEST(TStringGrid, CellsSizesAndClicks)
{
    TStringGrid grid(2, 2);
    grid.setGeometry(0, 0, 165, 41);
    grid.SetDefaultColWidth((165 - 5) / 2);
    grid.SetDefaultRowHeight((41 - 5) / 2);
    EXPECT_EQ(grid.columnWidth(1), 80);
    EXPECT_EQ(grid.rowHeight(1), 18);
    grid.SetCells(0, 1, "C");
    EXPECT_EQ(grid.Cells(0, 1), "C");
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);

    int clicks = 0;
    std::pair<int, int> atClick;
    grid.OnClick = [&] {
        ++clicks;
        atClick = {grid.Col(), grid.Row()};
    };
    grid.show();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(1, 1)).center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(atClick, std::make_pair(1, 1));
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(atClick, std::make_pair(0, 1));
    QTest::keyClick(&grid, Qt::Key_Left); // already at the edge: the cell does not move
    EXPECT_EQ(clicks, 2);
    grid.SetCells(0, 0, "typed");
    QTest::keyClicks(&grid, "xyz");
    EXPECT_EQ(grid.Cells(0, 0), "typed");
}

TEST(TGauge, IgnoresEqualAndOutOfRangeValues)
{
    TGauge gauge;
    const struct
    {
        int value;
        int after;
    } steps[] = {{0, 0}, {40, 40}, {101, 40}, {-1, 40}, {100, 100}, {100, 100}, {0, 0}};
    for (const auto &s : steps) {
        gauge.SetProgress(s.value);
        EXPECT_EQ(gauge.Progress(), s.after) << s.value;
    }
}

TEST(MessageDlg, HookAnswersAndRealBoxShowsTheButton)
{
    {
        QString seen;
        const testsupport::TScopedHook answer(MessageDlgHook,
                                              [&](const QString &text, TMsgDlgType type, TMsgDlgBtn) {
                                                  seen = text;
                                                  EXPECT_EQ(type, TMsgDlgType::mtWarning);
                                                  return mrOk;
                                              });
        EXPECT_EQ(
            MessageDlg(QStringLiteral("Directory is not valid!"), TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK),
            mrOk);
        EXPECT_EQ(seen, QStringLiteral("Directory is not valid!"));
    }

    // The real box: title, icon and the one button's caption, answered by clicking it.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("Abort"));
        box->buttons().first()->click();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Rename Failed!"), TMsgDlgType::mtWarning, TMsgDlgBtn::mbAbort),
              mrAbort);
}

TEST(VirtualKey, Codes)
{
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Delete), 46);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_F5), 116);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_A), 'A');
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Down), 40);
}

} // namespace
