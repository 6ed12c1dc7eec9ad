/*
 * Runs the program's setup dialog and draws its two font lists, each entry in its own face.
 * OnInitDialog reads the settings into `values`, fills the controls from them and builds the port,
 * PTT and audio status lines. The port, PTT and audio buttons open sub-dialogs that work on the
 * same `values`; the status lines are rebuilt after the port and PTT dialogs. OnOK takes the
 * controls back into `values` and lets StoreSetupValues check and write them. Drivers are opened
 * only on the dialog's own DriverProbe, which is freed at OK, and ready_ keeps the model handler
 * quiet while the controls are being filled.
 */
#include "setup/IC7000VYXSetup.h"

#include "audio/AudioRecorder.h"
#include "audio/AudioSet.h"
#include "audio/WaveEngine.h"
#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/ODrawCombo.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "setup/ComSet.h"
#include "setup/PTTSet.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/SettingKeys.h"
#include "shared/ToolTipLoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstring>

using namespace vyx;

namespace {

const QString kSetup = QStringLiteral("Setup");

// Waits with the wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The trimmed text as a number; empty or non-numeric text gives 0.
int intOf(const QString& text) { return text.trimmed().toInt(); }

// The first entry of a combo box that begins with `text`, without regard to case.
int findPrefix(const QComboBox* combo, const QString& text) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return FindByPrefix(items, text);
}

// The three ints are red, green and blue, in that order.
QColor rgb(const int c[3]) { return QColor(c[0], c[1], c[2]); }

}  // namespace

// ---- font lists -----------------------------------------------------------------------------

void CFontDrawC::FillComboBox(QComboBox* combo) {
    // Families are read once per drawer and kept, with private families left out. The list itself
    // is rebuilt on every call: indices are sorted by family name regardless of case, stably so
    // that equal names keep database order, and each item carries its fonts_ index for DrawItem.
    if (!combo) return;
    if (!enumerated_) {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            fonts_.append(QFont(family));
        }
        enumerated_ = true;
    }
    // Sorted by name, as the list shows them; each keeps its index in fonts() as its data.
    QList<int> order;
    for (int i = 0; i < fonts_.size(); ++i) order.append(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return fonts_.at(a).family().compare(fonts_.at(b).family(), Qt::CaseInsensitive) < 0;
    });
    combo->clear();
    for (int i : order) combo->addItem(fonts_.at(i).family(), i);
}

void CFontDrawC::DrawItem(const DrawItemInfo& item, bool hasFocus) {
    // Nothing is drawn for a missing painter, a negative id, or data that is not an index into
    // fonts_.
    if (!item.painter || item.itemId < 0 || !item.data.isValid()) return;
    const int index = item.data.toInt();
    if (index < 0 || index >= fonts_.size()) return;
    QPainter* p = item.painter;
    const QPalette palette = item.option && item.option->widget ? item.option->widget->palette() : QApplication::palette();
    p->save();
    p->fillRect(item.rect, palette.color(item.selected ? QPalette::Highlight : QPalette::Base));
    p->setPen(palette.color(item.selected ? QPalette::HighlightedText : QPalette::Text));
    QFont face = fonts_.at(index);
    const QFont base = item.option ? item.option->font : QApplication::font();
    // Each face takes the list font's size, in points or else in pixels, so every entry is drawn
    // at one size whatever its family.
    if (base.pointSizeF() > 0)
        face.setPointSizeF(base.pointSizeF());
    else if (base.pixelSize() > 0)
        face.setPixelSize(base.pixelSize());
    p->setFont(face);
    p->drawText(item.rect.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    // The focus frame is drawn only for the selected entry while the list has focus. Saving and
    // restoring the painter leaves it as the caller gave it.
    if (item.selected && hasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = item.rect;
        focus.backgroundColor = palette.color(QPalette::Highlight);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p);
    }
    p->restore();
}

void CFontDrawC::MeasureItem(MeasureItemInfo& item) {
    const QStyle* style = QApplication::style();
    const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int edge = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // A face whose letters are taller than a scroll bar still shows whole.
    item.itemHeight = std::max(bar - edge, item.itemHeight);
    item.itemWidth = 0;
}

