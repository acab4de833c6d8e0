// Settings files: sections of keys holding one text value each, stored as
// UTF-8 INI text ("[section]" lines and "key=value" lines).
#pragma once

#include "Events.h"
#include "Geometry.h"

#include <QString>
#include <functional>
#include <optional>

class TStringList;

// TIniFile: one settings file. Every operation acts on the file itself and
// keeps no copy: a read sees the file as it is now, a write has reached the
// file (atomically: a temporary file in the same folder, then a rename;
// in place when the folder takes no new file) before it returns, so several
// objects on one file see each other's writes at once. Writers, in threads
// or processes, take turns by a lock on the file, so none loses another's
// key; readers never wait. A write through a symbolic link changes the file
// it leads to and keeps the link. Freeing the object makes the writes
// durable (fsync).
//
// Files not written by us read without error: a leading byte order mark is
// no part of the text; blanks around a key and around "=" are no part of
// the key or its value; lines before the first section and lines without
// "=" belong to no key; a section that appears several times is one
// section; of a key that appears several times the first one counts. A
// write changes only the lines of its key or section; every other byte of
// the file stays as it was. Names compare exactly.
// Errors: EIniFileError "Cannot open ini-file." from the constructor,
// "Write Error." from a write to a file the process may not write or that
// the file system refuses (the file then stays as it was); reads never fail.
class TIniFile : public TObject {
public:
    // Opens the file, creating it empty when it does not exist (a link that
    // leads to no file yet gets its file at the first write).
    explicit TIniFile(const QString &FileName);
    ~TIniFile() override;
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    virtual void DeleteKey(const QString &Section, const QString &Key);
    virtual void EraseSection(const QString &Section);
    virtual QString ReadString(const QString &Section, const QString &Key, const QString &Default);
    // A value that is no decimal 32-bit integer gives Default.
    virtual int ReadInteger(const QString &Section, const QString &Key, int Default);
    virtual bool ReadBool(const QString &Section, const QString &Key, bool Default);
    // Adds the section's key names (ReadSection) or its "key=value" entries
    // whose value is not empty (ReadSectionValues) to List.
    virtual void ReadSection(const QString &Section, TStringList &List);
    virtual void ReadSectionValues(const QString &Section, TStringList &List);
    virtual void WriteString(const QString &Section, const QString &Key, const QString &Value);
    virtual void WriteInteger(const QString &Section, const QString &Key, int Value);
    virtual void WriteBool(const QString &Section, const QString &Key, bool Value);

protected:
    [[noreturn]] virtual void RaiseIniError(const QString &message) const;

private:
    // The file's new content made from its present one; none: no change.
    using ContentChange = std::function<std::optional<QByteArray>(const QByteArray &)>;
    QByteArray readContent() const;
    // Applies the change while this writer holds the file's lock.
    void changeContent(const ContentChange &change);

    QString m_fileName;
    QByteArray m_writtenTo;   // the file a write went to, made durable at the end
};

// TExtIniFile: a settings file that also stores rectangles as
// "left,bottom,right,top".
class TExtIniFile : public TIniFile {
public:
    using TIniFile::TIniFile;

    // Default for a missing key or a text that is not a valid rectangle.
    TRect ReadRect(const QString &Section, const QString &Key, const TRect &Default);
    void WriteRect(const QString &Section, const QString &Key, const TRect &Value);
};

QString RectToStr(const TRect &R);
// Raises EConvertError "Error conver string to values of rect <Text>".
TRect StrToRect(const QString &Text);

// A decimal 32-bit integer: an optional "-" and figures, nothing else.
bool StrToIntStrict(const QString &text, int &value);

void ExtIniFilesInit();
