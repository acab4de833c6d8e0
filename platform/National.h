// The national settings the program reads once at start: the decimal
// separator of the user's numeric locale, and the date and time separators.
#pragma once

#include <QChar>

QChar DecimalSeparator();
QChar DateSeparator();
QChar TimeSeparator();

// Replaces what was read (tests; a program reads the locale once).
void SetDecimalSeparator(QChar c);
void SetDateSeparator(QChar c);
void SetTimeSeparator(QChar c);
