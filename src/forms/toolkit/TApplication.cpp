/*
 * Keeps the application-wide state in file-local variables: the help file path, the terminate flag
 * and the current screen cursor. Free functions read and change them. A help request checks the
 * file, then hands it to xdg-open as a child process whose outcome comes back later through
 * signals. Errors go through ShowException, which Guarded uses to stop any std::exception a
 * callback raises. Tests can replace what ShowException shows through ShowExceptionHook.
 */
#include "forms/toolkit/TApplication.h"

#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace TApplication {
namespace {
std::string helpFile;
bool terminated = false;
TCursor screenCursor = crDefault;
} // namespace

std::function<void(const QString &message)> ShowExceptionHook;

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
    // Only an existing regular file passes. An empty path, a missing file or a directory raises
    // EHelpFileMissing.
    if (helpFile.empty() || ::stat(helpFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EHelpFileMissing(helpFile);
    OpenHelpPage(helpFile);
}

void OpenHelpPage(const std::string &path)
{
    // xdg-open answers only once it has tried (and, on some desktops, once the program it started has
    // ended), so its answer is awaited on the message loop. A launch that merely starts it (the desktop
    // services' way) reports success even when no program on the desktop can open the page.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QString::fromLocal8Bit(path.data(), qsizetype(path.size()))});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // The child reads from the null device, not this program's input. Its output and errors go to
    // this program's own streams.
    opener->setStandardInputFile(QProcess::nullDevice());
    // The path is copied into the lambda because the caller's string may be gone when the signals
    // arrive.
    const auto failed = [path] {
        ShowException(std::runtime_error("No program is set up to show the help file " + path));
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         // Only a failed start shows the message here. Other errors show nothing,
                         // and finished still frees the process when it runs.
                         if (error != QProcess::FailedToStart)
                             return;
                         // deleteLater rather than delete, because the process object is still
                         // emitting its own signal.
                         opener->deleteLater();
                         failed();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         // A crash exit shows nothing; only a normal exit with a nonzero code
                         // counts as a failure.
                         if (status == QProcess::NormalExit && exitCode != 0)
                             failed();
                     });
    opener->start();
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
    // Until this runs, the flag stays set after Terminate.
    terminated = false;
}

void SetScreenCursor(TCursor cursor)
{
    if (cursor == screenCursor)
        return;
    // Only the hourglass pushes an override cursor, so at most one is pushed. Switching away
    // restores it once, switching to it sets it once, and the early return keeps a repeated call
    // from stacking a second.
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
    // Titled with the application name and offering only OK.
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
