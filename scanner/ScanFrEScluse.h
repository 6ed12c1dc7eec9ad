#pragma once
// CScanFrEScluse: the five frequencies the scanner ignores ([Scanner] ExcFr1 to ExcFr5). Each
// field is written as soon as it loses the focus; there is no Cancel: what was written stays.
#include "controls/MyFontDialog.h"

namespace vyx {
class MainDialogHost;
}

class CScanFrEScluse : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 323;
    static constexpr int kFieldIds[5] = {1343, 1344, 1346, 1347, 1348};
    static constexpr int kOkId = 1322;

    explicit CScanFrEScluse(QWidget* parent = nullptr);
    vyx::MainDialogHost* mainDialog = nullptr;

    // Writes field `index` (0..4) as its key.
    void WriteField(int index);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
