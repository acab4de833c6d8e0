// Build step: writes the stored column block of the group window's table,
// the file named by the first argument, through the grid's own block writer.
// The window reads it back through the grid's block reader.
#include "DataGrids.h"

#include <QFile>
#include <cstdio>

namespace {

struct ColumnLayout {
    const char *title;
    int32_t width;
    int32_t alignment;
    bool canBeSorted;
};

// Index, title, width, alignment, sortable; all sizable and visible.
constexpr ColumnLayout groupColumns[] = {
    {"Course", 61, taLeftJustify, true},
    {"Send", 62, taRightJustify, true},
    {"Send ratio", 62, taLeftJustify, true},
    {"Receive", 62, taRightJustify, true},
    {"Receive ratio", 62, taLeftJustify, true},
    {"Load", 62, taLeftJustify, false},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-file\n", argv[0]);
        return 2;
    }
    TDGColumns columns;
    for (const ColumnLayout &c : groupColumns) {
        TDGColumn *column = columns.Add();
        column->SetText(QString::fromLatin1(c.title));
        column->SetWidth(c.width);
        column->SetAlignment(c.alignment);
        column->SetAllowSize(true);
        column->SetVisible(true);
        column->CanBeSorted = c.canBeSorted;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray block = writeDGColumnsBlock(columns);
    if (!out.open(QIODevice::WriteOnly) || out.write(block) != block.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
