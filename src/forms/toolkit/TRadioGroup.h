#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QRadioButton;

// A captioned, etched frame of radio buttons laid out in Columns columns, filled row by row; the caption
// sits in the frame's top edge. ItemIndex is the checked button's index, -1 when none is checked; setting
// it checks that button (and -1 clears them all). The group is one stop in the tab order, at its checked
// button (the first when none is checked).
class TRadioGroup : public QWidget
{
    Q_OBJECT
  public:
    TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent = nullptr);

    const QString &Caption() const { return caption_; }
    int ItemIndex() const;
    void SetItemIndex(int index);

    QRadioButton *Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(buttons_.size()); }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void placeButtons();
    void updateTabStop();

    QString caption_;
    std::vector<QRadioButton *> buttons_;
    int columns_ = 1;
};
