#include "forms/toolkit/CancelKey.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>

namespace {

bool TransientWindowUp()
{
    return QApplication::activePopupWidget() != nullptr || QToolTip::isVisible() ||
           QGuiApplication::inputMethod()->isVisible();
}

// Notes, for each key press, whether it began while a transient window was up. The shortcut override is
// the first event of a key press, before any shortcut, popup or control acts on the key: the window
// system's key press sends it to the window that has the keyboard (which hands it to its focus widget, or
// to an open popup), a key press sent straight to a widget sends it to the focus widget.
class TEscapeWatch : public QObject
{
  public:
    using QObject::QObject;

    bool BeganOverTransientWindow = false;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (watched->isWindowType())
                seenAtWindow_ = event;
            else if (event == seenAtWindow_ || watched != QGuiApplication::focusObject())
                break;
            BeganOverTransientWindow =
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && TransientWindowUp();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            seenAtWindow_ = nullptr;
            break;
        default:
            break;
        }
        return false;
    }

  private:
    // The shortcut override that the window has already seen, as it goes on to the widgets.
    const QEvent *seenAtWindow_ = nullptr;
};

QPointer<TEscapeWatch> watch;

} // namespace

void WatchCancelKey()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (watch || application == nullptr)
        return;
    watch = new TEscapeWatch(application);
    application->installEventFilter(watch);
}

bool IsCancelKey(QKeyEvent &event)
{
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier)
        return false;
    const bool closesTransientWindow = (watch && watch->BeganOverTransientWindow) || TransientWindowUp();
    if (QToolTip::isVisible())
        QToolTip::hideText();
    if (QInputMethod *inputMethod = QGuiApplication::inputMethod(); inputMethod->isVisible())
        inputMethod->hide();
    return !closesTransientWindow;
}
