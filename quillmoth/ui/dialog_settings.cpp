// SPDX-License-Identifier: MIT
#include "quillmoth/ui/dialog_settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace quillmoth {

namespace {

// Reads and writes the dialog's remembered state as one INI file. Loading and saving share the
// keys below and ask DialogSettingsPath for the place on each call. The part of a key before the
// slash is its group in the file. Renaming a key leaves the values stored under the old name
// unread.
const QString kSaveFolder = QStringLiteral("save/folder");
const QString kOptionsShown = QStringLiteral("collector/shown");
const QString kMax = QStringLiteral("collector/max");
const QString kMinSize = QStringLiteral("collector/min-size");
const QString kParallel = QStringLiteral("collector/parallel");
const QString kDedup = QStringLiteral("collector/dedup");
const QString kManifest = QStringLiteral("collector/manifest");

}  // namespace

QString DialogSettingsPath() {
    // Read anew each time (QSettings' own user scope fixes its folder at first use).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillmoth/quillmoth.conf");
}

DialogSettings LoadDialogSettings() {
    const QSettings file(DialogSettingsPath(), QSettings::IniFormat);
    DialogSettings settings;
    // A missing key gives an invalid QVariant, whose toString() is empty, the same as in a fresh
    // DialogSettings.
    settings.strSaveFolder = file.value(kSaveFolder).toString();
    settings.bOptionsShown = file.value(kOptionsShown, false).toBool();
    settings.strMax = file.value(kMax).toString();
    settings.strMinSize = file.value(kMinSize).toString();
    settings.strParallel = file.value(kParallel).toString();
    settings.bDedup = file.value(kDedup, false).toBool();
    settings.bManifest = file.value(kManifest, false).toBool();
    return settings;
}

// Writes all seven values, so a member the caller left at its default replaces the remembered one.
void SaveDialogSettings(const DialogSettings& settings) {
    QSettings file(DialogSettingsPath(), QSettings::IniFormat);
    file.setValue(kSaveFolder, settings.strSaveFolder);
    file.setValue(kOptionsShown, settings.bOptionsShown);
    file.setValue(kMax, settings.strMax);
    file.setValue(kMinSize, settings.strMinSize);
    file.setValue(kParallel, settings.strParallel);
    file.setValue(kDedup, settings.bDedup);
    file.setValue(kManifest, settings.bManifest);
    // Writes the file now instead of leaving it to the destructor.
    file.sync();
}

}  // namespace quillmoth
