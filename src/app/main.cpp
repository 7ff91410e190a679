#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include "app/CommandLine.h"
#include "forms/Dral161e.h"
#include "forms/Dral163e.h"
#include "forms/Dral164e.h"
#include "forms/Dral165e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/TApplication.h"

namespace {

// Help, version and errors of the command line are answered without a window, so they work without a
// display: 0 after help and version, 2 for a command line that cannot be read, -1 to go on and start.
int Answer(const TCommandLine &commandLine)
{
    const QByteArray text = commandLine.Text.toLocal8Bit();
    switch (commandLine.Action) {
    case TCommandLine::TAction::Run:
        return -1;
    case TCommandLine::TAction::Fail:
        std::fprintf(stderr, "%s\n", text.constData());
        return 2;
    case TCommandLine::TAction::ShowHelp:
    case TCommandLine::TAction::ShowVersion:
        std::fputs(text.constData(), stdout);
        break;
    }
    return 0;
}

} // namespace

// Reads the command line, creates the windows once, in their order, runs the message loop until the main
// window has closed and ends with exit code 0.
int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Dralvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DRALVO_VERSION));
    TCommandLine commandLine;
    {
        // The texts of the command line name the program, which takes an application object; this one
        // needs no display.
        QCoreApplication probe(argc, argv);
        commandLine = ParseCommandLine(argc, argv);
        if (const int status = Answer(commandLine); status >= 0)
            return status;
    }

    QApplication app(argc, argv);
    // The desktop entry's name ties the running window to its entry and icon (on Wayland in particular).
    QGuiApplication::setDesktopFileName(QStringLiteral(DRALVO_APP_ID));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/" DRALVO_APP_ID ".png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    TApplication::SetHelpFile("dralvo16.html");

    // The variable holds the window before its creation handler runs.
    MainForm = new TMainForm();
    TApplication::Guarded([] { MainForm->FormCreate(); });
    if (!commandLine.Path.empty()) {
        const TStartLocation start = StartLocationOf(commandLine.Path);
        MainForm->StartDirectory = start.Directory;
        MainForm->StartFileName = start.FileName;
    }
    AboutBox = new TAboutBox(MainForm);
    RelocSetup = new TRelocSetup(MainForm);
    Browser = new TBrowser(MainForm);
    OverForm = new TOverForm(MainForm);

    MainForm->show();
    QApplication::exec();

    delete MainForm; // owns the dialogs
    return 0;
}
