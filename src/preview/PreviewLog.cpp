#include "preview/PreviewLog.h"

// Info and debug messages are off unless the logging rules turn the category on.
Q_LOGGING_CATEGORY(lcPreview, "dralvo.preview", QtWarningMsg)
