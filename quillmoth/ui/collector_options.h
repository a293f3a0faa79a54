// SPDX-License-Identifier: MIT
#pragma once
// The collector's options in the dialog, a section folded away by default: each engine's
// maximum (每个引擎最多 N 张, --max), the pictures each engine downloads at once (同时下载 N 张,
// --parallel), dedup (去除重复, --dedup), the least picture size (最小尺寸, --min-size) and the
// manifest (记录清单, --manifest). The values are kept as typed; a run's start reads them with
// the command line's own readers (picture_set_values.h, harvest_settings.h).

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace quillmoth {

struct DialogSettings;
struct PictureSetRules;

class CCollectorOptions : public QWidget {
    Q_OBJECT

  public:
    explicit CCollectorOptions(QWidget* parent = nullptr);

    // Puts the options into `rules` and `parallel` (an empty field asks for nothing: no
    // maximum, no least size, QUILLMOTH_PARALLEL at once) and gives an empty text; or, for a
    // value the command line would refuse, leaves both as they were and gives why
    // ("<field> 的值无效：<value>（应为<form>）").
    [[nodiscard]] QString ReadOptions(PictureSetRules* rules, int* parallel) const;

    // Without a remembered number at once, the field shows QUILLMOTH_PARALLEL's.
    void Load(const DialogSettings& settings);
    void Store(DialogSettings* settings) const;

    // The first and last control of the section, for the tab order.
    [[nodiscard]] QWidget* FirstControl() const;
    [[nodiscard]] QWidget* LastControl() const;

    QLineEdit* m_editMax = nullptr;
    QLineEdit* m_editMinSize = nullptr;
    QLineEdit* m_editParallel = nullptr;
    QCheckBox* m_chkDedup = nullptr;
    QCheckBox* m_chkManifest = nullptr;
};

}  // namespace quillmoth
