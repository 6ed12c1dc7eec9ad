/*
 * Answers one-line text queries about the running Qt interface, so a test driver can find, read
 * and watch widgets. A query names a slash-separated path that locate resolves. The first part
 * picks a shown top-level window by object name or class name, or "*" for any. Later parts descend
 * breadth-first to the nearest shown match, and a closing "@text" or "#row,column" part picks a
 * menu entry, tab, button or item-view cell. AnswerTestProbe dispatches on the leading word and
 * echoes the path in its reply, with "-" when nothing matched. The watch and seen queries share a
 * static table, so a path must be watched before seen can return its texts.
 */
#include "app/TestProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>
#include <QTabBar>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace vyx {
namespace {

bool nameMatches(const QObject* o, const QString& name) {
    // inherits checks the whole class chain, so "QLineEdit" matches every line edit, as does its
    // object name.
    return o->objectName() == name || o->inherits(name.toLatin1().constData());
}

// The first shown widget below `from`, nearest first, that matches.
QWidget* findBelow(QWidget* from, const QString& name) {
    // The search is breadth-first, so nearer matches win. Hidden widgets and child windows are
    // skipped together with everything below them.
    QQueue<QWidget*> queue;
    queue.enqueue(from);
    while (!queue.isEmpty()) {
        QWidget* w = queue.dequeue();
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (!cw || !cw->isVisible() || cw->isWindow()) continue;
            if (nameMatches(cw, name)) return cw;
            queue.enqueue(cw);
        }
    }
    return nullptr;
}

// Mnemonic ampersands are removed, so "&File" matches "File".
QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// A control, or a part of one (menu entry, tab, table cell), and where it is drawn.
struct Found {
    QWidget* widget = nullptr;
    QRect global;
    QString text;
};

Found locate(const QString& path) {
    // "MainWindow/QTabBar/@Settings" gives three parts; empty parts from doubled slashes are
    // dropped.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Found f;
    if (parts.isEmpty()) return f;
    // The topmost matching window first: the one the user sees.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QWidget* active = QApplication::activeWindow();
    for (QWidget* w : windows) {
        if (!w->isVisible() || !(parts.first() == QLatin1String("*") || nameMatches(w, parts.first()))) continue;
        // The first match is kept unless a later one is the active window or a menu. An open popup
        // menu therefore wins over the window beneath it.
        if (!f.widget || w == active || qobject_cast<QMenu*>(w)) f.widget = w;
    }
    if (!f.widget) return f;
    f.global = QRect(f.widget->mapToGlobal(QPoint(0, 0)), f.widget->size());
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // An "@" part ends the path: it yields the matched entry or an empty Found, and any later
        // parts are ignored.
        if (part.startsWith(QLatin1Char('@'))) {
            const QString wanted = part.mid(1);
            if (auto* menu = qobject_cast<QMenu*>(f.widget)) {
                for (QAction* a : menu->actions())
                    if (plain(a->text()) == wanted && menu->actionGeometry(a).isValid()) {
                        f.global = QRect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()), menu->actionGeometry(a).size());
                        f.text = plain(a->text());
                        return f;
                    }
            } else if (auto* tabs = qobject_cast<QTabBar*>(f.widget)) {
                for (int t = 0; t < tabs->count(); ++t)
                    if (plain(tabs->tabText(t)) == wanted) {
                        f.global = QRect(tabs->mapToGlobal(tabs->tabRect(t).topLeft()), tabs->tabRect(t).size());
                        f.text = plain(tabs->tabText(t));
                        return f;
                    }
            } else {
                // A button with that text inside the control or window.
                for (QAbstractButton* b : f.widget->findChildren<QAbstractButton*>())
                    if (b->isVisible() && plain(b->text()) == wanted) {
                        f.widget = b;
                        f.global = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
                        f.text = wanted;
                        return f;
                    }
            }
            return {};
        }
        if (part.startsWith(QLatin1Char('#'))) {
            auto* view = qobject_cast<QAbstractItemView*>(f.widget);
            const QStringList rc = part.mid(1).split(QLatin1Char(','));
            // A cell part must be "row,column", for example "#2,0". A non-numeric part turns into
            // 0.
            if (!view || !view->model() || rc.size() != 2) return {};
            const QModelIndex index = view->model()->index(rc.at(0).toInt(), rc.at(1).toInt());
            const QRect r = view->visualRect(index);
            // An invalid index, or a cell with no visual rectangle, gives no match.
            if (!index.isValid() || r.isEmpty()) return {};
            f.global = QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
            f.text = index.data().toString();
            return f;
        }
        f.widget = findBelow(f.widget, part);
        if (!f.widget) return {};
        f.global = QRect(f.widget->mapToGlobal(QPoint(0, 0)), f.widget->size());
    }
    QWidget* w = f.widget;
    // The reported text depends on the widget type. A slider gives "value minimum maximum", such
    // as "30 0 100". Message boxes are checked before the generic window title.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) f.text = plain(b->text());
    else if (auto* l = qobject_cast<QLabel*>(w)) f.text = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w)) f.text = e->text();
    else if (auto* c = qobject_cast<QComboBox*>(w)) f.text = c->currentText();
    else if (auto* s = qobject_cast<QAbstractSlider*>(w))
        f.text = QStringLiteral("%1 %2 %3").arg(s->value()).arg(s->minimum()).arg(s->maximum());
    else if (auto* t = qobject_cast<QTextEdit*>(w)) f.text = t->toPlainText();
    else if (auto* m = qobject_cast<QMenu*>(w)) {
        QStringList entries;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) entries << plain(a->text());
        // Menu entries are joined with "|", as in "Open|Save|Quit", and separators are left out.
        f.text = entries.join(QLatin1Char('|'));
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
        f.text = box->text();
    } else if (w->isWindow()) {
        f.text = w->windowTitle();
    }
    return f;
}

