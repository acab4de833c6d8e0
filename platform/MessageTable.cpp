/*
 * Looks a text up by its number in a constant table and fills its placeholders from an argument
 * list. FmtLoadStr chains the two steps: LoadStr supplies the format, and FormatText expands it
 * and shortens the result with CutText. An unknown ID gives an empty format and raises no error.
 */
#include "MessageTable.h"

#include "Texts.h"

namespace {

struct Entry {
    int id;
    const char *text;
};

// The texts stand exactly as the program shows them, misspellings included.
constexpr Entry Table[] = {
    {1, "Pelmaro Client"},
    {2, "Wrong print pages list."},
    {3, "Search string '%s' not found."},
    {10, "Directions: %d"},
    {11, "Speed: %s"},
    {12, "Sent: %s"},
    {13, "Received: %s"},
    {14, "Load:"},
    {20, "Connecting to server..."},
    {21, "Connection is active"},
    {22, "Connection is not active"},
    {23, "Transmitting."},
    {24, "Disconnected."},
    {25, ": Reconnect after %d sec."},
    {30, "Server not found. Check address and try againg."},
    {31, "Operation timeout"},
    {32, "Connection reset while linking to server"},
    {33, "Data receive error"},
    {34, "Wrong ansver"},
    {35, "Rules are not set"},
    {40, "File %s is already exist. Overwrite?"},
    {41, "File open/create error."},
    {42, "Text format converter plugings are not found."},
    {43, "Wrong server port value."},
    {44, "Current profile cannot be deleted."},
    {45, "Delete profile '%s'?"},
};

} // namespace

QString LoadStr(int id)
{
    // The IDs have gaps, so an ID cannot serve as an index into the table.
    for (const Entry &e : Table)
        if (e.id == id)
            return QString::fromUtf8(e.text);
    return QString();
}

QString FormatText(const QString &format, std::initializer_list<TFormatArg> args)
{
    QString out;
    auto arg = args.begin();
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end has no letter after it and is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar spec = format.at(i + 1);
        if (spec == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Just the "%" is copied here; the next round copies the letter as ordinary text, so "%x"
        // stays "%x".
        if (spec != u's' && spec != u'd') {
            out += c;
            continue;
        }
        ++i;
        // The placeholder is already skipped: "%s of %s" with the one argument "a" gives "a of ".
        if (arg == args.end())
            continue;   // a missing argument gives nothing
        // The argument's own type decides, not the letter: a number given for "%s" is written in
        // decimal.
        if (const QString *s = std::get_if<QString>(&*arg))
            out += *s;
        else
            out += QString::number(std::get<long long>(*arg));
        ++arg;
    }
    return CutText(out);
}

QString FmtLoadStr(int id, std::initializer_list<TFormatArg> args)
{
    return FormatText(LoadStr(id), args);
}
