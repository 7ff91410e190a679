#pragma once

#include <QDialog>

class TBitBtn;

// A dialog form. ShowModal() runs until ModalResult is non-zero, hides the form and returns the value,
// which stays readable in ModalResult(); after the program has been asked to terminate it returns 2 at once.
// A TBitBtn with a non-zero ModalResult sets it when clicked; the close box sets 2. Enter clicks the Default
// button (unless the focus is on another button); Esc clicks the button marked Cancel and does nothing on a
// form without one, nor when it closes a tooltip or an input method's panel (IsCancelKey).
class TForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm(QWidget *parent = nullptr);

    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // A non-zero value ends the modal showing.
    void SetModalResult(int result);

    // The size of the area inside the frame; the form is not resizable by the user.
    void SetClientSize(int width, int height);

    // Connects a button so that its ModalResult ends the showing. Buttons created as children before
    // ShowModal are connected automatically on their first showing.
    void BindButton(TBitBtn *button);

    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void bindChildButtons();

    int modalResult_ = 0;
};
