// Search of one folder for a file-name pattern ("*" and "?"), in which
// letter case does not matter. Hidden entries (names beginning with ".") are
// not delivered; directories are, marked as such, for the caller to skip.
// Entries come in the order the file system lists them.
#pragma once

#include <QString>
#include <vector>

struct TSearchRec {
    QString Name;     // the entry's name without its folder
    bool Directory = false;
};

// folderAndPattern is the folder followed directly by the pattern, as the
// system joins them ("/home/plm/????????.INI"). A folder that cannot be read
// gives no entries.
std::vector<TSearchRec> FindFiles(const QString &folderAndPattern);

// True when the name matches the pattern without regard to letter case.
bool MatchesPattern(const QString &name, const QString &pattern);