// ---- the dialog -------------------------------------------------------------------------------

CIC7000VYXSetup::CIC7000VYXSetup(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {
    registerProgramControls();
    // Always the template's own font, whatever the user chose for the other windows.
    SetDialogFont(QStringLiteral("MS Sans Serif"), 8);
    // By default colours are chosen with Qt's own non-native colour dialog; tests replace
    // chooseColour.
    chooseColour = [this](const QColor& current) {
        return QColorDialog::getColor(current, this, QString(), QColorDialog::DontUseNativeDialog);
    };
}

CIC7000VYXSetup::~CIC7000VYXSetup() = default;

QString CIC7000VYXSetup::defaultFace() const { return font().family(); }

bool CIC7000VYXSetup::OnInitDialog() {
    // ready_ stays false until the end, so setting the model index below runs no address change.
    // Returns false without a main window.
    ready_ = false;
    if (!mainDialog) return false;
    CIni& ini = mainDialog->ini();

    // The font lists are filled before putIntoControls so that their faces can be selected.
    if (auto* c = DlgItem<CODrawCombo>(1259)) {
        mainFontDrawer_.FillComboBox(c);
        c->SetDrawer(&mainFontDrawer_);
    }
    if (auto* c = DlgItem<CODrawCombo>(1260)) {
        otherFontDrawer_.FillComboBox(c);
        c->SetDrawer(&otherFontDrawer_);
    }
    values = ReadSetupValues(ini, defaultFace());
    // The dialog's tips follow its own ToolTips setting as read now (and as OK last took it from
    // the box), not the switch the program started with.
    ToolTip().SetSwitch([this] { return values.toolTipsOn != 0; });
    // The chosen driver is loaded so that ShowStatus can ask it about PTT and audio.
    if (values.driverChosen) LoadDriver(values.driverText);
    ShowStatus();

    // A bold 26-point "14" shows the panel colours that showColourSample sets.
    if (auto* sample = DlgItem<CGCColorEdit>(1182)) {
        QFont f = font();
        f.setPointSize(26);
        f.setBold(true);
        sample->SetLogFont(f);
        sample->setText(QStringLiteral("14"));
        sample->setAlignment(Qt::AlignCenter);
    }
    if (auto* model = DlgItem<QComboBox>(1209)) {
        model->clear();
        // Three model names. Their order is what onModelChosen maps to default addresses.
        model->addItems({theLanguage().GetText(200), theLanguage().GetText(201), theLanguage().GetText(202)});
    }
    if (auto* decimal = DlgItem<QLineEdit>(1122)) decimal->setMaxLength(1);
    if (auto* address = DlgItem<QLineEdit>(1025)) {
        // Typed text is turned to lower case with the cursor kept in place. Text set by code emits
        // no textEdited, so takeFromControls lowercases the address again.
        connect(address, &QLineEdit::textEdited, address, [address](const QString& text) {
            const int at = address->cursorPosition();
            address->setText(text.toLower());
            address->setCursorPosition(at);
        });
    }
    putIntoControls();
    showColourSample();
    // Connected after putIntoControls, and still guarded by ready_.
    if (auto* model = DlgItem<QComboBox>(1209))
        connect(model, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (ready_) onModelChosen(index);
        });
    SetDlgItemText(1215, theLanguage().Translate(QStringLiteral("Change Language")));
    ready_ = true;
    return true;
}

