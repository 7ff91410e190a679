#pragma once

#include <QPushButton>

// Modal results of the dialogs.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkRetry };

// A push button that can end a modal TForm with its ModalResult, be the form's Default button (Enter) or
// its Cancel button (Esc). Enter on a focused button clicks that button. Qt's "auto default" is off: only
// a button given SetDefault(true) answers Enter from elsewhere in the form.
class TBitBtn : public QPushButton
{
    Q_OBJECT
  public:
    explicit TBitBtn(const QString &caption, QWidget *parent = nullptr);

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    bool Default() const { return isDefault(); }
    void SetDefault(bool on) { setDefault(on); }

    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }

    // bkOK: Default with ModalResult 1; bkCancel: Cancel with ModalResult 2; bkRetry: ModalResult 4.
    void SetKind(TBitBtnKind kind);
    TBitBtnKind Kind() const { return kind_; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    int modalResult_ = mrNone;
    bool cancel_ = false;
    TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};

// A plain button has the same behaviour.
using TButton = TBitBtn;
