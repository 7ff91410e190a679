/*
 * Defines the three shared load hooks: progress and load-end start empty, and information shows a
 * message box.
 */
#include "preview/ImageLibProgress.h"

#include <QMessageBox>

TImageLibProgress ImageLibProgress;

std::function<void()> ImageLibLoadEnded;

std::function<void(const QString &text)> ImageLibInformation = [](const QString &text) {
    QMessageBox::information(nullptr, QString(), text, QMessageBox::Ok);
};