void CIC7000VYXSetup::putIntoControls() {
    const SetupValues& v = values;
    SetDlgItemText(1025, v.addressText);
    SetDlgItemText(1041, v.logPath);
    if (auto* utc = DlgItem<QComboBox>(1162)) utc->setEditText(v.utcOffset);
    if (auto* c = DlgItem<QCheckBox>(1121)) c->setChecked(v.autoMode != 0);
    SetDlgItemText(1120, QString::number(v.multiplier));
    SetDlgItemText(1122, v.decimalText);
    SetDlgItemText(1165, QString::number(v.sMeterFloor));
    SetDlgItemText(1166, QString::number(v.sMeterDivisor));
    SetDlgItemText(1167, QString::number(v.sMeterRefresh));
    if (auto* c = DlgItem<QCheckBox>(1210)) c->setChecked(v.useMemTemp != 0);
    if (auto* c = DlgItem<QCheckBox>(1314)) c->setChecked(v.syncClock != 0);
    if (auto* c = DlgItem<QCheckBox>(1320)) c->setChecked(v.toolTipsOn != 0);
    SetDlgItemText(1168, QString::number(v.scannerTime));
    SetDlgItemText(1321, QString::number(v.updateDays));
    SetDlgItemText(1169, QString::number(v.latency));
    SetDlgItemText(1261, QString::number(v.fontSizeMain));
    SetDlgItemText(1104, QString::number(v.fontSizeOther));
    if (auto* c = DlgItem<QComboBox>(1259)) c->setCurrentIndex(findPrefix(c, v.fontMain));
    if (auto* c = DlgItem<QComboBox>(1260)) c->setCurrentIndex(findPrefix(c, v.fontOther));
    if (auto* model = DlgItem<QComboBox>(1209)) {
        // An index of -1 also clears the editable text.
        model->setCurrentIndex(v.rigModel);
        if (v.rigModel < 0) model->setEditText(QString());
    }
}

// Bad numbers become 0, and so does a negative refresh value, since it goes through toUInt. A font
// list with no selection keeps the face the dialog opened with.
void CIC7000VYXSetup::takeFromControls() {
    SetupValues& v = values;
    v.addressText = GetDlgItemText(1025).toLower();
    v.logPath = GetDlgItemText(1041);
    if (auto* utc = DlgItem<QComboBox>(1162)) v.utcOffset = utc->currentText();
    if (auto* c = DlgItem<QCheckBox>(1121)) v.autoMode = c->isChecked() ? 1 : 0;
    v.multiplier = intOf(GetDlgItemText(1120));
    v.decimalText = GetDlgItemText(1122).left(1);
    v.sMeterFloor = intOf(GetDlgItemText(1165));
    v.sMeterDivisor = intOf(GetDlgItemText(1166));
    v.sMeterRefresh = GetDlgItemText(1167).trimmed().toUInt();
    if (auto* c = DlgItem<QCheckBox>(1210)) v.useMemTemp = c->isChecked() ? 1 : 0;
    if (auto* c = DlgItem<QCheckBox>(1314)) v.syncClock = c->isChecked() ? 1 : 0;
    if (auto* c = DlgItem<QCheckBox>(1320)) v.toolTipsOn = c->isChecked() ? 1 : 0;
    v.scannerTime = intOf(GetDlgItemText(1168));
    v.updateDays = intOf(GetDlgItemText(1321));
    v.latency = intOf(GetDlgItemText(1169));
    v.fontSizeMain = intOf(GetDlgItemText(1261));
    v.fontSizeOther = intOf(GetDlgItemText(1104));
    if (auto* c = DlgItem<QComboBox>(1259); c && c->currentIndex() >= 0) v.fontMain = c->currentText();
    if (auto* c = DlgItem<QComboBox>(1260); c && c->currentIndex() >= 0) v.fontOther = c->currentText();
    if (auto* model = DlgItem<QComboBox>(1209)) {
        // A typed text counts only when it names one of the models.
        const QString text = model->currentText().trimmed();
        // Gives -1 for empty text or for text that matches no model exactly, regardless of case.
        v.rigModel = text.isEmpty() ? -1 : model->findText(text, Qt::MatchFixedString);
    }
}

void CIC7000VYXSetup::onModelChosen(int index) {
    values.rigModel = index;
    // Choosing a model overwrites the address: index 0 gives 70, index 1 gives 88, and any other
    // index gives 00 with no hint shown.
    const char* address = index == 0 ? "70" : index == 1 ? "88" : "00";
    SetDlgItemText(1025, QLatin1String(address));
    SetDlgItemText(1342, index == 0   ? QStringLiteral("Default=70")
                         : index == 1 ? QStringLiteral("Default=88")
                                      : QString());
}

