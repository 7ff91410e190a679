#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include <QTemporaryDir>

#include "DialogAnswer.h"
#include "support/ScopedRestore.h"

// A main window test's own profile: a scratch home, settings folder (with the program's folder in it) and
// picture folder, HOME and XDG_CONFIG_HOME pointing at them while the test runs, and the working directory,
// which the directory lists change, put back afterwards. A fixture derives from it beside ::testing::Test
// and checks Valid() in its SetUp.
class ScratchProfile
{
  public:
    ScratchProfile()
        : home(tmp.path().toStdString() + "/home"), config(tmp.path().toStdString() + "/config"),
          pics(tmp.path().toStdString() + "/pics"), iniPath(config + "/dralvo/DRAL16.INI")
    {
        valid_ = tmp.isValid();
        for (const std::string &dir : {home, config, config + "/dralvo", pics})
            valid_ = valid_ && ::mkdir(dir.c_str(), 0755) == 0;
    }

    bool Valid() const { return valid_; }

    QTemporaryDir tmp;
    const std::string home, config, pics, iniPath;

  private:
    bool valid_ = false;
    testsupport::TScopedEnv homeEnv_{"HOME", home};
    testsupport::TScopedEnv configEnv_{"XDG_CONFIG_HOME", config};
    WorkingDirectoryGuard workingDirectory_;
};
