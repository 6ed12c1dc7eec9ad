/*
 * Shows the tip of each registered control of a dialog through an event filter rather than the
 * controls' own tooltips. Create must run first, since addTool refuses while there is no parent.
 * addTool keeps each control's text in tools_ and watches its destruction through watches_.
 * eventFilter answers ToolTip events for those controls only, following switch_ when set and the
 * program-wide flag otherwise.
 */
#include "shared/ToolTipLoc.h"

#include "shared/Language.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <atomic>

namespace {
// Atomic, so the switch can be read and set from any thread; tips start on.
std::atomic<bool> g_toolTipsOn{true};
}

CToolTipLoc::CToolTipLoc() = default;

CToolTipLoc::~CToolTipLoc() = default;

void CToolTipLoc::SetToolTipsOn(bool on) { g_toolTipsOn = on; }
bool CToolTipLoc::ToolTipsOn() { return g_toolTipsOn; }

bool CToolTipLoc::Create(QWidget* parent, CLanguage* language, unsigned style) {
    language_ = language;
    if (!parent) return false;
    parent_ = parent;
#ifdef VYX_DRIVER_BUILD
    // The driver build leaves hasFont_ false, so eventFilter never changes the QToolTip font.
    style_ = style;
    hasFont_ = false;
    font_ = QToolTip::font();
#else
    // The program's tips use the dialog's own font, as it is now (after the font choice).
    (void)style;
    style_ = 0;
    // The font is copied now, so a later font change of the dialog does not reach the tips.
    font_ = parent->font();
    hasFont_ = true;
#endif
    return true;
}

bool CToolTipLoc::AddTool(QWidget* window, int stringId, const QRect* rect, int toolId) {
    (void)rect;  // a tool always covers the whole control
    (void)toolId;
    const QString text = language_ ? language_->GetText(stringId) : theLanguage().GetText(stringId);
    return addTool(window, text);
}

bool CToolTipLoc::AddToolText(QWidget* window, const QString& text, const QRect* rect, int toolId) {
    (void)rect;
    (void)toolId;
    return addTool(window, language_ ? language_->Translate(text) : text);
}

bool CToolTipLoc::addTool(QWidget* window, const QString& text) {
    if (!window || parent_.isNull()) return false;
    // The filter and the watch are set up only on the first add; adding again just replaces the
    // text.
    if (!tools_.contains(window)) {
        window->installEventFilter(this);
        // After destruction the captured pointer is used only as a hash key, never dereferenced.
        watches_.insert(window, connect(window, &QObject::destroyed, this, [this, window] {
                            tools_.remove(window);
                            watches_.remove(window);
                        }));
    }
    tools_.insert(window, text);
    return true;
}

void CToolTipLoc::DelTool(QWidget* window) {
    if (!window || !tools_.remove(window)) return;
    window->removeEventFilter(this);
    disconnect(watches_.take(window));
}

QString CToolTipLoc::ToolText(QWidget* window) const { return tools_.value(window); }

bool CToolTipLoc::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* w = static_cast<QWidget*>(watched);
        auto it = tools_.constFind(w);
        if (it == tools_.constEnd()) return QObject::eventFilter(watched, event);
        const bool on = switch_ ? switch_() : g_toolTipsOn.load();
        // Returning true with the tip hidden keeps the control's own tooltip from showing instead.
        if (!on || it.value().isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // QToolTip's font is shared by the whole application, so it is set again before every tip.
        if (hasFont_) QToolTip::setFont(font_);
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), it.value(), w);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
