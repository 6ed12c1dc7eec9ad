/*
 * Builds the main window's look from its widgets, found by control id or object name: tooltips
 * from control-to-string id tables, step buttons over each digit of the frequency display kept in
 * line by an event filter, the meters that take the place of placeholder controls, a drawn program
 * icon and the colour scheme's palette. No state is kept outside the widgets, so lineUpStepButtons
 * and createMeters can run again: each finds and replaces or reuses what an earlier call made.
 * applyMainWindowColours recolours meters that already exist, so it can follow createMeters.
 */
#include "mainwindow/MainLook.h"

#include "controls/MyFontDialog.h"
#include "controls/NumEdit.h"
#include "controls/PeakMeter.h"
#include "shared/ToolTipLoc.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>

#include <algorithm>

namespace vyx {

// Pairs of control id and string id. Two controls may share one string (1236 and 1250 both use
// 1158). The list is built once, on the first call.
const QList<std::pair<int, int>>& mainToolTipsFirst() {
    static const QList<std::pair<int, int>> tips = {
        {1000, 1159}, {1210, 1001}, {1212, 1002}, {1213, 1003}, {1214, 1004}, {1215, 1005}, {1216, 1006},
        {1217, 1007}, {1218, 1341}, {1219, 1342}, {1211, 1343}, {1220, 1344}, {1221, 1345}, {1222, 1350},
        {1223, 1348}, {1224, 1346}, {1225, 1351}, {1226, 1349}, {1227, 1347}, {1113, 1008}, {1028, 1009},
        {1040, 1010}, {1031, 1014}, {1032, 1015}, {4, 1013},     {6, 1297},    {1094, 1017}, {1111, 1012},
        {5, 1050},    {1112, 1518}, {1041, 1095}, {1143, 1167}, {1144, 1168}, {1180, 1224}, {1236, 1158},
        {1250, 1158}};
    return tips;
}

// The list used when addMainToolTips is asked for afterCaptions. Here too several controls share a
// string, such as 1232 and 1233 with 1354.
const QList<std::pair<int, int>>& mainToolTipsAfterCaptions() {
    static const QList<std::pair<int, int>> tips = {
        {1030, 1188}, {1033, 1189}, {1034, 1191}, {1035, 1192}, {1292, 1220}, {1036, 1193}, {1044, 1302},
        {1037, 1194}, {1538, 1195}, {1539, 1196}, {1048, 1198}, {1049, 1199}, {1051, 1200}, {1009, 1202},
        {1271, 1340}, {1008, 1414}, {1025, 1434}, {1012, 1353}, {1233, 1354}, {1232, 1354}, {1278, 1439},
        {1235, 1433}, {1234, 1433}, {1038, 1355}, {1039, 1356}, {1228, 1357}, {1229, 1357}, {1283, 1440},
        {1230, 1358}, {1231, 1358}, {1284, 1441}, {1238, 1438}, {1237, 1438}, {1298, 1442}, {1280, 1366},
        {1275, 1359}, {1277, 1360}, {1042, 1361}, {1052, 1019}, {1054, 1233}, {1055, 1362}, {1056, 1363},
        {1057, 1301}, {1059, 1368}, {1060, 1371}, {1281, 1369}, {1293, 1370}, {1011, 1372}, {1013, 1373},
        {1540, 1375}, {1014, 1374}, {1061, 1376}, {1018, 1378}, {1019, 1379}, {1021, 1381}, {1020, 1380},
        {1022, 1382}, {1541, 1383}, {1023, 1384}, {1542, 1385}, {1024, 1386}};
    return tips;
}

// A control id the window lacks is skipped and a tool AddTool refuses is not counted, so the
// result can be below the list's length.
int addMainToolTips(CToolTipLoc& tip, const CMyFontDialog& window, bool afterCaptions) {
    int added = 0;
    for (const auto& [controlId, stringId] : afterCaptions ? mainToolTipsAfterCaptions() : mainToolTipsFirst())
        if (QWidget* w = window.GetDlgItem(controlId)) added += tip.AddTool(w, stringId) ? 1 : 0;
    return added;
}

// ---------------------------------------------------------------------------------------------
// Step buttons over the digits

QRect digitRect(const CNumEdit& display, int index) {
    const QRect area = display.TextArea();
    const QFontMetrics fm(display.font());
    // What stands right of the digit: the lower digits with a separator after every third.
    QString tail;
    // Index 0 is the rightmost digit. For index 4 the loop builds "0.000": a dot comes before the
    // fourth zero. Nothing more follows, since 4 is not a multiple of 3.
    for (int i = 0; i < index; ++i) {
        if (i > 0 && i % 3 == 0) tail.prepend(QLatin1Char('.'));
        tail.prepend(QLatin1Char('0'));
    }
    // For index 3 the loop gives "000" and this adds the dot, giving ".000", so that digit stands
    // left of its separator. Its width is that of '0', measured the same way.
    if (index > 0 && index % 3 == 0) tail.prepend(QLatin1Char('.'));
    const int right = area.right() + 1 - fm.horizontalAdvance(tail);
    const int width = fm.horizontalAdvance(QLatin1Char('0'));
    return QRect(right - width, area.top(), width, area.height());
}

namespace {

void placeStepButtons(CMyFontDialog& window) {
    // Nine digits, each with one up and one down button. Each button keeps its own height; an up
    // button sits just above the display's top and a down button just below its bottom. Both take
    // the digit's x and width, moved into window coordinates.
    auto* display = qobject_cast<CNumEdit*>(window.GetDlgItem(1000));
    if (!display) return;
    const QRect d = display->geometry();
    for (int i = 0; i < 9; ++i) {
        const QRect digit = digitRect(*display, i).translated(d.topLeft());
        QWidget* up = window.GetDlgItem(kStepUpButtons[i]);
        QWidget* down = window.GetDlgItem(kStepDownButtons[i]);
        for (QWidget* b : {up, down}) {
            if (!b) continue;
            const int h = b->height();
            const int y = b == up ? d.top() - h : d.bottom() + 1;
            b->setGeometry(digit.left(), y, digit.width(), h);
        }
    }
}

// Lines the buttons up again when the display's font or size changes.
class StepButtonKeeper : public QObject {
public:
    // The keeper is a child of the display, so it goes with it. window_ is a QPointer, so once the
    // window is gone the filter does nothing. It returns false, so the display still gets every
    // event.
    StepButtonKeeper(CMyFontDialog& window, QWidget* display) : QObject(display), window_(&window) {
        setObjectName(QStringLiteral("stepButtonKeeper"));
        display->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if ((e->type() == QEvent::FontChange || e->type() == QEvent::Resize || e->type() == QEvent::Move) && window_)
            placeStepButtons(*window_);
        return false;
    }

private:
    QPointer<CMyFontDialog> window_;
};

}  // namespace

void lineUpStepButtons(CMyFontDialog& window) {
    QWidget* display = window.GetDlgItem(1000);
    if (!display) return;
    // The object name check keeps a second call from adding a second keeper and placing the
    // buttons twice per event.
    if (!display->findChild<QObject*>(QStringLiteral("stepButtonKeeper"), Qt::FindDirectChildrenOnly))
        new StepButtonKeeper(window, display);
    placeStepButtons(window);
}

// ---------------------------------------------------------------------------------------------
// Meters

std::pair<int, int> meterRange(int meter, int sMeterOffset, int sMeterDivisor) {
    // Meter 0 has a fixed range. For the others a divisor of zero or less becomes 15, and top is
    // at least 1. With offset 0 and divisor 15, top is 255/15 = 17: meter 1 gets 0..18 and the
    // others 0..17. With offset 255, top is 1.
    if (meter == 0) return {0, 15};  // S 0 .. S 9+60, 10 dB a unit above S 9
    const int divisor = sMeterDivisor > 0 ? sMeterDivisor : 15;
    const int top = std::max(1, (255 - sMeterOffset) / divisor);
    return {0, meter == 1 ? top + 1 : top};
}

namespace {
void colourMeter(CPeakMeterCtrl& m, const ColourScheme& s) {
    m.SetBackgroundColour(s.backgroundLight);
    m.SetColours(s.text, s.checked, s.background);
}
}  // namespace

QList<CPeakMeterCtrl*> createMeters(CMyFontDialog& window, const ColourScheme& scheme) {
    QList<CPeakMeterCtrl*> meters;
    // Ids 1164 to 1168 give five entries in order, null where a placeholder is missing, so a
    // meter's index follows its id. The meter of the same name from an earlier call is deleted
    // first, so calls replace meters and never stack them.
    for (int id = 1164; id <= 1168; ++id) {
        const QString name = QStringLiteral("meter%1").arg(id);
        delete window.findChild<CPeakMeterCtrl*>(name, Qt::FindDirectChildrenOnly);
        QWidget* placeholder = window.GetDlgItem(id);
        if (!placeholder) {
            meters.append(nullptr);
            continue;
        }
        auto* m = new CPeakMeterCtrl(&window);
        m->setObjectName(name);
        m->setGeometry(placeholder->geometry());
        m->SetSegments(id == 1164 ? 30 : 32);
        if (id == 1164) m->SetHighMark(10);  // S 9 + 10 dB and up
        colourMeter(*m, scheme);
        placeholder->hide();
        m->show();
        meters.append(m);
    }
    return meters;
}

// ---------------------------------------------------------------------------------------------
// The program's icon

QIcon programIcon() {
    // Each size is drawn on a 32 by 32 grid scaled to that size, so all five pixmaps show the same
    // picture.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.scale(size / 32.0, size / 32.0);
        // The radio's body, its display with the frequency's green, a tuning knob and keys.
        g.setPen(QPen(QColor(20, 20, 20), 1));
        g.setBrush(QColor(70, 74, 80));
        g.drawRoundedRect(QRectF(1.5, 6.5, 29, 20), 3, 3);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(10, 30, 10));
        g.drawRect(QRectF(4, 9, 15, 7));
        g.setBrush(QColor(90, 230, 90));
        g.drawRect(QRectF(5.5, 11, 12, 3));
        g.setPen(QPen(QColor(20, 20, 20), 1));
        g.setBrush(QColor(170, 172, 176));
        g.drawEllipse(QRectF(21, 9, 8, 8));
        g.setBrush(QColor(255, 60, 40));
        // Three keys, 5 units apart, starting at x 4.5.
        for (int k = 0; k < 3; ++k) g.drawRect(QRectF(4.5 + 5 * k, 19.5, 3.5, 3.5));
        icon.addPixmap(p);
    }
    return icon;
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {
QPalette schemePalette(QPalette p, const ColourScheme& s) {
    // The same roles are set for all three groups. Only disabled text takes textDark. The 3D
    // shades come from backgroundLight: 30 percent lighter, 30 percent darker and 60 percent
    // darker.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? s.textDark : s.text;
        p.setColor(group, QPalette::Window, s.background);
        p.setColor(group, QPalette::Base, s.background);
        p.setColor(group, QPalette::AlternateBase, s.backgroundLight);
        p.setColor(group, QPalette::Button, s.backgroundLight);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, s.textLight);
        p.setColor(group, QPalette::PlaceholderText, s.textDark);
        p.setColor(group, QPalette::Highlight, s.textDark);
        p.setColor(group, QPalette::HighlightedText, s.background);
        p.setColor(group, QPalette::Light, s.backgroundLight.lighter(130));
        p.setColor(group, QPalette::Midlight, s.backgroundLight);
        p.setColor(group, QPalette::Mid, s.backgroundLight.darker(130));
        p.setColor(group, QPalette::Dark, s.backgroundLight.darker(160));
    }
    return p;
}

