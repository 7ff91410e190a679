/*
 * Checks how one decode progress report becomes the main window's busy state, using a fake window
 * that logs each effect in the order it is called. Each parameter case sets the terminate flag and
 * the gauge, calls DecodeProgressStep once with a percent, and compares the return value, the
 * gauge afterwards and the whole log. The busy or idle state follows the gauge after the step:
 * below 100 gives disable then show, and 100 gives hide then enable.
 */
#include "preview/BusyState.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Stands in for the main window: a gauge with the main window's rules and a log of the effects in order.
class FakeBusyWindow : public IBusyWindow
{
  public:
    bool terminate = false;
    int32_t gauge = 0;
    std::string log;

    bool TerminateRequested() const override { return terminate; }
    void ProcessMessages() override { log += "messages "; }
    int32_t GaugeProgress() const override { return gauge; }
    // Follows the main window's gauge rules: a value equal to the gauge, or outside 0 to 100,
    // changes nothing and logs nothing.
    void SetGaugeProgress(int32_t value) override
    {
        if (value != gauge && value >= 0 && value <= 100) {
            gauge = value;
            log += "gauge=" + std::to_string(value) + " ";
        }
    }
    void SetGaugeVisible(bool visible) override { log += visible ? "show " : "hide "; }
    void DisableBrowsing() override { log += "disable "; }
    void EnableBrowsing() override { log += "enable "; }
};

struct StepCase
{
    const char *name;
    bool terminate;
    int32_t gaugeBefore;
    int16_t percent;
    bool result;
    int32_t gaugeAfter;
    const char *log;
};

class DecodeProgressStepTest : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(DecodeProgressStepTest, AppliesTheStateFromTheGauge)
{
    const StepCase &c = GetParam();
    FakeBusyWindow window;
    window.terminate = c.terminate;
    window.gauge = c.gaugeBefore;
    EXPECT_EQ(DecodeProgressStep(window, c.percent), c.result);
    EXPECT_EQ(window.gauge, c.gaugeAfter);
    EXPECT_EQ(window.log, c.log);
}

// For example, NegativeKeepsGaugeAtHundred: the gauge refuses -5 and stays at 100, so the step
// still gives idle. The terminate cases log no messages and no gauge change and return false, but
// they still apply the gauge's state.
INSTANTIATE_TEST_SUITE_P(
    Steps, DecodeProgressStepTest,
    ::testing::Values(
        StepCase{"FirstReportBusy", false, 0, 4, true, 4, "messages gauge=4 disable show "},
        StepCase{"ZeroWhileGaugeAtZero", false, 0, 0, true, 0, "messages disable show "},
        StepCase{"ClosingHundred", false, 96, 100, true, 100, "messages gauge=100 hide enable "},
        StepCase{"HundredAgain", false, 100, 100, true, 100, "messages hide enable "},
        StepCase{"NewReadAfterIdle", false, 100, 0, true, 0, "messages gauge=0 disable show "},
        StepCase{"AboveRangeKeepsGauge", false, 40, 150, true, 40, "messages disable show "},
        StepCase{"NegativeKeepsGaugeAtHundred", false, 100, -5, true, 100, "messages hide enable "},
        StepCase{"TerminateStopsBusy", true, 40, 60, false, 40, "disable show "},
        StepCase{"TerminateAtHundred", true, 100, 20, false, 100, "hide enable "}),
    [](const auto &info) { return std::string(info.param.name); });

// The gauge keeps its value of 48; only its visibility and browsing change.
TEST(EndUnfinishedLoadTest, HidesGaugeAndEnablesBrowsing)
{
    FakeBusyWindow window;
    window.gauge = 48;
    EndUnfinishedLoad(window);
    EXPECT_EQ(window.log, "hide enable ");
    EXPECT_EQ(window.gauge, 48);
}

} // namespace
