/*
 * Collects the options of a bank's CSV import or export and shows the TravelPlus help picture.
 * Before the dialog opens, the caller sets importMode and may set path. OnInitDialog reads the
 * separators, the TravelPlus choices and the last path from the ini section, hides the TravelPlus
 * controls when exporting, and connects the buttons. OnStart checks the separators and the file,
 * writes the choices back to the ini, copies them into the public fields and ends with IDOK; the
 * caller reads those fields only after that. CImportTravel paints a sketch of TravelPlus's export
 * window into its picture label.
 */
#include "memories/ImportExport.h"

#include "memories/MemoryTexts.h"

#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

using namespace vyx;

namespace {
// One section name is used for both reading (OnInitDialog) and writing (OnStart), so a choice made
// at one start is offered at the next.
const QString kSection = QStringLiteral("ImportExport");
}

CImportExport::CImportExport(CIni* ini, QWidget* parent) : CMyFontDialog(kTemplateId, parent), ini_(ini) {}

bool CImportExport::checked(int id) const {
    auto* b = DlgItem<QAbstractButton>(id);
    return b && b->isChecked();
}

// importMode is read here, so the caller must set it before the dialog is shown; changing it later
// would not change the title or the hidden controls.
bool CImportExport::OnInitDialog() {
    if (importMode) {
        setWindowTitle(memoryText(185, "IC7000VYX - Import Memory"));
    } else {
        setWindowTitle(memoryText(186, "IC7000VYX - Export Memory"));
        for (int id : {int(IdGroup), int(IdTravelPlus), int(IdUseSequence), int(IdFromOne), int(IdTravelHelp)})
            if (QWidget* w = GetDlgItem(id)) w->hide();
    }
    if (QWidget* w = GetDlgItem(IdPath)) ToolTip().AddTool(w, importMode ? 1448 : 1449);
    if (QWidget* w = GetDlgItem(IdStart)) ToolTip().AddTool(w, importMode ? 1451 : 1452);

    // These defaults, ";" for fields and "," for decimals, hold when there is no ini or a key is
    // missing; they match the header's defaults.
    QString field = QStringLiteral(";"), decimal = QStringLiteral(",");
    int travel = 0, seq1 = 1, seq2 = 0;
    QString pathFile;
    if (ini_) {
        field = ini_->GetString(kSection, QStringLiteral("Campi"), field);
        decimal = ini_->GetString(kSection, QStringLiteral("Decimali"), decimal);
        travel = ini_->GetInt(kSection, QStringLiteral("TravelPlus"), 0);
        // The defaults 1 and 0 leave Use Sequence checked and From One unchecked, the same as the
        // public fields' defaults.
        seq1 = ini_->GetInt(kSection, QStringLiteral("TravelPlusSeq1"), 1);
        seq2 = ini_->GetInt(kSection, QStringLiteral("TravelPlusSeq2"), 0);
        pathFile = ini_->GetString(kSection, QStringLiteral("PathFile"), QString());
    }
    // Each separator field holds a single character; a longer stored value is cut, so ";;" shows
    // as ";".
    for (auto [id, text] : {std::pair{int(IdFieldSeparator), field}, std::pair{int(IdDecimalSeparator), decimal}}) {
        if (auto* e = DlgItem<QLineEdit>(id)) {
            e->setMaxLength(1);
            e->setText(text.left(1));
        }
    }
    auto set = [this](int id, bool on) {
        if (auto* b = DlgItem<QAbstractButton>(id)) b->setChecked(on);
    };
    set(IdTravelPlus, importMode && travel != 0);
    set(IdUseSequence, seq1 != 0);
    set(IdFromOne, seq2 != 0);
    const bool travelOn = checked(IdTravelPlus);
    for (int id : {int(IdUseSequence), int(IdFromOne), int(IdTravelHelp)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(travelOn);
    // A path given by the caller is shown instead of the PathFile kept in the ini.
    SetDlgItemText(IdPath, path.isEmpty() ? pathFile : path);

    // The two numbering choices exclude each other.
    auto* useSeq = DlgItem<QAbstractButton>(IdUseSequence);
    auto* fromOneBox = DlgItem<QAbstractButton>(IdFromOne);
    if (useSeq && fromOneBox) {
        // The clicked signal fires only on a user's click, not on setChecked, so these two
        // handlers do not trigger each other; after any click exactly one of the two boxes is on.
        connect(useSeq, &QAbstractButton::clicked, this, [fromOneBox](bool on) { fromOneBox->setChecked(!on); });
        connect(fromOneBox, &QAbstractButton::clicked, this, [useSeq](bool on) { useSeq->setChecked(!on); });
    }
    onCommand(IdTravelPlus, [this] { OnTravelPlus(); });
    onCommand(IdTravelHelp, [this] { ShowTravelHelp(); });
    onCommand(IdBrowse, [this] { OnBrowse(); });
    onCommand(IdStart, [this] { OnStart(); });
    return true;
}

// Turning TravelPlus on forces "," and "." because its CSV is comma delimited with MHz written
// with a point (146.9400), and then opens the help; turning it off leaves the separators as they
// are.
void CImportExport::OnTravelPlus() {
    const bool on = checked(IdTravelPlus);
    for (int id : {int(IdUseSequence), int(IdFromOne), int(IdTravelHelp)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
    if (!on) return;
    SetDlgItemText(IdFieldSeparator, QStringLiteral(","));
    SetDlgItemText(IdDecimalSeparator, QStringLiteral("."));
    ShowTravelHelp();
}

void CImportExport::ShowTravelHelp() {
    CImportTravel help(this);
    help.DoModal();
}

// The browser starts from the path already typed. When saving it does not confirm an overwrite,
// because OnStart asks that itself (message 189).
void CImportExport::OnBrowse() {
    QFileDialog dialog(this, QString(), GetDlgItemText(IdPath), QStringLiteral("CSV File (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (importMode) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetDlgItemText(IdPath, dialog.selectedFiles().first());
}

// The separators are checked and saved to the ini before the path is checked, so they are kept
// even when the path is then refused.
void CImportExport::OnStart() {
    const QString field = GetDlgItemText(IdFieldSeparator);
    const QString decimal = GetDlgItemText(IdDecimalSeparator);
    // Both separators are one character and differ; an empty one would split nothing.
    if (field.isEmpty() || decimal.isEmpty() || field.compare(decimal, Qt::CaseInsensitive) == 0) {
        memoryMessage(memoryText(1453, "The character separator of the fields must be different from the character "
                                       "separator of the decimal."),
                      0, "", MB_OK | MB_ICONERROR);
        // Focus goes to the field separator when it is empty or when both separators are filled in
        // but equal; it goes to the decimal separator only when the field separator is filled in
        // and the decimal one is empty. For example, ";" and "" focuses the decimal separator,
        // while ";" and ";" focuses the field separator.
        if (QWidget* w = GetDlgItem(field.isEmpty() || !decimal.isEmpty() ? IdFieldSeparator : IdDecimalSeparator))
            w->setFocus();
        return;
    }
    fieldSeparator = field[0];
    decimalSeparator = decimal[0];
    // The export dialog never reports TravelPlus, whatever state its hidden box has.
    travelPlus = importMode && checked(IdTravelPlus);
    useSequence = checked(IdUseSequence);
    fromOne = checked(IdFromOne);
    if (ini_) {
        ini_->WriteString(kSection, QStringLiteral("Decimali"), decimal);
        ini_->WriteString(kSection, QStringLiteral("Campi"), field);
        // The TravelPlus choices are written only on an import; an export, which hides them,
        // leaves the stored values alone.
        if (importMode) {
            ini_->WriteInt(kSection, QStringLiteral("TravelPlus"), travelPlus ? 1 : 0);
            ini_->WriteInt(kSection, QStringLiteral("TravelPlusSeq1"), useSequence ? 1 : 0);
            ini_->WriteInt(kSection, QStringLiteral("TravelPlusSeq2"), fromOne ? 1 : 0);
        }
    }
    path = GetDlgItemText(IdPath);
    auto focusPath = [this] {
        if (QWidget* w = GetDlgItem(IdPath)) w->setFocus();
    };
    // Any path shorter than 8 characters is refused; "a.csv" (5 characters) fails here.
    if (path.size() < 8) {
        memoryMessage(memoryText(187, "File name not valid"), 0, "", MB_OK | MB_ICONERROR);
        focusPath();
        return;
    }
    if (importMode) {
        // For an import, the file is only opened to show that it can be read; QFile closes it when
        // it goes out of scope.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            memoryMessage(theLanguage().FormatText(memoryText(188, "The file <%s> not exist"), path), 0, "",
                          MB_OK | MB_ICONERROR);
            focusPath();
            return;
        }
    } else if (QFileInfo::exists(path) &&
               memoryMessage(theLanguage().FormatText(memoryText(189, "The file <%s> exist.\n\nOverwrite ?"), path), 0,
                             "", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        focusPath();
        return;
    }
    // This is reached only after every check has passed, so an IDOK result always comes with
    // filled-in fields.
    EndDialog(IDOK);
}

// ---- CImportTravel ---------------------------------------------------------------------------

namespace {

// The export settings of TravelPlus as they must be chosen: a sketch of its export window.
QPixmap travelPlusPicture(const QSize& size) {
    // The picture is at least 320x200 and grows to the label's size; setScaledContents then
    // stretches it to fit the label.
    QPixmap picture(size.expandedTo(QSize(320, 200)));
    picture.fill(QColor(236, 233, 216));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect frame = picture.rect().adjusted(4, 4, -5, -5);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(Qt::white);
    p.drawRect(frame);
    p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 22), QColor(10, 36, 106));
    p.setPen(Qt::white);
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(frame.adjusted(8, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("TravelPlus - Export Repeaters"));
    QFont normal = bold;
    normal.setBold(false);
    p.setFont(normal);
    p.setPen(Qt::black);
    const QStringList lines = {
        QStringLiteral("File type:  CSV (comma delimited)"),
        QStringLiteral("Field delimiter:  ,        Text qualifier:  \""),
        QStringLiteral("First row:  field names"),
        QStringLiteral("Fields, in any order:"),
        QStringLiteral("    [x] Sequence      [x] Output Freq     [x] Input Freq"),
        QStringLiteral("    [x] Call Sign      [x] CTCSS Tone"),
        QStringLiteral("Frequencies in MHz (146.9400), Input Freq may be + or -"),
    };
    int y = frame.top() + 34;
    // The line spacing is at least 16 px, otherwise the lines are spread evenly over the frame. At
    // 320x200 the frame is 191 px high, so the step is (191-40)/7 = 21 and the first line starts
    // at y = 38.
    const int step = std::max(16, (frame.height() - 40) / int(lines.size()));
    for (const QString& line : lines) {
        // The baseline is placed at y plus the font's ascent, so y is the top of each line of
        // text.
        p.drawText(QPoint(frame.left() + 12, y + p.fontMetrics().ascent()), line);
        y += step;
    }
    return picture;
}

}  // namespace

CImportTravel::CImportTravel(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {}

bool CImportTravel::OnInitDialog() {
    if (auto* label = DlgItem<QLabel>(kPictureId)) {
        label->setPixmap(travelPlusPicture(label->size()));
        label->setScaledContents(true);
    }
    return true;
}
