#pragma once

#include <QLoggingCategory>

// Why a decode failed, for whoever runs the program with QT_LOGGING_RULES='dralvo.preview=true'; silent by
// default. Users see only the reader's message.
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
