/*
 * Turns argv into a TCommandLine. Qt's parser handles --help, --version and at most one positional
 * path, and each outcome becomes an action plus the text to print. A path that is given is kept as
 * the original bytes of its argument rather than as decoded text. StartLocationOf later turns that
 * path into an absolute directory, plus a file name to select when stat finds an existing
 * non-directory.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QStringList>

#include "settings/SettingsLocation.h"

namespace {

// The raw bytes of the argument that Qt decoded as text: a name that is not valid UTF-8 reaches the file
// system unchanged.
std::string RawArgument(int argc, const char *const argv[], const QString &decoded)
{
    // The scan starts at 1 so argv[0] is never taken for the path; when two arguments decode to
    // the same text, the first one's bytes are returned.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == decoded)
            return argv[i];
    }
    // Reached only when no argument decodes to the parsed text; re-encoding then is the best
    // available guess at the bytes.
    return decoded.toLocal8Bit().toStdString();
}

QString ProgramName(int argc, const char *const argv[])
{
    // Only the text after the last '/' is kept: "/usr/bin/x" gives "x", and a name without '/' is
    // kept whole because lastIndexOf gives -1 and the cut starts at 0.
    const QString path = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("dral16e2");
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TCommandLine ParseCommandLine(int argc, const char *const argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() always takes the first entry as the program name, so an empty argv still needs one
    // entry there.
    if (arguments.isEmpty())
        arguments << QStringLiteral("dral16e2");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sorts a directory of photos by hand: step through the images with a preview, delete "
                       "each one or send it into one of four target folders."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("A directory to open, or an image file to open its directory "
                                                "at, with the file selected. Default: the directory of the "
                                                "last run."),
                                 QStringLiteral("[DIRECTORY | FILE]"));

    TCommandLine result;
    const QString program = ProgramName(argc, argv);
    // simplified() folds the parser's message onto one line, which the Fail action prints as a
    // single line.
    if (!parser.parse(arguments)) {
        result.Action = TCommandLine::TAction::Fail;
        result.Text = program + QStringLiteral(": ") + parser.errorText().simplified() +
                      QStringLiteral(" Try '") + program + QStringLiteral(" --help'.");
        return result;
    }
    // Help is tested before version, so a command line with both options shows the help.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        result.Action = TCommandLine::TAction::ShowHelp;
        // The help text ends with the settings file path, so a user can find the file without a
        // display.
        result.Text = parser.helpText() + QStringLiteral("\nSettings file:\n  ") +
                      QString::fromLocal8Bit(SettingsFilePath()) + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.Action = TCommandLine::TAction::ShowVersion;
        result.Text = QStringLiteral("Dralvo " DRALVO_VERSION "\n");
        return result;
    }
    const QStringList paths = parser.positionalArguments();
    // Two or more paths fail and give their count: "a b" yields "not 2".
    if (paths.size() > 1) {
        result.Action = TCommandLine::TAction::Fail;
        result.Text = program + QStringLiteral(": only one directory or file can be opened, not ") +
                      QString::number(paths.size()) + QStringLiteral(". Try '") + program +
                      QStringLiteral(" --help'.");
        return result;
    }
    // With no path, Path stays empty and Action stays Run.
    if (paths.size() == 1)
        result.Path = RawArgument(argc, argv, paths.front());
    return result;
}

TStartLocation StartLocationOf(const std::string &path)
{
    std::string absolute = path;
    // An empty path stays empty, and a path that already starts with '/' is used as given.
    if (!absolute.empty() && absolute.front() != '/') {
        // getcwd with a null buffer allocates the string, which must be freed; if it fails, the
        // path stays relative.
        if (char *cwd = ::getcwd(nullptr, 0)) {
            const std::string base = cwd;
            std::free(cwd);
            // A working directory of "/" gives "/x" instead of "//x".
            absolute = (base == "/" ? std::string() : base) + "/" + absolute;
        }
    }
    struct stat st
    {
    };
    // stat follows symbolic links; a path that stat cannot reach is handled like a directory.
    if (::stat(absolute.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return {absolute, {}};
    const std::size_t slash = absolute.rfind('/');
    // "/photos/a.jpg" gives "/photos" and "a.jpg"; "/a.jpg" has its slash at 0 and gives "/" and
    // "a.jpg".
    return {slash == 0 ? std::string("/") : absolute.substr(0, slash), absolute.substr(slash + 1)};
}
