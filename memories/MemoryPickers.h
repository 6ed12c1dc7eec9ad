#pragma once
// Small modal pickers of the memory windows: a DTCS code with its polarities, a duplex offset
// in kHz and one text out of a short fixed list.
#include "controls/MyFontDialog.h"

#include <QString>

class QAbstractButton;

class CDtcsSelect : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CDtcsSelect(QWidget* parent = nullptr);
    // In: the current DTCS text ("023-NN"); out after IDOK: the picked one.
    QString value;

    static constexpr int kFirstButton = 1112;
    static constexpr int kLastButton = 1215;

protected:
    bool OnInitDialog() override;

private:
    void OnCodeButton(QAbstractButton* button);
};

class CDupSet : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CDupSet(QWidget* parent = nullptr);
    int offsetKhz = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

class CListe : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CListe(QWidget* parent = nullptr);
    // 1 modes, 2 filters, 3 tone functions, 4 duplex; any other kind shows no entries.
    int listKind = 0;
    QString value;

    // The entries of a kind in the order the list shows them.
    static QStringList entriesOf(int kind);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
