// The window-free rules of the floating windows and the set-mode dialogs: where a companion opens
// beside the main window, how a position is kept on the screens, the platform chosen, the key
// speed and pitch conversions over every value, and the clock texts the page accepts.
#include "mainwindow/SetMode.h"
#include "mainwindow/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vyx;

TEST(CompanionPosition, DefaultsStoredPositionsAndTheNegativeFix) {
    // The main window at (100, 200), 600 x 400: its edges are 100 / 700 and 200 / 600.
    const QRect main(100, 200, 600, 400);
    const QSize own(80, 150);
    // Left default-constructed and never marked present, so each case using it expects the default
    // place.
    StoredRect none;
    // Only the top-left corner is set; the companion's size comes from own.
    auto stored = [](int left, int top) {
        StoredRect r;
        r.present = true;
        r.left = left;
        r.top = top;
        return r;
    };
    struct Case {
        const char* what;
        Companion which;
        QRect main;
        StoredRect stored;
        QPoint expected;
    } cases[] = {
        {"PTT left, bottoms aligned", Companion::Ptt, main, none, {20, 450}},
        {"recorder below, lefts aligned", Companion::Recorder, main, none, {100, 600}},
        {"quick set right, bottoms aligned", Companion::QuickSet, main, none, {701, 450}},
        {"PTT at the screen's left edge goes to the right edge", Companion::Ptt, QRect(0, 200, 600, 400), none,
         {600, 450}},
        {"stored PTT with negative left: right edge", Companion::Ptt, main, stored(-30, 40), {700, 40}},
        {"stored quick set with negative top: main's top", Companion::QuickSet, main, stored(900, -5), {900, 200}},
        {"stored recorder keeps a negative left", Companion::Recorder, main, stored(-30, 40), {-30, 40}},
        {"stored position used as it is", Companion::Ptt, main, stored(1200, 10), {1200, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionPosition(c.which, c.main, own, c.stored), c.expected) << c.what;
}

// The three companions placed together: each wholly on the screen, none over another, and at its
// default place wherever that place is free. Sizes are those of the framed windows.
TEST(CompanionPlaces, NoneOpensUnderAnotherOrOffTheScreen) {
    const QSize recorder(300, 120), ptt(125, 320), quickSet(235, 390);
    // A 10 x 10 stored rectangle; only its top-left corner matters here.
    auto at = [](int left, int top) {
        StoredRect r;
        r.present = true;
        r.left = left;
        r.top = top;
        r.right = left + 10;
        r.bottom = top + 10;
        return r;
    };
    struct Case {
        const char* what;
        QRect screen;
        QRect main;
        StoredRect storedPtt;
        // Where the default places are free, each keeps its own; -1: any free place.
        QPoint recorderAt, pttAt, quickSetAt;
    } cases[] = {
        {"room on every side: the default places", QRect(0, 0, 1920, 1080), QRect(400, 100, 900, 600), {},
         {400, 700}, {275, 380}, {1301, 310}},
        {"main window at the left edge: PTT at its right edge, the quick set beside it",
         QRect(0, 0, 1920, 1080), QRect(0, 100, 900, 600), {}, {0, 700}, {900, 380}, {-1, -1}},
        {"main window as wide as a small screen", QRect(0, 0, 1280, 1024), QRect(0, 0, 1240, 700), {}, {0, 700},
         {-1, -1}, {-1, -1}},
        {"main window filling the screen", QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1000), {}, {-1, -1},
         {-1, -1}, {-1, -1}},
        {"a stored PTT keeps its place, the quick set goes around it", QRect(0, 0, 1280, 1024),
         QRect(0, 0, 1000, 600), at(1040, 250), {0, 600}, {1040, 250}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The places come back in this same order, which is why places[i] is paired with the i-th
        // size.
        const QList<CompanionSlot> companions{{Companion::Recorder, recorder, {}},
                                         {Companion::Ptt, ptt, c.storedPtt},
                                         {Companion::QuickSet, quickSet, {}}};
        const QList<QPoint> places = CompanionPlaces(c.main, companions, {c.screen});
        ASSERT_EQ(places.size(), 3) << c.what;
        const QRect frames[] = {QRect(places[0], recorder), QRect(places[1], ptt), QRect(places[2], quickSet)};
        for (const QRect& f : frames)
            EXPECT_TRUE(c.screen.contains(f)) << c.what << ": off the screen at " << f.x() << "," << f.y();
        // Every pair is checked once, a < b.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_FALSE(frames[a].intersects(frames[b])) << c.what << ": windows " << a << " and " << b << " overlap";
        const QPoint expected[] = {c.recorderAt, c.pttAt, c.quickSetAt};
        for (int i = 0; i < 3; ++i) {
            // A place of (-1, -1) means any free place is accepted.
            if (expected[i] == QPoint(-1, -1)) continue;
            EXPECT_EQ(places[i], expected[i]) << c.what << ": window " << i;
        }
    }
}

// Where a companion must move, it covers as little of the main window as the screen allows.
TEST(CompanionPlaces, AMovedWindowCoversTheLeastOfTheMainWindow) {
    // The main window fills the screen's top; below it there is room for the quick set only
    // beside the recorder.
    const QRect screen(0, 0, 1280, 1024), main(0, 0, 1240, 700);
    const QList<CompanionSlot> companions{{Companion::Recorder, QSize(300, 120), {}},
                                     {Companion::QuickSet, QSize(235, 300), {}}};
    // The default place, right of the main window, leaves only 40 columns, so the quick set has to
    // go somewhere else.
    const QList<QPoint> places = CompanionPlaces(main, companions, {screen});
    ASSERT_EQ(places.size(), 2);
    const QRect quickSet(places[1], QSize(235, 300));
    EXPECT_FALSE(quickSet.intersects(main)) << "at " << quickSet.x() << "," << quickSet.y();
    EXPECT_FALSE(quickSet.intersects(QRect(places[0], QSize(300, 120))));
}

TEST(ClampToScreens, KeepsWindowsWhereTheyCanBeSeen) {
    // The second screen spans x 1280 to 3199 and is 56 rows shorter than the first.
    const QList<QRect> two = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"inside the first screen", QRect(100, 100, 200, 100), two, {100, 100}},
        {"across both screens stays", QRect(1200, 100, 200, 100), two, {1200, 100}},
        {"far right of both: nearest screen, whole", QRect(5000, 300, 200, 100), two, {3000, 300}},
        {"below the first screen: pulled up", QRect(100, 1500, 200, 100), two, {100, 924}},
        {"left of everything (a screen that is gone)", QRect(-1900, 200, 200, 100), two, {0, 200}},
        {"partly off the bottom of the second screen", QRect(2000, 1050, 200, 100), two, {2000, 980}},
        {"under the shorter screen's corner goes to the nearer one", QRect(1290, 1050, 200, 100), two,
         {1290, 980}},
        {"larger than the screen: top-left corner", QRect(-50, -50, 3000, 2000), {QRect(0, 0, 1280, 1024)}, {0, 0}},
        {"no screens: unchanged", QRect(-500, -500, 10, 10), {}, {-500, -500}},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampToScreens(c.frame, c.screens), c.expected) << c.what;
}

