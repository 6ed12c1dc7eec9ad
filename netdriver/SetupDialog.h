#pragma once
// The driver's setup dialog: server, port, network interface, audio and its devices, password.
// OK stores every value and counts what changed.
#include "netdriver/AdapterList.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vyx::net {

class CVYXClient2App;

class CSetup : public QDialog {
    Q_OBJECT
public:
    explicit CSetup(CVYXClient2App& app, QWidget* parent = nullptr);

    // Fills the dialog and runs it modally: QDialog::Accepted after OK.
    int DoModal();
    void OnInitDialog();
    bool FillAdapterList();
    void FillAudioDevices();

    struct Values {
        QString server, port, audioInput, audioOutput, password;
        int sockType = 0, commandMode = 1, audioOn = 1, audioOnPtt = 1;
    };

    QString server, port;
    int commandMode = 1, sockType = 0, audioOn = 1;
    int changedCount = 0, changedExceptLogin = 0;
    Values valuesAtOpening;
    std::vector<AdapterRecord> adapters;
    int adapterCount = 0;
    QString netAdapter;
    QString audioInput, audioOutput;
    QString password;
    int audioOnPtt = 1;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnOK();
    void OnSelchangeAdapter(int index);
    void toControls();
    void fromControls();

    CVYXClient2App& app_;
    QLineEdit* serverEdit_;
    QLineEdit* portEdit_;
    QComboBox* adapterCombo_;
    QCheckBox* audioCheck_;
    QComboBox* inputCombo_;
    QComboBox* outputCombo_;
    QLineEdit* passwordEdit_;
};

// The first entry of `names` that begins with `value` (ignoring case); -1 when none.
int findDeviceEntry(const QStringList& names, const QString& value);

}  // namespace vyx::net
