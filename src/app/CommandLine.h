#pragma once

#include <string>

#include <QString>

// What the program's command line asks for: `dral16e2 [DIRECTORY | FILE]`, --help, --version.
struct TCommandLine
{
    enum class TAction {
        Run,         // start the window, at Path when one is given
        ShowHelp,    // print Text on standard output, exit 0
        ShowVersion, // print Text on standard output, exit 0
        Fail,        // print Text (one line) on standard error, exit 2
    };
    TAction Action = TAction::Run;
    // The directory or file named, byte for byte as given; empty when none.
    std::string Path;
    QString Text;
};

// Reads the arguments (argv[0] is the program). Needs an application object (the texts name the program
// and its version) but no display.
TCommandLine ParseCommandLine(int argc, const char *const argv[]);

// Where a path named on the command line opens the window: a directory opens there; any other existing
// file opens its directory with the file selected; a path that does not exist is taken as a directory, so
// that entering it fails with the directory list's own message. A relative path is made absolute against
// the working directory at start.
struct TStartLocation
{
    std::string Directory;
    std::string FileName; // empty for a directory
};
TStartLocation StartLocationOf(const std::string &path);
