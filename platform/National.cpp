/*
 * Holds three separators in optionals at file scope. A getter asks the system locale while its
 * optional is empty and returns the stored character afterwards, so a later change of the locale
 * is not noticed. A setter fills the same optional, and the getter then leaves the locale unread.
 */
#include "National.h"

#include <QLocale>
#include <optional>

namespace {

std::optional<QChar> g_decimal, g_date, g_time;

// Skips letters, digits and spaces: "dd.MM.yyyy" gives ".", and a format with nothing else in it
// gives the fallback.
QChar firstNonDigit(const QString &s, QChar fallback)
{
    for (QChar c : s)
        if (!c.isLetterOrNumber() && !c.isSpace())
            return c;
    return fallback;
}

} // namespace

QChar DecimalSeparator()
{
    if (!g_decimal) {
        const QString d = QLocale::system().decimalPoint();
        g_decimal = d.isEmpty() ? QChar(u'.') : d.at(0);
    }
    return *g_decimal;
}

QChar DateSeparator()
{
    if (!g_date)
        g_date = firstNonDigit(QLocale::system().dateFormat(QLocale::ShortFormat), u'/');
    return *g_date;
}

QChar TimeSeparator()
{
    if (!g_time)
        g_time = firstNonDigit(QLocale::system().timeFormat(QLocale::ShortFormat), u':');
    return *g_time;
}

void SetDecimalSeparator(QChar c) { g_decimal = c; }
void SetDateSeparator(QChar c) { g_date = c; }
void SetTimeSeparator(QChar c) { g_time = c; }
