#pragma once

#include "forms/toolkit/TForm.h"

// The About box: the program's name and version, the persisted totals and the free space of the current
// drive.
class TAboutBox : public TForm
{
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

// Created once at start-up, after the main window.
extern TAboutBox *AboutBox;
