#include "forms/toolkit/TApplication.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace TApplication {
namespace {
std::string helpFile;
bool terminated = false;
TCursor screenCursor = crDefault;
} // namespace

std::function<void(const QString &message)> ShowExceptionHook;
std::function<bool(const QString &path)> OpenDocumentHook;

void SetHelpFile(const std::string &path)
{
    helpFile = path;
}
const std::string &HelpFile()
{
    return helpFile;
}

void HelpContext(int /*context*/)
{
    struct stat st
    {
    };
    if (helpFile.empty() || ::stat(helpFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EHelpFileMissing(helpFile);
    const QString path = QString::fromLocal8Bit(helpFile);
    if (OpenDocumentHook) {
        OpenDocumentHook(path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw std::runtime_error("No program is set up to show the help file " + helpFile);
}

bool Terminated()
{
    return terminated;
}

void Terminate()
{
    terminated = true;
    QCoreApplication::quit();
}

void ResetTerminated()
{
    terminated = false;
}

void SetScreenCursor(TCursor cursor)
{
    if (cursor == screenCursor)
        return;
    if (screenCursor == crHourGlass)
        QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    screenCursor = cursor;
}

TCursor ScreenCursor()
{
    return screenCursor;
}

void ShowException(const std::exception &error)
{
    const QString message = QString::fromLocal8Bit(error.what());
    if (ShowExceptionHook) {
        ShowExceptionHook(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok);
    box.exec();
}

bool Guarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &error) {
        ShowException(error);
    }
    return false;
}

} // namespace TApplication

EHelpFileMissing::EHelpFileMissing(const std::string &path)
    : std::runtime_error("The help file " + (path.empty() ? std::string("dralvo16.html") : path) +
                         " was not found.")
{
}
