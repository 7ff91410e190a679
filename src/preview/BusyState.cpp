#include "preview/BusyState.h"

bool DecodeProgressStep(IBusyWindow &window, int16_t percent)
{
    bool goOn = false;
    if (!window.TerminateRequested()) {
        window.ProcessMessages();
        window.SetGaugeProgress(percent);
        goOn = true;
    }
    // The state follows the gauge as it now stands, which may differ from percent when the gauge refused
    // the value or the step above was skipped.
    if (window.GaugeProgress() == 100) {
        window.SetGaugeVisible(false);
        window.EnableBrowsing();
    } else {
        window.DisableBrowsing();
        window.SetGaugeVisible(true);
    }
    return goOn;
}

void EndUnfinishedLoad(IBusyWindow &window)
{
    window.SetGaugeVisible(false);
    window.EnableBrowsing();
}