// The desktop's palette with every role set, so that nothing of the window's scheme reaches the
// widget or what lies inside it.
void keepDesktopColours(QWidget& w) {
    QPalette p = QApplication::palette(&w);
    // With every resolve bit set, each role counts as set on the widget itself, so none is taken
    // from the parent's palette.
    p.setResolveMask(~QPalette::ResolveMask(0));
    w.setPalette(p);
}
}  // namespace

void applyMainWindowColours(QWidget& window, const ColourScheme& scheme, bool startingUp) {
    // The tab widgets are handled last, so their desktop palette is what stands after
    // ApplyColourScheme. Only direct children are reached: meters and tab widgets deeper in the
    // tree keep their colours.
    window.setPalette(schemePalette(window.palette(), scheme));
    window.setAutoFillBackground(true);
    ApplyColourScheme(&window, scheme, startingUp);
    for (auto* m : window.findChildren<CPeakMeterCtrl*>(Qt::FindDirectChildrenOnly)) colourMeter(*m, scheme);
    for (auto* tabs : window.findChildren<QTabWidget*>(Qt::FindDirectChildrenOnly)) {
        keepDesktopColours(*tabs);
        // Each page paints its own background, as a dialog does, over the window's.
        for (int i = 0; i < tabs->count(); ++i)
            if (QWidget* page = tabs->widget(i)) page->setAutoFillBackground(true);
    }
}

}  // namespace vyx
