#include "preview/ProgressReporter.h"

#include <algorithm>

void ProgressReporter::BeginPass(int pass, int passes, int64_t units)
{
    passes = std::max(passes, 1);
    units = std::max<int64_t>(units, 1);
    if (pass == pass_ && passes == passes_ && units == units_ && started_)
        return;
    started_ = true;
    pass_ = pass;
    passes_ = passes;
    units_ = units;
    nextStep_ = 0;
}

bool ProgressReporter::Advance(int64_t done)
{
    if (stopped_)
        return false;
    if (nextStep_ >= kReportsPerPass || done * kReportsPerPass < nextStep_ * units_)
        return true;
    nextStep_ = static_cast<int>(std::min<int64_t>(done * kReportsPerPass / units_, kReportsPerPass - 1)) + 1;
    const int64_t scaled = (pass_ * units_ + std::min(done, units_)) * 100 / (passes_ * units_);
    // A pass whose length grows while it runs (libjpeg extends its estimate when a progressive file has
    // more scans than it guessed) would otherwise move the gauge back.
    lastPercent_ = static_cast<int16_t>(std::clamp<int64_t>(scaled, lastPercent_, 99));
    return Report(lastPercent_);
}

void ProgressReporter::Finish()
{
    if (!stopped_)
        Report(100);
}

bool ProgressReporter::Report(int16_t percent)
{
    if (!hook_)
        return true;
    if (percent < 100)
        reportedBelow100_ = true;
    if (!hook_(percent))
        stopped_ = true;
    return !stopped_;
}