QString oneLine(QString text) {
    // Line breaks become spaces, so every reply stays on one line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The fields being watched, by path, with the texts they showed since they were last asked for.
struct Watch {
    // The QPointer turns null when the field is destroyed, and takeSeen then answers "-".
    QPointer<QLineEdit> field;
    QMetaObject::Connection changed;
    QStringList shown;
};
// This caps the texts kept per path; once it is reached, further changes are dropped until the
// next seen.
constexpr int kMaxWatched = 10000;

QHash<QString, Watch>& watches() {
    static QHash<QString, Watch> all;
    return all;
}

QString startWatch(const QString& path) {
    auto* field = qobject_cast<QLineEdit*>(locate(path).widget);
    if (!field) return QStringLiteral("watch %1 -").arg(path);
    Watch& w = watches()[path];
    // Watching a path again drops the old connection and the texts already collected, so no change
    // is recorded twice.
    QObject::disconnect(w.changed);
    w.field = field;
    w.shown.clear();
    w.changed = QObject::connect(field, &QLineEdit::textChanged, field, [path](const QString& text) {
        // The entry is looked up by path on each change rather than captured by reference, because
        // inserting into the QHash can move its entries.
        QStringList& shown = watches()[path].shown;
        if (shown.size() < kMaxWatched) shown << oneLine(text);
    });
    return QStringLiteral("watch %1 on").arg(path);
}

QString takeSeen(const QString& path) {
    const auto it = watches().find(path);
    if (it == watches().end() || !it->field) return QStringLiteral("seen %1 -").arg(path);
    // The list is emptied as it is read, so each text is reported once. Typing "a" then "b"
    // answers "seen path a|ab".
    return QStringLiteral("seen %1 %2").arg(path, std::exchange(it->shown, {}).join(QLatin1Char('|')));
}

}  // namespace

QString AnswerTestProbe(const QString& line) {
    if (line.startsWith(QLatin1String("where "))) {
        const QString path = line.mid(6).trimmed();
        const Found f = locate(path);
        // The reply gives the global x, y, width and height.
        if (!f.widget || f.global.isEmpty()) return QStringLiteral("where %1 -").arg(path);
        return QStringLiteral("where %1 %2 %3 %4 %5")
            .arg(path)
            .arg(f.global.x())
            .arg(f.global.y())
            .arg(f.global.width())
            .arg(f.global.height());
    }
    if (line.startsWith(QLatin1String("text "))) {
        const QString path = line.mid(5).trimmed();
        const Found f = locate(path);
        return f.widget ? QStringLiteral("text %1 %2").arg(path, oneLine(f.text)) : QStringLiteral("text %1 -").arg(path);
    }
    if (line.startsWith(QLatin1String("state "))) {
        const QString path = line.mid(6).trimmed();
        const Found f = locate(path);
        if (!f.widget) return QStringLiteral("state %1 -").arg(path);
        auto* b = qobject_cast<QAbstractButton*>(f.widget);
        // A panel button that is no check box keeps its on/off state of its own.
        const QVariant panel = f.widget->property("panelChecked");
        const bool checkBox = b && b->isCheckable();
        // The state is "-" when the widget is neither a checkable button nor carries the property.
        const QString check = !checkBox && !panel.isValid()              ? QStringLiteral("-")
                              : (checkBox ? b->isChecked() : panel.toBool()) ? QStringLiteral("checked")
                                                                             : QStringLiteral("unchecked");
        return QStringLiteral("state %1 %2 %3")
            .arg(path, check, f.widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    if (line.startsWith(QLatin1String("watch "))) return startWatch(line.mid(6).trimmed());
    if (line.startsWith(QLatin1String("seen "))) return takeSeen(line.mid(5).trimmed());
    if (line == QLatin1String("repaint")) {
        // Every shown window repaints at the next pass of the event loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->update();
        return QStringLiteral("repaint");
    }
    if (line == QLatin1String("windows")) {
        QString out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            const QRect g = w->frameGeometry();
            // Each shown window line gives the class, frame geometry, active flag, modal flag and
            // then the title; the title comes last because it may contain spaces.
            out += QStringLiteral("window %1 %2 %3 %4 %5 %6 %7 %8\n")
                       .arg(QString::fromLatin1(w->metaObject()->className()))
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(w->isActiveWindow() ? 1 : 0)
                       .arg(w->isModal() ? 1 : 0)
                       .arg(oneLine(w->windowTitle()));
        }
        return out + QStringLiteral("windows end");
    }
    // An unknown query gets an empty reply.
    return {};
}

}  // namespace vyx
