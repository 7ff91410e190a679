#include "forms/Dral163e.h"

TAboutBox *AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Dralvo 1.21e -16"));
    SetClientSize(377, 185);
}
