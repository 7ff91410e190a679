#pragma once

#include <cstdint>
#include <functional>

#include <QString>

// The one progress hook of all image loads, empty at start. It is given the percentage done and returns
// true to go on reading, false to stop. A load reports values below 100 while it reads and 100 once when
// the read completed unstopped.
using TImageLibProgress = std::function<bool(int16_t percent)>;
extern TImageLibProgress ImageLibProgress;

// Called after a load that reported progress below 100 but never its closing 100 (stopped by the hook,
// failed part-way, or an exception). The main window installs a function that ends its busy state.
extern std::function<void()> ImageLibLoadEnded;

// Shows the kit's information message ("Reading jpg file failed"). Defaults to a QMessageBox::information
// with an OK button; tests replace it.
extern std::function<void(const QString &text)> ImageLibInformation;
