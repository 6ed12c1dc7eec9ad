// The PTT window drawn on a real X server: its picture, grabbed from the server, shows the
// buttons' images and texts, not one colour.
#include "controls/ButtonST.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

TEST(PttWindowOnX11, DrawsItsButtonsAndFields) {
    vyxtest::RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->show();
    // Room on the left of the main window: the PTT window opens there, bottom edges aligned.
    w.dlg->move(400, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.dlg.get(), 5000));
    w.dlg->PlaceTxRxWindow();
    ASSERT_TRUE(g_pTxRx->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g_pTxRx, 5000));
    g_pTxRx->raise();
    QTest::qWait(300);

    const QRect r = g_pTxRx->geometry();
    EXPECT_LT(g_pTxRx->frameGeometry().right(), w.dlg->frameGeometry().left()) << "left of the main window";
    const QImage picture = g_pTxRx->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    ASSERT_FALSE(picture.isNull());
    if (qEnvironmentVariableIsSet("VYX_SCREENSHOT_DIR")) {
        picture.save(qEnvironmentVariable("VYX_SCREENSHOT_DIR") + "/ptt-window-x11.png");
        g_pTxRx->screen()->grabWindow(0).save(qEnvironmentVariable("VYX_SCREENSHOT_DIR") + "/screen-x11.png");
    }
    vyxtest::screenshot(g_pTxRx, QStringLiteral("ptt-window"));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "not one colour";

    // The released PTT image (green) stands in the middle of its button.
    auto* ptt = g_pTxRx->DlgItem<CButtonST>(CTxRx::kPttId);
    ASSERT_NE(ptt, nullptr);
    const QPoint centre = ptt->geometry().center();
    const QColor c = picture.pixelColor(centre);
    EXPECT_GT(c.green(), c.red() + 30) << c.name().toStdString();
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kTuneId), QStringLiteral("Tune"));
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kTotalId), QStringLiteral("0:00:00"));

    // Keyed, the pressed image (red) takes its place.
    w.dlg->SetPtt(true);
    w.settle();
    QTest::qWait(200);
    const QImage keyed =
        g_pTxRx->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    const QColor k = keyed.pixelColor(centre);
    EXPECT_GT(k.red(), k.green() + 30) << k.name().toStdString();
    w.dlg->SetPtt(false);
    w.settle();
}
