// The tone picker: the current tone shown pressed, a click returns its tone, Esc returns none.
#include "mainwindow/TonePicker.h"
#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the picker with `tone` and does `act` on it once it is shown.
int runPicker(CToniSelect& dlg, double tone, const std::function<void(CToniSelect&)>& act) {
    // The tone is set before DoModal so the picker opens with it pressed; the action is queued on
    // a zero timer so it runs inside the modal loop once the dialog is shown, and DoModal's result
    // is returned.
    dlg.selectedTone = tone;
    // Capturing the dialog by reference holds because DoModal does not return until the action has
    // closed it.
    QTimer::singleShot(0, [&dlg, act] { act(dlg); });
    return dlg.DoModal();
}

// Returns the first button whose text matches exactly, or nullptr; callers assert that a button
// was found.
QAbstractButton* buttonWithText(CToniSelect& dlg, const QString& text) {
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(TonePicker, CurrentTonePressedAndLayout) {
    struct Case {
        double tone;
        const char* pressed;  // nullptr: none
    };
    // 88.5 and 67.0 expect the button with that text pressed; 88.0 and 0.0 expect no button
    // pressed.
    const Case cases[] = {{88.5, "88.5"}, {88.0, nullptr}, {67.0, "67.0"}, {0.0, nullptr}};
    for (const Case& c : cases) {
        CToniSelect dlg;
        QStringList down;
        runPicker(dlg, c.tone, [&down](CToniSelect& d) {
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                if (b->isDown()) down << b->text();
            // Rejecting ends DoModal so the loop can go on to the next case.
            d.reject();
        });
        EXPECT_EQ(down, c.pressed ? QStringList{QString::fromLatin1(c.pressed)} : QStringList{}) << c.tone;
    }
    CToniSelect dlg;
    runPicker(dlg, 0, [](CToniSelect& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("IC7000VYX - Select Tone"));
        // 1112 and 1161 show the first and last tones, 67.0 and 254.1.
        EXPECT_EQ(d.GetDlgItemText(1112), QStringLiteral("67.0"));
        EXPECT_EQ(d.GetDlgItemText(1161), QStringLiteral("254.1"));
        // Column by column: 1113 below 1112, 1117 right of it.
        QWidget* first = d.GetDlgItem(1112);
        EXPECT_EQ(d.GetDlgItem(1113)->x(), first->x());
        EXPECT_GT(d.GetDlgItem(1113)->y(), first->y());
        EXPECT_EQ(d.GetDlgItem(1117)->y(), first->y());
        EXPECT_GT(d.GetDlgItem(1117)->x(), first->x());
        d.reject();
    });
}

TEST(TonePicker, ClickReturnsTheToneAndEscapeNone) {
    struct Case {
        const char* click;
        double expected;
    };
    const Case cases[] = {{"254.1", 254.1}, {"67.0", 67.0}, {"123.0", 123.0}};
    for (const Case& c : cases) {
        CToniSelect dlg;
        const int result = runPicker(dlg, 88.5, [&c](CToniSelect& d) {
            QAbstractButton* b = buttonWithText(d, QString::fromLatin1(c.click));
            ASSERT_NE(b, nullptr);
            b->click();
        });
        // A tone button ends the dialog with IDOK and writes its tone into selectedTone.
        EXPECT_EQ(result, vyx::IDOK) << c.click;
        EXPECT_DOUBLE_EQ(dlg.selectedTone, c.expected) << c.click;
    }
    CToniSelect dlg;
    const int result = runPicker(dlg, 88.5, [](CToniSelect& d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
        // If Esc has not already closed the dialog it is rejected here, so DoModal returns either
        // way; the test then needs a result other than IDOK and the starting 88.5 unchanged.
        if (d.isVisible()) d.reject();
    });
    EXPECT_NE(result, vyx::IDOK);
    EXPECT_DOUBLE_EQ(dlg.selectedTone, 88.5);
}

TEST(TonePicker, PickToneKeepsTheCallersValueUnlessChosen) {
    double tone = 88.5;
    // pickTone runs its own picker modally, so the queued callback finds it as the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CToniSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->reject();
    });
    EXPECT_FALSE(vyx::pickTone(tone));
    EXPECT_DOUBLE_EQ(tone, 88.5);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<CToniSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // The button at kFirstButton + 49 is expected to give 254.1, and pickTone then returns
        // true and writes it into the caller's variable.
        d->OnToneButton(CToniSelect::kFirstButton + 49);
    });
    EXPECT_TRUE(vyx::pickTone(tone));
    EXPECT_DOUBLE_EQ(tone, 254.1);
}
