#include "forms/Dral164e.h"

TRelocSetup *RelocSetup = nullptr;

TRelocSetup::TRelocSetup(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Relocation Setup"));
    SetClientSize(364, 149);
}
