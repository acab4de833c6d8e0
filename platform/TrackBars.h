// TTrackBar: a horizontal track bar with tick marks below. Its position
// always lies within Min..Max (a value set outside, or a range that no
// longer holds it, is clamped). OnChange is raised whenever the position
// changes, by the user or by the program, clamping included, and never
// when the position is set to the value it has.
#pragma once

#include "Events.h"

#include <QSlider>

class TTrackBar : public QSlider, public TObject {
    Q_OBJECT
public:
    // Min 0, Max 10, position 0, a tick mark every unit, page step 1.
    explicit TTrackBar(QWidget *parent = nullptr);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    void SetMin(int min) { setMinimum(min); }
    void SetMax(int max) { setMaximum(max); }
    // Replaces the range as a whole (one clamp of the position at most); a
    // maximum below the minimum becomes the minimum.
    void SetRange(int min, int max) { setRange(min, max); }
    void SetPosition(int position) { setValue(position); }

    // A tick mark every Frequency units.
    int Frequency() const { return tickInterval(); }
    void SetFrequency(int units);
    // The step of Page Up, Page Down and a click beside the handle.
    int PageSize() const { return pageStep(); }
    void SetPageSize(int units) { setPageStep(units); }

    TNotifyEvent OnChange;
};
