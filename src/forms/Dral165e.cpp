#include "forms/Dral165e.h"

TBrowser *Browser = nullptr;

TBrowser::TBrowser(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Browser"));
    SetClientSize(147, 211);
}
