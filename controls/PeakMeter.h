#pragma once
// CPeakMeterCtrl: a horizontal LED-bar meter. The bar is a row of segments over a range of
// values; a value lights the segments up to its share of the range (at least one for any value
// above the minimum). Lit segments take the normal colour, those beyond the "high" mark the
// high colour; unlit segments are drawn in the off colour on the meter's background.
#include <QColor>
#include <QWidget>

class CPeakMeterCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPeakMeterCtrl(QWidget* parent = nullptr);

    // The values the bar spans; a value outside is shown at the nearer end.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    // From this value on the segments take the high colour (the maximum + 1: never).
    void SetHighMark(int value);
    int HighMark() const { return high_; }
    void SetSegments(int count);
    int Segments() const { return segments_; }

    void SetValue(int value);
    int Value() const { return value_; }
    // Segments lit for the current value, and their share of the bar (0..1).
    int LitSegments() const;
    double LitShare() const { return segments_ > 0 ? double(LitSegments()) / segments_ : 0.0; }

    void SetBackgroundColour(const QColor& c);
    void SetColours(const QColor& normal, const QColor& high, const QColor& off);
    QColor BackgroundColour() const { return background_; }
    QColor NormalColour() const { return normal_; }
    QColor HighColour() const { return highColour_; }
    QColor OffColour() const { return off_; }

    QSize sizeHint() const override { return {200, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0;
    int max_ = 255;
    int high_ = 256;
    int segments_ = 30;
    int value_ = 0;
    QColor background_{80, 80, 80};
    QColor normal_{90, 230, 90};
    QColor highColour_{255, 0, 0};
    QColor off_{0, 0, 0};
};
