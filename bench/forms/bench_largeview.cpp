// Times the large view on one photo as the user meets it: the main window has the file selected (its
// preview decoded), then the view opens at the window size given and the time until its sharp picture is
// on hand is taken; then Z, and the time until the 100 % picture is on hand.
//
//   bench_largeview <directory> <file name> <width> <height>
//
// Prints: <seconds to the sharp fitted picture> <seconds to the 100 % picture> <fitted picture size>
//         <resident MB before opening> <resident MB with the fitted picture> <peak resident MB at 100 %>
//         <CPU seconds of the opening> <CPU seconds of the 100 % step>
// The settings file, with the view's placement, is written to $XDG_CONFIG_HOME (the run script points it at
// a temporary directory).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <time.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "forms/Dral161e.h"
#include "forms/LargeView.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/ZoomView.h"

namespace {

// The value of one "Name:   123 kB" line of /proc/self/status, in MB.
double StatusMb(const char *name)
{
    double kb = 0;
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(name);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, name, length) == 0)
                kb = std::atof(line + length + 1);
        }
        std::fclose(f);
    }
    return kb / 1024;
}

// CPU seconds of the whole process (every thread), steadier than wall time on a shared machine.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double WaitForSharp(TLargeView &view)
{
    const auto start = std::chrono::steady_clock::now();
    // The loop sleeps until an event comes; the tick bounds the sleep. Spinning here would bill this
    // harness's polling to the program's CPU time.
    QTimer tick;
    tick.start(2);
    while (view.Decoding() || view.View1->NeedsSharperPicture())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_largeview <directory> <file name> <width> <height>\n");
        return 2;
    }
    QApplication app(argc, argv);
    // The view's place and size as a start restores them.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (!config)
        return 2;
    const std::string dir = std::string(config) + "/dralvo";
    QDir().mkpath(QString::fromStdString(dir));
    if (std::FILE *ini = std::fopen((dir + "/DRAL16.INI").c_str(), "w")) {
        std::fprintf(ini, "[Large View]\nLeft=0\nTop=0\nWidth=%s\nHeight=%s\n", argv[3], argv[4]);
        std::fclose(ini);
    }
    TMainForm main;
    MainForm = &main;
    main.FormCreate();
    main.show();
    main.FormActivate(); // once per run: the stored directory does not come back over ours later
    main.DirectoryListBox1->SetDirectory(argv[1]);
    int index = -1;
    for (int i = 0; i < main.FileListBox1->Count(); ++i) {
        if (main.FileListBox1->Item(i) == argv[2])
            index = i;
    }
    if (index < 0)
        return 1;
    main.FileListBox1->SetItemIndex(index);
    main.FileListBox1Change();
    QCoreApplication::processEvents();

    TLargeView &view = *main.LargeView();
    const double before = StatusMb("VmRSS:");
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    main.Largeview1Click();
    // The first sharp picture: the view asks for it as soon as it is laid out.
    WaitForSharp(view);
    const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double openCpu = CpuSeconds() - cpuStart;
    const QSize fitted = view.View1->ShownPicture().size();
    const double withFitted = StatusMb("VmRSS:");

    const double zoomCpuStart = CpuSeconds();
    const auto zoomStart = std::chrono::steady_clock::now();
    QTest::keyClick(&view, Qt::Key_Z);
    WaitForSharp(view);
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - zoomStart).count();
    const double fullCpu = CpuSeconds() - zoomCpuStart;
    if (view.View1->ShownPicture().size() != view.View1->PhotoSize())
        return 1;
    std::printf("%.3f %.3f %dx%d %.1f %.1f %.1f %.3f %.3f\n", open, full, fitted.width(), fitted.height(),
                before, withFitted, StatusMb("VmHWM:"), openCpu, fullCpu);
    MainForm = nullptr;
    return 0;
}
