// The program's numbered message table: 26 texts with IDs from 1 to 45.
// LoadStr gives the text of an ID (empty for an ID without an entry);
// FmtLoadStr uses it as a format for "%s" (text) and "%d" (integer)
// arguments, in order, and cuts the result at 255 characters.
#pragma once

#include <QString>
#include <initializer_list>
#include <variant>

QString LoadStr(int id);

using TFormatArg = std::variant<QString, long long>;
QString FmtLoadStr(int id, std::initializer_list<TFormatArg> args);
// The same formatting for a format of one's own.
QString FormatText(const QString &format, std::initializer_list<TFormatArg> args);

// The IDs the program uses.
enum TMessageId {
    msgProductName = 1,
    msgWrongPrintPages = 2,
    msgSearchNotFound = 3,
    msgDirections = 10,
    msgSpeed = 11,
    msgSent = 12,
    msgReceived = 13,
    msgLoad = 14,
    msgConnecting = 20,
    msgConnectionActive = 21,
    msgConnectionNotActive = 22,
    msgTransmitting = 23,
    msgDisconnected = 24,
    msgReconnectAfter = 25,
    msgServerNotFound = 30,
    msgTimeout = 31,
    msgResetWhileLinking = 32,
    msgReceiveError = 33,
    msgWrongAnswer = 34,
    msgRulesNotSet = 35,
    msgFileExists = 40,
    msgFileOpenError = 41,
    msgNoConverters = 42,
    msgWrongPort = 43,
    msgCannotDeleteCurrent = 44,
    msgDeleteProfile = 45,
};
