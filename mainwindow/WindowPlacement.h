#pragma once
// Where the floating windows around the main window open: the stored rectangle of a window (its
// profile section's Top, Bottom, Left, Right), the places beside the main window used when none
// is stored, and the last step every placement takes, which keeps a window on the screens the
// desktop has now.
//
// Window-free: the screens are passed in as rectangles, so the rules can be checked without a
// display.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace vyx {

// A rectangle stored in a profile section; present when its Top or its Bottom is non-zero.
struct StoredRect {
    bool present = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};
StoredRect ReadStoredRect(const QString& section);

// The companion windows the main window keeps beside it.
enum class Companion { Ptt, Recorder, QuickSet };

// The position of a companion window of size `own` beside the main window `main` (normalised):
// the stored top-left corner when one is present, else its default place (PTT left of the main
// window, bottom edges aligned; recorder below it, left edges aligned; quick set right of it,
// bottom edges aligned). For the PTT and quick-set windows a negative x becomes the main
// window's right edge and a negative y its top edge; the recorder keeps its position as it is.
QPoint CompanionPosition(Companion which, const QRect& main, const QSize& own, const StoredRect& stored);

// One companion window to place: which it is, the size of its frame and its stored rectangle.
struct CompanionSlot {
    Companion which;
    QSize size;
    StoredRect stored;
};

// The top-left corners of the companion windows `companions` (in that order) beside the main window
// `main`, placed together so that none opens under another. A window with a stored position
// opens there (CompanionPosition, then kept on the screens). A window without one opens at its
// default place when that place lies wholly on the screens and clear of the windows placed
// before it (those with stored positions first, then the others in the order given); otherwise
// at the place on that screen, clear of them, that covers the least of the main window and lies
// nearest to the default place. A screen too small to hold them all apart keeps the default.
QList<QPoint> CompanionPlaces(const QRect& main, const QList<CompanionSlot>& companions, const QList<QRect>& screens);

// The top-left corner that keeps a window of rectangle `frame` on the screens (their available
// areas). A window lying wholly on the screens keeps its place. Otherwise it goes to the screen
// it overlaps most, or, overlapping none, to the nearest one, moved the least distance that
// shows it whole; a window larger than that screen is aligned with its top-left corner.
// Without screens the position is kept.
QPoint ClampToScreens(const QRect& frame, const QList<QRect>& screens);

// The available areas of the screens the application has now.
QList<QRect> AvailableScreens();

// The platform plug-in the program asks Qt for: under a Wayland desktop that also offers an X
// server it runs on xcb, where windows can be placed where the user left them. Empty: Qt's own
// choice (also when the user chose a platform).
QString PreferredPlatform(const QString& qpaPlatform, const QString& waylandDisplay, const QString& x11Display);

}  // namespace vyx
