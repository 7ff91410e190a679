#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

// A captioned frame of radio buttons laid out in Columns columns, filled row by row. ItemIndex is the
// checked button's index, -1 when none is checked; setting it checks that button (and -1 clears them all).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
  public:
    TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);

    QRadioButton *Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(buttons_.size()); }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void placeButtons();

    std::vector<QRadioButton *> buttons_;
    int columns_ = 1;
};
