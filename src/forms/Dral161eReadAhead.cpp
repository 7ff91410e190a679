// The main window's reading ahead of the files beside the current one.
#include "forms/Dral161e.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/PreviewCache.h"
#include "preview/TPMultiImage.h"

void TMainForm::ReadAheadAround()
{
    const int index = FileListBox1->ItemIndex();
    if (index < 0 || TApplication::Terminated())
        return;
    // How long the user looks at a picture, smoothed; a pause of minutes counts as a few seconds.
    const auto now = std::chrono::steady_clock::now();
    if (lastFileChange_ != std::chrono::steady_clock::time_point{}) {
        const double dwell =
            std::min(std::chrono::duration<double, std::milli>(now - lastFileChange_).count(), 5000.0);
        dwellMilliseconds_ = dwellMilliseconds_ == 0 ? dwell : 0.7 * dwellMilliseconds_ + 0.3 * dwell;
    }
    lastFileChange_ = now;
    const bool userIsFaster =
        dwellMilliseconds_ > 0 && previewCache_->AverageDecodeMilliseconds() > 0.8 * dwellMilliseconds_;

    std::vector<std::string> paths;
    const auto add = [&](int i) {
        if (i >= 0 && i < FileListBox1->Count())
            paths.push_back(FileListBox1->PathOf(i));
    };
    add(index + 1);
    if (userIsFaster)
        add(index + 2);
    add(index - 1);
    previewCache_->ReadAhead(paths, PMultiImage1->LoadTarget());
}