// The arguments, as the cases use them, are a platform already asked for, a Wayland display name
// and an X display name. "xcb" comes back only when nothing was asked for and both displays are
// present.
TEST(PreferredPlatform, XcbUnderWaylandWithAnXServerOnly) {
    EXPECT_EQ(PreferredPlatform(QString(), QStringLiteral("wayland-0"), QStringLiteral(":0")), QStringLiteral("xcb"));
    EXPECT_EQ(PreferredPlatform(QStringLiteral("wayland"), QStringLiteral("wayland-0"), QStringLiteral(":0")),
              QString())
        << "the user's own choice stands";
    EXPECT_EQ(PreferredPlatform(QString(), QStringLiteral("wayland-0"), QString()), QString()) << "no X server";
    EXPECT_EQ(PreferredPlatform(QString(), QString(), QStringLiteral(":0")), QString()) << "plain X";
}

namespace {

// The key speed table: WPM and its levels.
struct Row {
    // A speed with the inclusive range of levels that map to it.
    int wpm, low, high;
};
// The 44 rows cover levels 0 to 255 with no gap or overlap. Some speeds, such as 39 and 43, have
// no row.
const Row kRows[] = {
    {6, 0, 4},      {7, 5, 9},      {8, 10, 13},    {9, 14, 18},    {10, 19, 23},   {11, 24, 27},   {12, 28, 32},
    {13, 33, 37},   {14, 38, 41},   {15, 42, 46},   {16, 47, 51},   {17, 52, 56},   {18, 57, 60},   {19, 61, 64},
    {20, 65, 69},   {21, 70, 74},   {22, 75, 78},   {23, 79, 82},   {24, 83, 87},   {25, 88, 92},   {26, 93, 97},
    {27, 98, 103},  {28, 104, 106}, {29, 107, 109}, {30, 110, 116}, {31, 117, 120}, {32, 121, 124}, {33, 125, 129},
    {34, 130, 133}, {35, 134, 138}, {36, 139, 143}, {37, 144, 148}, {38, 149, 154}, {40, 155, 160}, {41, 161, 167},
    {42, 168, 174}, {44, 175, 181}, {46, 182, 189}, {48, 190, 198}, {50, 199, 207}, {52, 208, 218}, {54, 219, 229},
    {57, 230, 241}, {60, 242, 255},
};

}  // namespace

