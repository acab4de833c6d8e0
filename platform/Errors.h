// The system's exceptions: each carries the message shown to the user.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A settings file that cannot be opened or written.
class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

// A text that cannot be converted to a value.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The content of a masked edit field does not fit its mask.
class EEditTextInvalid : public Exception {
public:
    using Exception::Exception;
};
