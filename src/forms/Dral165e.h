#pragma once

#include "forms/toolkit/TForm.h"

// The directory browser: picks a directory by drive and directory list.
class TBrowser : public TForm
{
    Q_OBJECT
  public:
    explicit TBrowser(QWidget *parent = nullptr);
};

// Created once at start-up, after the main window.
extern TBrowser *Browser;
