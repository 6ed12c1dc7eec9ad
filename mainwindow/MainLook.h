#pragma once
// How the main window looks on screen: its tooltips, the step buttons lined up with the digits
// of the frequency display, the LED-bar meters and their ranges, and the colour scheme on the
// window and on the pages of its tab control.
#include "controls/ColourScheme.h"

#include <QIcon>
#include <QList>
#include <QRect>

#include <utility>

class CMyFontDialog;
class CNumEdit;
class CPeakMeterCtrl;
class CToolTipLoc;
class QTabWidget;
class QWidget;

namespace vyx {

// The tooltips of the main window, (control id, string id) in the order they are added: the
// first part when the tooltip is made, the rest once the captions are set.
const QList<std::pair<int, int>>& mainToolTipsFirst();
const QList<std::pair<int, int>>& mainToolTipsAfterCaptions();
// Adds one part of them; controls the window lacks are left out. Returns how many were added.
int addMainToolTips(CToolTipLoc& tip, const CMyFontDialog& window, bool afterCaptions);

// The step buttons: "+" (up) and "-" (down) of 1 Hz, 10 Hz, ... 100 MHz, index 0 = 1 Hz.
constexpr int kStepUpButtons[9] = {1210, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1219};
constexpr int kStepDownButtons[9] = {1211, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227};

// Where the display draws digit `index` (0 = 1 Hz) of a nine-digit frequency, in the display's
// coordinates: the display is right aligned, so the place depends on its font and width only.
QRect digitRect(const CNumEdit& display, int index);
// Puts each "+" button right over its digit of the main display 1000 and its "-" button right
// under it, as wide as the digit; keeps doing so when the display's font or size changes.
void lineUpStepButtons(CMyFontDialog& window);

// The five meters over the placeholders 1164 (SIG) to 1168 (ALC); null where one is missing.
QList<CPeakMeterCtrl*> createMeters(CMyFontDialog& window, const ColourScheme& scheme);
// The range of meter 0..4 for the offset and divisor that turn the radio's 0..255 levels into
// meter values: SIG in S units from S 0 to S 9+60 (0..15), the transmit meters over what
// level 255 gives (SWR one more, as it is shown one up).
std::pair<int, int> meterRange(int meter, int sMeterOffset, int sMeterDivisor);

// The program's icon (a transceiver's front): the main window's, and the compact window's in its
// place.
QIcon programIcon();

// The scheme on the window: its background and the controls that lie directly on it, by class.
// The tab control, its pages and the controls inside them keep the desktop's colours.
void applyMainWindowColours(QWidget& window, const ColourScheme& scheme, bool startingUp);

}  // namespace vyx