TEST(ConvertKeySpeed, EveryLevelGivesTheWpmOfItsRow) {
    // Each expected value is found by scanning the table; every level falls in exactly one row.
    for (int level = 0; level <= 255; ++level) {
        int wpm = 0;
        for (const Row& r : kRows)
            if (level >= r.low && level <= r.high) wpm = r.wpm;
        EXPECT_EQ(ConvertKeySpeed(level, false), wpm) << "level " << level;
    }
    // Levels outside 0 to 255 give 0.
    EXPECT_EQ(ConvertKeySpeed(256, false), 0);
    EXPECT_EQ(ConvertKeySpeed(-1, false), 0);
    EXPECT_EQ(ConvertKeySpeed(70, false), 21);
}

TEST(ConvertKeySpeed, EveryWpmGivesTheMiddleOfTheNearestRow) {
    for (int wpm = 6; wpm <= 60; ++wpm) {
        // The nearest row, the slower one on a tie.
        const Row* best = nullptr;
        for (const Row& r : kRows)
            if (!best || std::abs(r.wpm - wpm) < std::abs(best->wpm - wpm)) best = &r;
        const int level = ConvertKeySpeed(wpm, true);
        // The middle uses integer division. For 20 WPM the row is 65..69, giving 65 + 4 / 2 = 67.
        EXPECT_EQ(level, best->low + (best->high - best->low) / 2) << wpm << " WPM";
        // What is sent comes back as that row's speed, never as 6 WPM for a speed between rows.
        EXPECT_EQ(ConvertKeySpeed(level, false), best->wpm) << wpm << " WPM";
    }
    EXPECT_EQ(ConvertKeySpeed(20, true), 67);
    EXPECT_EQ(ConvertKeySpeed(39, true), ConvertKeySpeed(38, true)) << "a tie goes to the slower row";
    EXPECT_EQ(ConvertKeySpeed(43, true), ConvertKeySpeed(42, true));
    // 59 is one away from 60 and two away from 57, so it takes the 60 row.
    EXPECT_EQ(ConvertKeySpeed(59, true), ConvertKeySpeed(60, true));
    // Speeds outside 6 to 60 give level 0.
    EXPECT_EQ(ConvertKeySpeed(5, true), 0);
    EXPECT_EQ(ConvertKeySpeed(61, true), 0);
}

TEST(ConvertPitch, EveryLevelAndEveryHertzValue) {
    // Level 255 gives 255 * 5 + 300 = 1575 Hz.
    for (int level = 0; level <= 255; ++level) EXPECT_EQ(ConvertPitch(level, false), level * 5 + 300);
    for (int hz = 300; hz <= 900; ++hz) {
        const int level = ConvertPitch(hz, true);
        // For example, 302 Hz gives 302 / 5 - 60 = 0, which comes back as 300.
        EXPECT_EQ(level, hz / 5 - 60) << hz;
        // A pitch off the 5 Hz steps comes back as the step below it.
        EXPECT_EQ(ConvertPitch(level, false), hz - hz % 5) << hz;
    }
    EXPECT_EQ(ConvertPitch(600, true), 60);
    EXPECT_EQ(ConvertPitch(0, true), 0);
    // 100 / 5 - 60 would be -40; the conversion gives 0 instead.
    EXPECT_EQ(ConvertPitch(100, true), 0) << "never negative";
}

TEST(ClockTexts, OnlyWholeTimesAndOffsetsAreSent) {
    struct Case {
        const char* text;
        bool time;
    } times[] = {{"00:00", true}, {"23:59", true}, {"12:05", true}, {"24:00", false}, {"12:60", false},
                 {"1_:05", false}, {"12:5", false}, {"", false},     {"12-05", false}, {"99:99", false}};
    for (const Case& c : times) EXPECT_EQ(IsValidClockTime(QString::fromLatin1(c.text)), c.time) << c.text;
    struct Offset {
        const char* text;
        bool ok;
    } offsets[] = {{"+ 00:00", true},  {"- 05:30", true},  {"- 23:59", true},  {"+ 05:60", false},
                   {"- 05:99", false}, {"+ 24:00", false}, {"  05:30", false}, {"+ __:__", false},
                   {"+05:30", false},  {"- 5:30", false}};
    for (const Offset& c : offsets) EXPECT_EQ(IsValidClockOffset(QString::fromLatin1(c.text)), c.ok) << c.text;
}
