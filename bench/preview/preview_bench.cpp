// Measures one preview load, or a peer command, in a child process: wall time and peak resident memory.
//
//   preview_bench kit <file> <size>      the kit's load for a view of size x size pixels
//   preview_bench plain-png <file>        libpng row by row at full size, no reduction
//   preview_bench plain-tif <file>        libtiff scanline by scanline at full size, no reduction
//   preview_bench run <command...>        any peer command
//
// Prints: <seconds> <peak kB> <baseline kB> <cpu seconds>. The cpu seconds are the child's user plus system
// time, steadier than the wall time on a shared machine. The baseline is the resident size of the process
// just before the load starts (0 for peer commands), so peak minus baseline is what the load added.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include "preview/ImageLoader.h"

namespace {

long ResidentKb()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool PlainPng(const char *path)
{
    std::FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

bool PlainTiff(const char *path)
{
    TIFF *tiff = TIFFOpen(path, "r");
    if (!tiff)
        return false;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize64(tiff)));
    for (uint32_t y = 0; y < height; ++y)
        TIFFReadScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
    return true;
}

int Child(int argc, char **argv)
{
    const std::string mode = argv[1];
    if (mode == "run") {
        execvp(argv[2], argv + 2);
        return 127;
    }
    const long baseline = ResidentKb();
    if (std::FILE *f = std::fopen("/dev/fd/3", "w")) {
        std::fprintf(f, "%ld", baseline);
        std::fclose(f);
    }
    bool ok = false;
    if (mode == "kit" && argc >= 4) {
        const int side = std::atoi(argv[3]);
        ok = !LoadImageFile(argv[2], QSize(side, side), {}).picture.isNull();
    } else if (mode == "plain-png") {
        ok = PlainPng(argv[2]);
    } else if (mode == "plain-tif") {
        ok = PlainTiff(argv[2]);
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_bench kit|plain-png|plain-tif|run ...\n");
        return 2;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], 3);
        if (std::strcmp(argv[1], "run") == 0) {
            close(3);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
        }
        _exit(Child(argc, argv));
    }
    close(pipeFds[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char buffer[32] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    const long baseline = n > 0 ? std::atol(buffer) : 0;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.3f %ld %ld %.3f\n", seconds, usage.ru_maxrss, baseline, cpu);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
