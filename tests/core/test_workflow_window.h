#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/WorkflowWindow.h"
#include "support/TestFiles.h"

// The window side of the workflow for tests: a file list that reads the real directory (regular files,
// no dot-files, sorted by name), a preview that takes the length of the file it is given, the three
// labels, the grid's current cell, and scripted answers of the duplicate dialog. Only the modal answers
// are made up; every file operation the workflow does is real.
class TFakeWorkflowWindow : public IWorkflowWindow
{
  public:
    std::string Directory;
    std::vector<std::string> Entries;
    int Index = -1;

    std::string PreviewFile;
    int64_t PreviewSize = 0;
    bool PreviewLoaded = true;

    std::string Label4 = "Space saved:";
    std::string Label6 = "K Transfered:";
    std::string Label7 = "# Transfered:";
    int Col = 0;
    int Row = 0;

    std::deque<TDuplicateAnswer> Answers;
    std::vector<std::string> Asked;
    std::vector<std::pair<std::string, TWarningButton>> Warnings;
    int Refreshes = 0;

    // Opens a directory and selects the entry at index, as the user would.
    void Open(const std::string &directory, int index)
    {
        Directory = directory;
        ReadList();
        Select(index);
    }

    void ReadList()
    {
        Entries.clear();
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(Directory, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.front() != '.')
                Entries.push_back(name);
        }
        std::sort(Entries.begin(), Entries.end());
        Index = -1;
    }

    // Selects an entry (or none) and loads it into the preview like the list's change handler does.
    void Select(int index)
    {
        Index = index >= 0 && index < static_cast<int>(Entries.size()) ? index : -1;
        PreviewFile = CurrentFileName();
        std::error_code ec;
        if (Index >= 0)
            PreviewSize = static_cast<int64_t>(std::filesystem::file_size(PreviewFile, ec));
        PreviewLoaded = true;
    }

    std::string CurrentEntry() const { return Index >= 0 ? Entries[Index] : std::string(); }

    std::string CurrentFileName() const override
    {
        if (Index < 0)
            return {};
        return Directory + (Directory.ends_with('/') ? "" : "/") + Entries[Index];
    }
    std::string BrowsedDirectory() const override { return Directory; }
    int SelectedIndex() const override { return Index; }
    int64_t PreviewFileSize() const override { return PreviewSize; }
    bool PreviewDescribesCurrentFile() const override
    {
        return PreviewLoaded && !PreviewFile.empty() && PreviewFile == CurrentFileName();
    }
    void SetSpaceSavedText(const std::string &text) override { Label4 = text; }
    void SetTransferedKText(const std::string &text) override { Label6 = text; }
    void SetTransferedCountText(const std::string &text) override { Label7 = text; }
    void RefreshKeepingPosition(int savedIndex) override
    {
        ++Refreshes;
        ReadList();
        Select(savedIndex);
    }
    void ShowWarning(const std::string &text, TWarningButton button) override
    {
        Warnings.emplace_back(text, button);
    }
    int GridCol() const override { return Col; }
    int GridRow() const override { return Row; }
    TDuplicateAnswer AskDuplicate(const std::string &clashPath) override
    {
        Asked.push_back(clashPath);
        if (Answers.empty())
            return {2, {}};
        TDuplicateAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class TTempDir : public testfiles::TempDir
{
  public:
    const std::string &Path() const { return path(); }
};

inline constexpr auto *WriteFile = &testfiles::writeFile;
inline constexpr auto *ReadFile = &testfiles::readFile;

inline bool Exists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}
