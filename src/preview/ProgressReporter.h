#pragma once

#include <cstdint>
#include <functional>

// Turns a decoder's position into about 25 reports per pass of percentages below 100, and a closing 100.
// The hook may be empty; a false from it stops the read and no further report is made.
class ProgressReporter
{
  public:
    explicit ProgressReporter(std::function<bool(int16_t)> hook) : hook_(std::move(hook)) {}

    static constexpr int kReportsPerPass = 25;

    // Starts pass number pass (from 0) of passes, made of units steps of work; repeating the current pass
    // changes nothing.
    void BeginPass(int pass, int passes, int64_t units);
    // Tells that done units of the current pass are finished. Returns false once the read is to stop.
    bool Advance(int64_t done);
    // Reports 100 when the read was not stopped.
    void Finish();

    bool Stopped() const { return stopped_; }
    bool ReportedBelow100() const { return reportedBelow100_; }

  private:
    bool Report(int16_t percent);

    std::function<bool(int16_t)> hook_;
    int pass_ = 0;
    int passes_ = 1;
    int64_t units_ = 1;
    int nextStep_ = 0;
    int16_t lastPercent_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool reportedBelow100_ = false;
};
