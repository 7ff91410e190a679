#pragma once

#include "forms/toolkit/TForm.h"

// The relocation setup dialog: the four targets' names and directories and the copy-or-move mode.
class TRelocSetup : public TForm
{
    Q_OBJECT
  public:
    explicit TRelocSetup(QWidget *parent = nullptr);
};

// Created once at start-up, after the main window.
extern TRelocSetup *RelocSetup;
