/*
 * A QSlider preset to 0 to 10 with single steps, whose valueChanged signal is passed on as
 * OnChange.
 */
#include "TrackBars.h"

TTrackBar::TTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 10);
    setValue(0);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setSingleStep(1);
    setPageStep(1);
    connect(this, &QSlider::valueChanged, this, [this](int) { Raise(OnChange, this); });
}

void TTrackBar::SetFrequency(int units)
{
    setTickInterval(units);
    update();
}
