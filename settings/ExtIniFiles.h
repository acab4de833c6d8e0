// Settings files: sections of keys holding one text value each, stored as
// UTF-8 INI text ("[section]" lines and "key=value" lines).
#pragma once

#include "Events.h"
#include "Geometry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class TStringList;
struct IniFileState;
struct IniChange;

// TIniFile: one settings file. Every operation acts on the file itself: a
// read sees the file as it is now (what this process last read of it is
// used again while the file is still the same: same file, size and change
// times), a write has reached the file (atomically: a temporary file in the
// same folder, then a rename; in place when the folder takes no new file)
// before it returns, so several objects on one file see each other's writes
// at once. Writers, in threads or processes, take turns by a lock on the
// file, so none loses another's key; readers never wait on a writer that
// waits for the lock. A write that would change nothing never touches the
// file and never fails. A write through a symbolic link changes the file it
// leads to and keeps the link; a rewrite keeps the file's mode, and its
// owner and group where the process may set them. Freeing the object makes
// the writes durable (fsync). Inside an IniWriteBatch writes gather instead
// (see there).
//
// Files not written by us read without error: a leading byte order mark is
// no part of the text; blanks around a section header, around a key and
// around "=" are no part of the name, the key or its value; lines before
// the first section and lines without "=" belong to no key; a section that
// appears several times is one section; of a key that appears several
// times the first one counts. A write changes only the lines of its key or
// section (a key that holds the value already stays as it is written);
// every other byte of the file stays as it was. Names compare exactly.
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

    // The message of a refused write: "Write Error.".
    static QString WriteErrorMessage();

protected:
    [[noreturn]] virtual void RaiseIniError(const QString &message) const;

private:
    // The state of the file the name leads to now, as fresh as the file;
    // none when the name leads nowhere (a loop of links).
    std::shared_ptr<IniFileState> currentState();
    void change(const IniChange &change);

    QString m_fileName;
    QByteArray m_path;
    std::mutex m_stateMutex;               // guards m_state
    std::shared_ptr<IniFileState> m_state; // of the file last reached through the name
};

// IniWriteBatch: while one lives in a thread, the writes that thread makes
// through any TIniFile are gathered per file instead of reaching the file
// one by one: every read in the process sees them at once, and when the
// outermost batch of the thread ends they reach each file as one atomic
// rewrite, merged with whatever other writers put into the file meanwhile,
// so no key is lost. Inside a batch the thread looks at each file once, at
// its first use, and works on that view until the end. A crash before the
// end loses at most the batch, never leaves a half-written file. A write
// that the file refuses raises nothing inside a batch: it is not made (reads
// go on seeing the file's value), and End names the file. A write outside
// any batch to a file with gathered writes takes them along at once, and so
// does freeing a TIniFile of that file.
class IniWriteBatch {
public:
    IniWriteBatch();
    ~IniWriteBatch();   // ends the batch when End was not called
    IniWriteBatch(const IniWriteBatch &) = delete;
    IniWriteBatch &operator=(const IniWriteBatch &) = delete;

    // Ends the batch. The outermost batch writes what was gathered and
    // gives the names of the files that refused a write since it began
    // (each once); an inner one leaves that to the outermost and gives none.
    QStringList End();

private:
    bool m_ended = false;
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
