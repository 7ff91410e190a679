// Refreshes a TFileListBox on a directory a given number of times, painting the list after each refresh,
// and prints the mean time of one refresh. Run by run_filelist.sh beside ls of the same directory.
//
//   bench_filelist <directory> <refreshes>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "forms/toolkit/TFileListBox.h"

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <directory> <refreshes>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    TFileListBox list;
    list.resize(145, 125);
    list.SetMask("*.jpg;*.gif");
    list.show();
    QApplication::processEvents();

    // With 0 refreshes the directory is never read: the program's start-up alone, to subtract.
    const int refreshes = std::atoi(argv[2]);
    if (refreshes > 0) {
        const auto first = std::chrono::steady_clock::now();
        list.SetDirectory(argv[1]);
        QApplication::processEvents();
        std::printf(
            "first read %.2f ms\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count());
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < refreshes; ++i) {
        list.Update();
        QApplication::processEvents();
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    if (refreshes > 0)
        std::printf("%d files, %.2f ms per refresh\n", list.Count(), elapsed.count() / refreshes);
    return 0;
}
