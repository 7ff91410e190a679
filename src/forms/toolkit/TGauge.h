#pragma once

#include <cstdint>

#include <QColor>
#include <QWidget>

// A horizontal bar gauge from MinValue 0 to MaxValue 100 that shows its value as a percentage.
class TGauge : public QWidget
{
    Q_OBJECT
  public:
    explicit TGauge(QWidget *parent = nullptr);

    int32_t Progress() const { return progress_; }
    // A value equal to the current one or outside MinValue..MaxValue is ignored; a new one repaints the
    // gauge at once.
    void SetProgress(int32_t value);
    int32_t MinValue() const { return 0; }
    int32_t MaxValue() const { return 100; }

    void SetForeColor(const QColor &color) { foreColor_ = color; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    int32_t progress_ = 0;
    QColor foreColor_ = Qt::blue;
};
