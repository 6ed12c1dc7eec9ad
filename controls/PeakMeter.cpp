/*
 * Draws a segmented level bar from a range, a high mark, a segment count and a value. Each setter
 * stores its value and repaints only when the value changes. paintEvent recomputes the lit and
 * high segments from these fields.
 */
#include "controls/PeakMeter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

CPeakMeterCtrl::CPeakMeterCtrl(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget with the background first, so Qt does not need to clear
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CPeakMeterCtrl::SetRange(int minimum, int maximum) {
    // Keeps max_ - min_ at least 1; that difference is the divisor in LitSegments and in
    // paintEvent.
    if (maximum <= minimum) maximum = minimum + 1;
    if (minimum == min_ && maximum == max_) return;
    min_ = minimum;
    max_ = maximum;
    update();
}

void CPeakMeterCtrl::SetHighMark(int value) {
    if (value == high_) return;
    high_ = value;
    update();
}

void CPeakMeterCtrl::SetSegments(int count) {
    count = std::max(1, count);
    if (count == segments_) return;
    segments_ = count;
    update();
}

void CPeakMeterCtrl::SetValue(int value) {
    if (value == value_) return;
    value_ = value;
    update();
}

int CPeakMeterCtrl::LitSegments() const {
    const int v = std::clamp(value_, min_, max_);
    if (v <= min_) return 0;
    const double share = double(v - min_) / double(max_ - min_);
    // Example with range 0..255 and 30 segments: 128 gives 15.06, so 15 segments. A value of 1
    // gives 0.12, which rounds to 0 and is raised to 1, so any value above the minimum shows.
    return std::clamp(int(std::lround(share * segments_)), 1, segments_);
}

void CPeakMeterCtrl::SetBackgroundColour(const QColor& c) {
    if (c == background_) return;
    background_ = c;
    update();
}

void CPeakMeterCtrl::SetColours(const QColor& normal, const QColor& high, const QColor& off) {
    normal_ = normal;
    highColour_ = high;
    off_ = off;
    update();
}

void CPeakMeterCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    const QRect area = rect().adjusted(2, 2, -2, -2);
    // Each segment needs at least one pixel column.
    if (area.width() < segments_ || area.height() < 1) return;
    const int lit = LitSegments();
    // The first segment of the high colour: where the high mark falls on the bar.
    const double highShare = double(std::clamp(high_, min_, max_ + 1) - min_) / double(max_ - min_);
    const int firstHigh = int(std::floor(highShare * segments_ + 1e-9));
    // The +1 lets the last segment's gap fall just past the area. For a 196-pixel area, pitch is
    // 197/30 and the last segment ends exactly at area.right().
    const double pitch = double(area.width() + 1) / segments_;
    const int gap = pitch >= 4 ? 1 : 0;
    for (int i = 0; i < segments_; ++i) {
        const int x0 = area.left() + int(std::lround(i * pitch));
        const int x1 = area.left() + int(std::lround((i + 1) * pitch)) - gap;
        const QColor c = i < lit ? (i >= firstHigh ? highColour_ : normal_) : off_;
        p.fillRect(QRect(QPoint(x0, area.top()), QPoint(x1 - 1, area.bottom())), c);
    }
}
