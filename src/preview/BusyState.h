#pragma once

#include <cstdint>

// What the progress hook does to the main window, reached through an interface so that the imaging kit
// knows nothing of the window that shows the busy state.
class IBusyWindow
{
  public:
    virtual ~IBusyWindow() = default;
    // The application has been asked to terminate.
    virtual bool TerminateRequested() const = 0;
    // Processes queued events without waiting for new ones.
    virtual void ProcessMessages() = 0;
    virtual int32_t GaugeProgress() const = 0;
    // The gauge itself ignores a value equal to its current one or outside 0 to 100.
    virtual void SetGaugeProgress(int32_t value) = 0;
    virtual void SetGaugeVisible(bool visible) = 0;
    // Disables the browsing controls and shows the hourglass cursor.
    virtual void DisableBrowsing() = 0;
    // Enables the browsing controls, focuses the file list and restores the default cursor.
    virtual void EnableBrowsing() = 0;
};

// One report of decoding progress: unless termination was requested, processes queued messages and moves
// the gauge to percent; then applies the busy state from the gauge's value as it now stands (100: gauge
// hidden, browsing enabled; otherwise browsing disabled, gauge shown). Returns false only when termination
// was requested, which stops the read.
bool DecodeProgressStep(IBusyWindow &window, int16_t percent);

// Ends the busy state after a load that reported progress but never its closing 100: hides the gauge and
// enables browsing.
void EndUnfinishedLoad(IBusyWindow &window);
