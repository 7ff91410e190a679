// Start-up and shut-down of the main window: reading the settings at creation, restoring the directory at
// the first activation, writing every key at close.
#include "forms/Dral161e.h"

#include <unistd.h>

#include <QAction>

#include "forms/LargeView.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingsErrors.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsSchema.h"

namespace {

// The directory of the running program, from /proc/self/exe; "" when it cannot be read.
std::string ProgramDirectory()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// The help page: beside the program when it runs from its build directory, in the documentation directory
// once installed (DRALVO_HELP_FROM_PROGRAM is that directory relative to the program's). A page found in
// neither place is looked for beside the program, where its absence is reported when help is asked for.
std::string HelpFilePath()
{
    const std::string directory = ProgramDirectory();
    const std::string beside = directory + "dralvo16.html";
#ifdef DRALVO_HELP_FROM_PROGRAM
    const std::string installed = directory + DRALVO_HELP_FROM_PROGRAM "/dralvo16.html";
    if (::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0)
        return installed;
#endif
    return beside;
}

} // namespace

void TMainForm::FormCreate()
{
    namespace S = SettingsSchema;

    TApplication::SetHelpFile(HelpFilePath());

    InstallDecodeProgress();

    iniFile_ = std::make_unique<TIniFile>(SettingsFilePath());
    const TIniFile &ini = *iniFile_;
    const char sep = SystemDecimalSeparator();

    const int top = S::ToInt16(ini.ReadInteger(S::Top.Section, S::Top.Key, S::Top.Default));
    const int left = S::ToInt16(ini.ReadInteger(S::Left.Section, S::Left.Key, S::Left.Default));
    move(left, top);
    Deleteonconvert1->setChecked(
        ini.ReadBool(S::DeleteOnConvert.Section, S::DeleteOnConvert.Key, S::DeleteOnConvert.Default));

    // A space total that does not convert is reported, and the rest is still read: the options, the
    // layout and the targets would otherwise stay at their defaults and be written over the stored
    // values at close. The unreadable total itself is left in the file as it is.
    TApplication::Guarded([&] { statistics_.LoadTotals(ini, sep); });

    Showstatistics1->setChecked(
        ini.ReadBool(S::ShowStatistics.Section, S::ShowStatistics.Key, S::ShowStatistics.Default));
    UseTargets1->setChecked(ini.ReadBool(S::UseTargets.Section, S::UseTargets.Key, S::UseTargets.Default));
    Extendedfileformats1->setChecked(ini.ReadBool(S::ExtendedFileFormats.Section, S::ExtendedFileFormats.Key,
                                                  S::ExtendedFileFormats.Default));
    Allimageformats1->setChecked(
        ini.ReadBool(S::AllImageFormats.Section, S::AllImageFormats.Key, S::AllImageFormats.Default));

    ApplyMaskRule();
    ApplyHeightRule();
    ApplyWidthRule();
    ApplyGridRule();

    targets_.LoadTargets(ini, *targetNames_);

    DeletetoTrash1->setChecked(
        ini.ReadBool(S::DeleteToTrash.Section, S::DeleteToTrash.Key, S::DeleteToTrash.Default));
    KeepRAWJPEGtogether1->setChecked(
        ini.ReadBool(S::KeepCompanions.Section, S::KeepCompanions.Key, S::KeepCompanions.Default));
    applyWorkflowOptions();
    largeView_->ReadSettings(ini);
}

void TMainForm::FormActivate()
{
    if (activated_ || !iniFile_)
        return;
    activated_ = true;
    namespace S = SettingsSchema;
    const std::string stored = iniFile_->ReadString(S::CurrentDirectory.Section, S::CurrentDirectory.Key,
                                                    S::DefaultCurrentDirectory());
    const std::string &directory = StartDirectory.empty() ? stored : StartDirectory;
    // A directory that cannot be entered is reported; the drive box then stays as it was.
    const bool entered = TApplication::Guarded([&] {
        DirectoryListBox1->SetDirectory(directory);
        DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
    });
    if (!entered || StartFileName.empty())
        return;
    for (int index = 0; index < FileListBox1->Count(); ++index) {
        if (FileListBox1->Item(index) == StartFileName) {
            FileListBox1->SetItemIndex(index);
            FileListBox1Change();
            return;
        }
    }
}

void TMainForm::FormClose()
{
    namespace S = SettingsSchema;
    TIniFile ini(SettingsFilePath());
    const char sep = SystemDecimalSeparator();

    // The twenty keys and the program's own keys after them go into the file in one atomic replace, so a
    // crash leaves all old or all new values.
    ini.BeginBatch();
    ini.WriteInteger(S::Top.Section, S::Top.Key, S::ToInt16(y()));
    ini.WriteInteger(S::Left.Section, S::Left.Key, S::ToInt16(x()));
    ini.WriteBool(S::DeleteOnConvert.Section, S::DeleteOnConvert.Key, Deleteonconvert1->isChecked());
    ini.WriteBool(S::ShowStatistics.Section, S::ShowStatistics.Key, Showstatistics1->isChecked());
    ini.WriteString(S::CurrentDirectory.Section, S::CurrentDirectory.Key, DirectoryListBox1->Directory());
    ini.WriteBool(S::ExtendedFileFormats.Section, S::ExtendedFileFormats.Key,
                  Extendedfileformats1->isChecked());
    ini.WriteBool(S::UseTargets.Section, S::UseTargets.Key, UseTargets1->isChecked());
    // "Move Files" comes before the totals, so that a first close creates the Targets section before the
    // Statistics section; the four slots follow the totals.
    targets_.SaveMode(ini);
    statistics_.SaveTotals(ini, sep);
    targets_.SaveSlots(ini, *targetNames_);
    ini.WriteBool(S::AllImageFormats.Section, S::AllImageFormats.Key, Allimageformats1->isChecked());
    ini.WriteBool(S::DeleteToTrash.Section, S::DeleteToTrash.Key, DeletetoTrash1->isChecked());
    ini.WriteBool(S::KeepCompanions.Section, S::KeepCompanions.Key, KeepRAWJPEGtogether1->isChecked());
    largeView_->WriteSettings(ini);
    ini.CommitBatch();
}