void CIC7000VYXSetup::showColourSample() {
    const SetupValues& v = values;
    if (auto* sample = DlgItem<CGCColorEdit>(1182)) {
        sample->SetBkColor(rgb(v.background));
        sample->SetTextColor(rgb(v.text));
    }
    auto* example = DlgItem<CMyBtnST>(1299);
    if (!example) return;
    int lightText[3], lightBack[3];
    // Lighter tints for the example button: +40 per text channel and +80 per background channel,
    // capped at 255. For example, a background channel of 100 gives 180, and one of 176 or more
    // gives 255.
    for (int i = 0; i < 3; ++i) {
        lightText[i] = v.text[i] >= 216 ? 255 : v.text[i] + 40;
        lightBack[i] = v.background[i] >= 176 ? 255 : v.background[i] + 80;
    }
    example->SetHandCursor(true);
    // The background is lightened in every state; the text is lightened only while the pointer is
    // over the button.
    example->SetColor(CButtonST::BTNST_COLOR_BK_IN, rgb(lightBack), false);
    example->SetColor(CButtonST::BTNST_COLOR_BK_OUT, rgb(lightBack), false);
    example->SetColor(CButtonST::BTNST_COLOR_BK_FOCUS, rgb(lightBack), false);
    example->SetColor(CButtonST::BTNST_COLOR_FG_IN, rgb(lightText), false);
    example->SetColor(CButtonST::BTNST_COLOR_FG_OUT, rgb(v.text), false);
    example->SetColor(CButtonST::BTNST_COLOR_FG_FOCUS, rgb(v.text), false);
    example->SetCheckColors(rgb(v.checkOn), rgb(v.text));
    example->SetChecked(true);
    example->update();
}

bool CIC7000VYXSetup::LoadDriver(const QString& entry) {
    if (!mainDialog) return false;
    // The wait cursor lasts while the library loads from the Drivers folder.
    WaitCursor wait;
    return driver_.LoadEntry(mainDialog->dataFolder() + QStringLiteral("Drivers"), entry);
}

void CIC7000VYXSetup::ShowStatus() {
    const SetupValues& v = values;
    const QString file = DriverFileOfEntry(v.driverText);
    // The PTT and audio lines name the driver file only when a chosen driver, as last loaded into
    // driver_, supports them. Otherwise they show the tune mode and power, and the recorder
    // format.
    if (v.driverChosen && driver_.SupportsPtt())
        pttStatus = QStringLiteral("PTT: ") + file;
    else
        pttStatus = theLanguage().FormatId(1250, v.tuneMode, v.tunePower);
    portStatus = PortStatusLine(v);
    if (v.driverChosen && driver_.SupportsAudio())
        audioStatus = QStringLiteral("Audio: ") + file;
    else
        audioStatus = audioLine();
    SetDlgItemText(1184, portStatus);
    SetDlgItemText(1185, pttStatus);
    SetDlgItemText(1186, audioStatus);
}

QString CIC7000VYXSetup::audioLine() {
    // With no main window, or with recorder mode 0, the line is text 1257. A sound system that
    // fails to start is reported with message 1259 and gives the same text.
    if (!mainDialog || setting::read(mainDialog->ini(), setting::kAudioRecorderMode) == 0)
        return theLanguage().GetText(1257);
    CWaveEngine engine;
    if (engine.Init() != 0) {
        theLanguage().MessageBox(1259, MB_OK | MB_ICONERROR);
        return theLanguage().GetText(1257);
    }
    const QByteArray stored = readRecordingFormat();
    // Only as many bytes as were stored, and only a usable PCM format, are taken.
    if (!stored.isEmpty())
        engine.SetFormat(reinterpret_cast<const std::uint8_t*>(stored.constData()), int(stored.size()));
    // The format is copied out before Release, so the text is built from the dialog's own copy.
    WaveFormatEx format{};
    std::memcpy(&format, engine.GetFormat(), sizeof format);
    engine.Release();
    return theLanguage().FormatText(QStringLiteral("Audio : %s %s"), CWaveEngine::FormatTagName(format),
                                    CWaveEngine::FormatName(format));
}

