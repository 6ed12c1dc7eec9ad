/*
 * Turns a dialog table into child widgets of a dialog. makeControl maps each item's kind string
 * and style bits to a Qt widget, names it by its id and tags it with properties; custom kinds come
 * from a factory registry guarded by a mutex. buildDialog places the widgets by their dialog-unit
 * rectangles, scaled through DialogUnits from the font metrics, when the template and every item
 * have a size; otherwise it lays them out in rows. findControl and controlId read the id back from
 * the objectName.
 */
#include "controls/DialogBuilder.h"

#include "controls/OneLineField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vyx {

namespace {

// Guards the factory table, which registration calls fill and makeCustom reads.
QMutex g_factoryMutex;

QHash<QString, ControlFactory>& factories() {
    // A function-local static, so the table exists before the first registration whatever the
    // order of static initialisation.
    static QHash<QString, ControlFactory> f;
    return f;
}

// A null pointer of the table becomes an empty string.
QString latin1(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

QStringList entriesOf(const DialogItem& item) {
    // A null or empty entry list gives no entries rather than one empty entry; entries are
    // separated by '\n'.
    if (!item.entries || !*item.entries) return {};
    return QString::fromLatin1(item.entries).split('\n');
}

// DS_RIGHT wins when both DS_RIGHT and DS_CENTER are set; neither gives left alignment.
Qt::Alignment textAlignment(unsigned style) {
    if (style & DS_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    if (style & DS_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget* makeCustom(QWidget* parent, const DialogItem& item, const QString& className) {
    ControlFactory factory;
    {
        QMutexLocker l(&g_factoryMutex);
        // Copied out under the lock so the factory runs without holding it; an unregistered class
        // gives an empty function.
        factory = factories().value(className);
    }
    QWidget* w = factory ? factory(parent, item) : nullptr;
    if (!w) {
        // Nobody registered this class (yet): keep the place so the dialog still opens.
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        w = frame;
    } else if (w->parentWidget() != parent) {
        w->setParent(parent);
    }
    // Set on the placeholder frame too, so the class asked for stays visible on it.
    w->setProperty("vyxClass", className);
    return w;
}

// One control of the table as a widget; `radioGroup` carries the current group of radio
// buttons (a new one starts at the first radio button and at every DS_GROUPSTART).
QWidget* makeControl(QWidget* parent, const DialogItem& item, QButtonGroup*& radioGroup) {
    const QString kind = latin1(item.kind);
    const QString text = latin1(item.text);
    QWidget* w = nullptr;
    // Any item of another kind ends the current group too, so radio buttons separated by another
    // control fall into separate groups.
    if (kind != QLatin1String("radio") || (item.style & DS_GROUPSTART)) radioGroup = nullptr;

    if (kind == QLatin1String("button") || kind == QLatin1String("defbutton")) {
        auto* b = new QPushButton(text, parent);
        // With autoDefault off, a button that gets the focus does not become the default; only a
        // defbutton is.
        b->setAutoDefault(false);
        b->setDefault(kind == QLatin1String("defbutton"));
        w = b;
    } else if (kind == QLatin1String("check")) {
        w = new QCheckBox(text, parent);
    } else if (kind == QLatin1String("radio")) {
        auto* r = new QRadioButton(text, parent);
        // Exclusivity comes from the QButtonGroup alone; auto-exclusive buttons would join every
        // radio button of the same parent into one group.
        r->setAutoExclusive(false);
        if (!radioGroup) {
            radioGroup = new QButtonGroup(parent);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(r);
        w = r;
    } else if (kind == QLatin1String("edit")) {
        if (item.style & DS_MULTILINE) {
            auto* e = new QPlainTextEdit(text, parent);
            e->setReadOnly(item.style & DS_READONLY);
            w = e;
        } else {
            auto* e = new QLineEdit(text, parent);
            e->setReadOnly(item.style & DS_READONLY);
            if (item.style & DS_PASSWORD) e->setEchoMode(QLineEdit::Password);
            // A one-line field's text goes into a line of a file: no line break gets in.
            if (item.style & DS_NUMBER)
                e->setValidator(new QIntValidator(0, 2147483647, e));
            else
                keepOneLine(e);
            e->setAlignment(textAlignment(item.style));
            w = e;
        }
    } else if (kind == QLatin1String("static")) {
        auto* l = new QLabel(text, parent);
        // AlignTop is added so a wrapping label starts at the top of its rectangle.
        l->setAlignment(textAlignment(item.style) | Qt::AlignTop);
        l->setWordWrap(item.style & DS_MULTILINE);
        w = l;
    } else if (kind == QLatin1String("group")) {
        w = new QGroupBox(text, parent);
    } else if (kind == QLatin1String("combo") || kind == QLatin1String("dropdown")) {
        auto* c = new QComboBox(parent);
        c->setEditable(kind == QLatin1String("combo"));
        // Only the editable combo has an edit part to keep to one line; a dropdown has none.
        if (c->isEditable()) c->setValidator(new OneLineValidator(c));
        QStringList entries = entriesOf(item);
        // Sorted before adding, case-insensitively, so item indices follow the sorted order.
        if (item.style & DS_SORTED) entries.sort(Qt::CaseInsensitive);
        c->addItems(entries);
        // Only an editable combo shows the item's text; a dropdown ignores it and shows its first
        // entry.
        if (c->isEditable()) c->setEditText(text);
        w = c;
    } else if (kind == QLatin1String("list")) {
        auto* l = new QListWidget(parent);
        l->addItems(entriesOf(item));
        if (item.style & DS_SORTED) {
            // With sorting enabled, items added later are kept in order too.
            l->setSortingEnabled(true);
            l->sortItems();
        }
        w = l;
    } else if (kind == QLatin1String("slider")) {
        w = new QSlider((item.style & DS_VERTICAL) ? Qt::Vertical : Qt::Horizontal, parent);
    } else if (kind == QLatin1String("progress")) {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        w = p;
    } else if (kind == QLatin1String("spin")) {
        w = new QSpinBox(parent);
    } else if (kind == QLatin1String("date")) {
        w = new QDateEdit(parent);
    } else if (kind == QLatin1String("time")) {
        w = new QTimeEdit(parent);
    } else if (kind == QLatin1String("tab")) {
        w = new QTabWidget(parent);
    } else if (kind.startsWith(QLatin1String("custom:"))) {
        // mid(7) drops the 7 characters of "custom:", so "custom:CNumEdit" asks for the factory
        // "CNumEdit".
        w = makeCustom(parent, item, kind.mid(7));
    } else {
        // "frame" and anything unknown: a plain etched frame.
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(QFrame::Sunken);
        w = f;
    }

    // IDC_STATIC items keep an empty objectName, so several labels can share that id and no lookup
    // by id finds them.
    if (item.id != IDC_STATIC) w->setObjectName(QString::number(item.id));
    w->setProperty("vyxKind", kind);
    // A tooltip id of 0 records nothing.
    if (item.tooltipId) w->setProperty("vyxTooltipId", item.tooltipId);
    if (item.style & DS_DISABLED) w->setEnabled(false);
    return w;
}

// A zero or negative width or height counts as no rectangle.
bool hasRect(const DialogItem& item) { return item.w > 0 && item.h > 0; }

bool isButtonKind(const QString& kind) {
    return kind == QLatin1String("button") || kind == QLatin1String("defbutton");
}

}  // namespace

void registerControlFactory(const QString& className, ControlFactory factory) {
    QMutexLocker l(&g_factoryMutex);
    factories().insert(className, std::move(factory));
}

bool hasControlFactory(const QString& className) {
    QMutexLocker l(&g_factoryMutex);
    return factories().contains(className);
}

QRect DialogUnits::map(int x, int y, int w, int h) const {
    // Each value is divided separately with integer truncation. Example with baseX 6, baseY 13 and
    // (10, 20, 40, 14): x 60/4 = 15, y 260/8 = 32, w 240/4 = 60, h 182/8 = 22.
    return QRect(x * baseX / 4, y * baseY / 8, w * baseX / 4, h * baseY / 8);
}

DialogUnits dialogUnitsFor(const QFont& font) {
    const QFontMetrics fm(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits u;
    // The advance of the 52 letters divided by 26 is twice the average letter width; adding 1 and
    // halving rounds it. Example: advance 364 gives 14, then (14 + 1) / 2 = 7. The minimum of 1
    // keeps map from collapsing every size to 0.
    u.baseX = std::max(1, (fm.horizontalAdvance(alphabet) / 26 + 1) / 2);
    u.baseY = std::max(1, fm.height());
    return u;
}

QFont templateFont(const DialogTemplate& t, const QString& face, int pointSize) {
    QFont f;
    QString family = face;
    int size = pointSize;
    // The caller's face and size are taken only together: an empty face with a valid size also
    // falls back to the template's size.
    if (family.isEmpty() || size < 1) {
        family = latin1(t.fontFace);
        size = t.fontSize;
    }
    // The Windows dialog fonts do not exist here; they stand for the system's dialog font.
    if (!family.isEmpty() && family.compare(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive) != 0 &&
        family.compare(QLatin1String("MS Shell Dlg 2"), Qt::CaseInsensitive) != 0 &&
        family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0)
        f.setFamily(family);
    // A size of 0 or less keeps QFont's default point size.
    if (size > 0) f.setPointSize(size);
    return f;
}

void buildDialog(QWidget* dialog, const DialogTemplate& t) {
    dialog->setWindowTitle(latin1(t.caption));
    dialog->setProperty("vyxTemplateId", t.id);
    // Computed once from the dialog's current font and used for every item and for the dialog's
    // size.
    const DialogUnits units = dialogUnitsFor(dialog->font());

    // A single item without a rectangle switches the whole dialog to the row layout.
    bool absolute = t.w > 0 && t.h > 0;
    for (std::size_t i = 0; i < t.count && absolute; ++i)
        if (!hasRect(t.items[i])) absolute = false;

    QButtonGroup* radioGroup = nullptr;
    if (absolute) {
        // Collected so they are lowered only after all their siblings exist.
        QList<QWidget*> groups;
        for (std::size_t i = 0; i < t.count; ++i) {
            const DialogItem& item = t.items[i];
            QWidget* w = makeControl(dialog, item, radioGroup);
            QRect r = units.map(item.x, item.y, item.w, item.h);
            // A combo box's rectangle includes its drop-down list.
            if (qobject_cast<QComboBox*>(w)) r.setHeight(std::min(r.height(), w->sizeHint().height()));
            w->setGeometry(r);
            if (qobject_cast<QGroupBox*>(w)) groups.append(w);
            if (item.style & DS_HIDDEN) w->hide();
        }
        // Group boxes frame their neighbours; they must not cover them.
        for (QWidget* g : groups) g->lower();
        // The dialog's size uses the same mapping as its controls, so rectangles designed to fit
        // still fit.
        dialog->resize(units.map(0, 0, t.w, t.h).size());
        return;
    }

    // No rectangles: the controls in order, a label with the control after it on one row, and
    // consecutive buttons in one row at the end of their run.
    auto* layout = new QVBoxLayout(dialog);
    // The row being filled, and the kind of the item before; both decide whether the next item
    // joins that row.
    QHBoxLayout* row = nullptr;
    QString previousKind;
    for (std::size_t i = 0; i < t.count; ++i) {
        const DialogItem& item = t.items[i];
        const QString kind = latin1(item.kind);
        QWidget* w = makeControl(dialog, item, radioGroup);
        // Examples: static then edit share a row; button then button share a row; static then
        // static, or static then button, start a new row.
        const bool joinRow = row && ((isButtonKind(kind) && isButtonKind(previousKind)) ||
                                     (previousKind == QLatin1String("static") && !isButtonKind(kind) &&
                                      kind != QLatin1String("static")));
        if (!joinRow) {
            row = new QHBoxLayout;
            layout->addLayout(row);
            // The stretch before the first button of a run pushes the run to the right end of its
            // row.
            if (isButtonKind(kind)) row->addStretch(1);
        }
        // Labels get stretch 0 and other controls 1, so in a label-and-field row the field takes
        // the spare width.
        row->addWidget(w, kind == QLatin1String("static") ? 0 : 1);
        if (item.style & DS_HIDDEN) w->hide();
        previousKind = kind;
    }
    // Without a template size the layout's own size is kept.
    if (t.w > 0 && t.h > 0) dialog->resize(units.map(0, 0, t.w, t.h).size());
}

QWidget* findControl(const QWidget* dialog, int id) {
    // IDC_STATIC controls have no name, so looking that id up could only miss.
    if (!dialog || id == IDC_STATIC) return nullptr;
    // Like GetDlgItem: only the dialog's own controls, not those of pages inside it.
    return dialog->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

int controlId(const QWidget* control) {
    // Unlike controlIdOf, a null control or a name that is not a number gives IDC_STATIC, not 0.
    if (!control) return IDC_STATIC;
    bool ok = false;
    const int id = control->objectName().toInt(&ok);
    return ok ? id : IDC_STATIC;
}

}  // namespace vyx
