#include <QApplication>

#include "forms/Dral161e.h"
#include "forms/Dral163e.h"
#include "forms/Dral164e.h"
#include "forms/Dral165e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/TApplication.h"

// Creates the windows once, in their order, runs the message loop until the main window has closed and
// ends with exit code 0. No command-line argument is read.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dralvo"));
    TApplication::SetHelpFile("dralvo16.html");

    // The variable holds the window before its creation handler runs.
    MainForm = new TMainForm();
    TApplication::Guarded([] { MainForm->FormCreate(); });
    AboutBox = new TAboutBox(MainForm);
    RelocSetup = new TRelocSetup(MainForm);
    Browser = new TBrowser(MainForm);
    OverForm = new TOverForm(MainForm);

    MainForm->show();
    QApplication::exec();

    delete MainForm; // owns the dialogs
    return 0;
}