bool CIC7000VYXSetup::OnCommand(int id, int code) {
    // The three status texts also act as buttons for their sub-dialogs; 1113 to 1115 are the
    // colour buttons.
    switch (id) {
    case 1184: runComSet(); return true;
    case 1185: runPttSet(); return true;
    case 1186: runAudioSet(); return true;
    case 1113:
    case 1114:
    case 1115: onColour(id); return true;
    case 1215: onChangeLanguage(); return true;
    case 1262: onRestoreDefault(); return true;
    default: return CMyFontDialog::OnCommand(id, code);
    }
}

void CIC7000VYXSetup::onColour(int id) {
    // target points into values, so a choice changes only what OK will store, and a cancelled
    // dialog changes nothing.
    int* target = id == 1113 ? values.background : id == 1114 ? values.text : values.checkOn;
    const QColor chosen = chooseColour ? chooseColour(rgb(target)) : QColor();
    if (!chosen.isValid()) return;
    target[0] = chosen.red();
    target[1] = chosen.green();
    target[2] = chosen.blue();
    showColourSample();
}

void CIC7000VYXSetup::onChangeLanguage() {
    // The main window is marked only when the language dialog returns true.
    if (mainDialog && mainDialog->RunLanguageDialog()) mainDialog->setDriverSetupDone(true);
}

void CIC7000VYXSetup::onRestoreDefault() {
    if (!mainDialog) return;
    // After Yes, the file is reset and the dialog ends with OK. Edits made in the controls are
    // dropped, since takeFromControls never runs.
    if (theLanguage().MessageBox(1091, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CIni& ini = mainDialog->ini();
    // A save that fails changes nothing, the next start's reset of fonts and places included.
    if (!RestoreSetupDefaults(ini)) {
        vyx::tellSettingsSaveFailed(ini);
        return;
    }
    mainDialog->setDriverSetupDone(true);
    EndDialog(IDOK);
}

void CIC7000VYXSetup::runComSet() {
    CComSet dialog;
    dialog.setupDialog = this;
    dialog.mainDialog = mainDialog;
    dialog.DoModal();
    // CComSet may have changed the link and loaded a driver, so the status lines are rebuilt.
    ShowStatus();
}

void CIC7000VYXSetup::runPttSet() {
    if (!mainDialog) return;
    CPTTSet dialog(mainDialog->ini());
    dialog.setupDialog = this;
    dialog.DoModal();
    ShowStatus();
}

void CIC7000VYXSetup::runAudioSet() {
    if (!mainDialog) return;
    CAudioSet dialog(mainDialog->ini());
    dialog.mainDialog = mainDialog;
    // The link chosen here, which the running program need not use yet.
    dialog.driverInUse = values.driverChosen ? 1 : 0;
    dialog.DoModal();
    // The status lines stay as they were built at opening: building the audio line starts the
    // sound system again (and tells again when it cannot be started).
}

void CIC7000VYXSetup::OnOK() {
    if (!mainDialog) {
        EndDialog(IDCANCEL);
        return;
    }
    takeFromControls();
    CIni& ini = mainDialog->ini();
    bool written = false;
    // A refusal keeps the dialog open and puts focus on the model or address field. A failed write
    // is reported and also keeps it open.
    switch (StoreSetupValues(ini, values, &written)) {
    case SetupRefusal::NoModel:
        theLanguage().MessageBox(1303, MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(1209)) w->setFocus();
        return;
    case SetupRefusal::BadAddress:
        theLanguage().MessageBox(143, MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(1025)) w->setFocus();
        return;
    case SetupRefusal::None: break;
    }
    if (!written) {
        vyx::tellSettingsSaveFailed(ini);
        return;
    }
    // Shows the refresh value as values holds it after the store.
    SetDlgItemText(1167, QString::number(values.sMeterRefresh));
    mainDialog->setDriverSetupDone(true);
    // Releases the dialog's own driver handle.
    driver_.Free();
    // The driver the link still runs stays; a stopped one is unloaded so that the next
    // connection loads the one chosen now.
    if (!mainDialog->driverMode()) mainDialog->FreeRigDriver();
    EndDialog(IDOK);
}
