// SPDX-License-Identifier: MIT
#pragma once
// Test helper: the dialog's remembered settings (dialog_settings.h) kept away from the user's.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "quillmoth/ui/dialog_settings.h"

namespace testing_support {

// The config folder the test program was started with: the user's own.
inline const QByteArray kStartConfigHome = qgetenv("XDG_CONFIG_HOME");

// Each dialog made after this starts from no remembered settings, and none of the user's own:
// the settings go to a config folder of the test program, unless the test has named one itself.
class CFreshSettings {
  public:
    CFreshSettings() {
        static QTemporaryDir config;
        if (qgetenv("XDG_CONFIG_HOME") == kStartConfigHome) {
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        }
        QFile::remove(quillmoth::DialogSettingsPath());
    }
};

}  // namespace testing_support
