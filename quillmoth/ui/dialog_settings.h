// SPDX-License-Identifier: MIT
#pragma once
// What the dialog remembers between starts: the last save folder and the collector's options,
// in the user's XDG config folder ($XDG_CONFIG_HOME/quillmoth/quillmoth.conf, else
// ~/.config/...). A missing or unreadable file gives the defaults; a file that cannot be written
// loses only what would have been remembered.

#include <QString>

namespace quillmoth {

struct DialogSettings {
    QString strSaveFolder;       // empty: none remembered
    bool bOptionsShown = false;  // the collector's section unfolded
    // The collector's options as typed (the option's own rules read them at a run's start).
    QString strMax;
    QString strMinSize;
    QString strParallel;
    bool bDedup = false;
    bool bManifest = false;
};

// The settings file's path, as the environment names it now.
[[nodiscard]] QString DialogSettingsPath();

[[nodiscard]] DialogSettings LoadDialogSettings();
void SaveDialogSettings(const DialogSettings& settings);

}  // namespace quillmoth
