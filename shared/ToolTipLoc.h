#pragma once
// CToolTipLoc: the tooltip of a dialog, with tool texts taken from the string table by id and
// translated through the language table when the tool is added. Tips show only while tooltips
// are switched on (Setup\ToolTips: CToolTipLoc::SetToolTipsOn, set by the program); every tool
// is added regardless.
//
// The program's build shows the tips in the font the parent dialog had when Create ran; the
// network driver's build uses the system font.
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class CLanguage;
class QWidget;

class CToolTipLoc : public QObject {
    Q_OBJECT
public:
    CToolTipLoc();
    ~CToolTipLoc() override;

    // Keeps the table, then makes the tooltip for the parent. False without a parent.
    virtual bool Create(QWidget* parent, CLanguage* language, unsigned style = 0);
    // The tip of `window`: the translated string-table text of `stringId` (empty when the id
    // does not load; the tool is added anyway).
    bool AddTool(QWidget* window, int stringId, const QRect* rect = nullptr, int toolId = 0);
    bool AddToolText(QWidget* window, const QString& text, const QRect* rect = nullptr, int toolId = 0);

    // Removes the tool of `window`: no tip of this control for it any more.
    void DelTool(QWidget* window);

    // The text of a window's tool; empty when it has none.
    QString ToolText(QWidget* window) const;
    QFont Font() const { return font_; }
    bool HasOwnFont() const { return hasFont_; }
    bool IsCreated() const { return !parent_.isNull(); }
    unsigned Style() const { return style_; }

    // Setup\ToolTips: the program-wide switch (on by default).
    static void SetToolTipsOn(bool on);
    static bool ToolTipsOn();
    // The tips of this tooltip follow `on` instead of the program-wide switch (a dialog that
    // keeps its own setting); an empty function gives them back to the program-wide switch.
    void SetSwitch(std::function<bool()> on) { switch_ = std::move(on); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool addTool(QWidget* window, const QString& text);

    CLanguage* language_ = nullptr;
    QPointer<QWidget> parent_;
    QFont font_;
    bool hasFont_ = false;
    unsigned style_ = 0;
    QHash<QWidget*, QString> tools_;
    QHash<QWidget*, QMetaObject::Connection> watches_;
    std::function<bool()> switch_;
};
