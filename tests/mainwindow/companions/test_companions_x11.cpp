// The set-mode page, its two dialogs and the compact window drawn on a real X server: each
// picture, grabbed from the server, shows its controls, not one colour and not black.
#include "controls/ColourScheme.h"
#include "mainwindow/Mini.h"
#include "mainwindow/SetMode.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Picture {
    int colours = 0;
    double black = 0;  // share of black pixels
    QImage image;
};

Picture grab(QWidget* w, const QString& name) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    const QImage image = w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
    if (qEnvironmentVariableIsSet("VYX_SCREENSHOT_DIR"))
        image.save(qEnvironmentVariable("VYX_SCREENSHOT_DIR") + "/" + name + "-x11.png");
    Picture p;
    QSet<QRgb> colours;
    int black = 0, all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            colours.insert(c);
            black += c == 0 ? 1 : 0;
            ++all;
        }
    p.colours = int(colours.size());
    p.image = image;
    p.black = all ? double(black) / all : 1.0;
    return p;
}

}  // namespace

TEST(CompanionWindowsOnX11, EachWindowDrawsItsControls) {
    vyxtest::CompanionWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->move(200, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dlg.get(), 5000));

    // The Set Mode page inside the main window.
    w.dlg->tabCtrl()->setCurrentIndex(5);
    ASSERT_TRUE(g_pSetMode->isVisible());
    QTest::qWait(300);
    Picture page = grab(g_pSetMode, QStringLiteral("setmode-page"));
    EXPECT_GT(page.colours, 5);

    for (int button : {CSetMode::kSettingId, CSetMode::kCwSettingId}) {
        Picture dialog;
        g_pSetMode->dialogHook = [&](CMyFontDialog& d) {
            ASSERT_TRUE(d.Create(d.templateId(), nullptr));
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 5000));
            QTest::qWait(300);
            dialog = grab(&d, button == CSetMode::kSettingId ? QStringLiteral("setting") : QStringLiteral("cw-setting"));
            d.hide();
        };
        g_pSetMode->DlgItem<QAbstractButton>(button)->click();
        g_pSetMode->dialogHook = {};
        EXPECT_GT(dialog.colours, 5) << button;
        EXPECT_LT(dialog.black, 0.5) << button;
    }

    // The compact window in place of the main window.
    w.dlg->OnMini();
    ASSERT_TRUE(g_pMini->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g_pMini, 5000));
    w.dlg->SendNotification(20, 12);
    QTest::qWait(300);
    Picture mini = grab(g_pMini, QStringLiteral("compact"));
    EXPECT_GT(mini.colours, 5);
    EXPECT_EQ(g_pMini->GetDlgItemText(CIC7000VYXMini::kSMeterId), QStringLiteral("S 9+30"));
    // Its background is the main window's: black with the scheme of a first start, and the new
    // colour once the scheme changes.
    // Between the frequency and the AF slider: the S-meter text on the window's background.
    const QRect between(QPoint(g_pMini->GetDlgItem(1339)->geometry().right() + 1, 0),
                        QPoint(g_pMini->GetDlgItem(1271)->geometry().left() - 1, g_pMini->height() - 1));
    ASSERT_GT(between.width(), 10);
    EXPECT_EQ(QColor::fromRgb(vyxtest::dominantColour(mini.image, between)), QColor(Qt::black));
    EXPECT_EQ(vyx::AppliedColourScheme(w.dlg.get()).background, QColor(Qt::black));
    vyx::ConnectionSettings s = w.link->settings_;
    s.background[0] = 0, s.background[1] = 0, s.background[2] = 96;
    w.dlg->ApplyPanelSettings(s);
    QTest::qWait(300);
    mini = grab(g_pMini, QStringLiteral("compact-blue"));
    EXPECT_EQ(QColor::fromRgb(vyxtest::dominantColour(mini.image, between)), QColor(0, 0, 96));
    EXPECT_GT(mini.colours, 5);
    g_pMini->OnFull();
    EXPECT_TRUE(w.dlg->isVisible());
}
