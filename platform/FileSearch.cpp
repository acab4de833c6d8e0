/*
 * Lists the entries of one folder whose names fit a wildcard pattern. FindFiles splits its
 * argument at the last slash, reads the folder entry by entry and asks MatchesPattern about each
 * name. MatchesPattern walks name and pattern together and goes back to the latest star on a
 * mismatch.
 */
#include "FileSearch.h"

#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

bool MatchesPattern(const QString &name, const QString &pattern)
{
    // "*" any run of characters, "?" exactly one character (code point),
    // everything else itself without regard to case.
    const QList<uint> n = name.toCaseFolded().toUcs4();
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    // star is the place of the latest "*" and mark the first name character not yet given to it.
    // "aab" against "*ab" fails at the second "a", gives the star one character and then fits.
    qsizetype i = 0, j = 0, star = -1, mark = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == '?' || (p[j] != '*' && p[j] == n[i]))) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == '*') {
            star = j++;
            mark = i;
        } else if (star >= 0) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over stand for empty runs, so "a*" fits "a".
    while (j < p.size() && p[j] == '*')
        ++j;
    return j == p.size();
}

std::vector<TSearchRec> FindFiles(const QString &folderAndPattern)
{
    // Without a slash this is -1, so the whole argument becomes the pattern and the current folder
    // is read.
    const int slash = int(folderAndPattern.lastIndexOf(u'/'));
    const QString folder = slash >= 0 ? folderAndPattern.left(slash + 1) : QStringLiteral("./");
    const QString pattern = folderAndPattern.mid(slash + 1);
    std::vector<TSearchRec> found;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (dirent *e = readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name.startsWith(u'.'))
            continue;
        if (!MatchesPattern(name, pattern))
            continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a directory; when it fails,
        // the entry is still delivered, as no directory.
        const bool isDir = stat(QFile::encodeName(folder + name).constData(), &st) == 0 &&
                           S_ISDIR(st.st_mode);
        found.push_back(TSearchRec{name, isDir});
    }
    closedir(dir);
    return found;
}
