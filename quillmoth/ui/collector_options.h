#pragma once
// The collector's options in the dialog, a section folded away by default: each engine's
// maximum (每个引擎最多 N 张, --max), dedup (去除重复, --dedup), the least picture size (最小尺寸,
// --min-size) and the manifest (记录清单, --manifest). The values are kept as typed; a run's
// start reads them with the command line's own rules (CollectorArguments).

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace quillmoth {

struct DialogSettings;

class CCollectorOptions : public QWidget {
    Q_OBJECT

  public:
    explicit CCollectorOptions(QWidget* parent = nullptr);

    // The options as quillmoth-cli would be given them (UTF-8): only those that are set.
    [[nodiscard]] std::vector<std::string> CollectorArguments() const;

    void Load(const DialogSettings& settings);
    void Store(DialogSettings* settings) const;

    // The first and last control of the section, for the tab order.
    [[nodiscard]] QWidget* FirstControl() const;
    [[nodiscard]] QWidget* LastControl() const;

    QLineEdit* m_editMax = nullptr;
    QLineEdit* m_editMinSize = nullptr;
    QCheckBox* m_chkDedup = nullptr;
    QCheckBox* m_chkManifest = nullptr;
};

}  // namespace quillmoth
