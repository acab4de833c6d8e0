// Converter to aligned plain text (UTF-8, LF line ends). The save's title
// and a blank line, then per grid its title, the column captions, a ruler of
// dashes under each column, the rows and a blank line. Each column is as
// many columns of a fixed-width font wide as its width on the screen gives
// (7 pixels a column) and at least as wide as its longest text, so nothing
// is cut; wide characters (East Asian, emoji) take two columns. Texts are
// placed left, right or centred as their column; a line break or another
// control character in a text is written as a blank, so that a row stays
// one line. Columns are parted by two blanks.
#include "ConverterSupport.h"
#include "DisplayWidth.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int PixelsPerCharacter = 7;

struct Save {
    std::FILE *file = nullptr;
    std::string title;
    std::vector<converter::Column> columns;
    std::vector<std::vector<std::string>> rows;
};

converter::Saves<Save> saves;
using converter::write;

std::string placed(const std::string &text, size_t width, int alignment)
{
    const size_t n = converter::displayWidth(text);
    const size_t pad = width > n ? width - n : 0;
    switch (alignment) {
    case PLM_ALIGN_RIGHT: return std::string(pad, ' ') + text;
    case PLM_ALIGN_CENTER: return std::string(pad / 2, ' ') + text + std::string(pad - pad / 2, ' ');
    default: return text + std::string(pad, ' ');
    }
}

std::string line(const std::vector<std::string> &cells, const std::vector<size_t> &widths,
                 const std::vector<converter::Column> &columns, bool captions)
{
    std::string out;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            out += "  ";
        const std::string &text = i < cells.size() ? cells[i] : std::string();
        out += placed(text, widths[i], captions ? PLM_ALIGN_LEFT : columns[i].alignment);
    }
    return out + "\n";
}

} // namespace

extern "C" {

PLM_CONVERTER_EXPORT int32_t getinfo(char *description, char *mask)
{
    converter::info(description, "Aligned plain text");
    converter::info(mask, "*.txt");
    return 0;
}

PLM_CONVERTER_EXPORT int32_t beginsave(const char *fileName, const char *title)
{
    return saves.begin(fileName, converter::oneLine(title ? title : "") + "\n\n");
}

PLM_CONVERTER_EXPORT int32_t begingrid(int32_t handle, const char *title, int32_t columnCount, int32_t,
                                       const PlmColumn *const *columns, int32_t, int32_t)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    s->title = converter::oneLine(title ? title : "");
    s->columns = converter::takeColumns(columns, columnCount);
    for (converter::Column &c : s->columns)
        c.caption = converter::oneLine(c.caption);
    s->rows.clear();
    return 0;
}

PLM_CONVERTER_EXPORT int32_t gridline(int32_t handle, const char *rowText)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    std::vector<std::string> row = converter::splitRow(rowText, int32_t(s->columns.size()));
    for (std::string &cell : row)
        cell = converter::oneLine(cell);
    s->rows.push_back(std::move(row));
    return 0;
}

PLM_CONVERTER_EXPORT int32_t endgrid(int32_t handle)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    std::vector<size_t> widths;
    std::vector<std::string> captions;
    for (size_t i = 0; i < s->columns.size(); ++i) {
        const converter::Column &c = s->columns[i];
        size_t w = std::max<size_t>(1, size_t(std::max(c.width, 0) / PixelsPerCharacter));
        w = std::max(w, converter::displayWidth(c.caption));
        for (const auto &row : s->rows)
            w = std::max(w, converter::displayWidth(row[i]));
        widths.push_back(w);
        captions.push_back(c.caption);
    }
    std::string out = s->title + "\n" + line(captions, widths, s->columns, true);
    std::vector<std::string> ruler;
    for (size_t w : widths)
        ruler.emplace_back(w, '-');
    out += line(ruler, widths, s->columns, true);
    for (const auto &row : s->rows)
        out += line(row, widths, s->columns, false);
    out += "\n";
    write(s->file, out);
    s->rows.clear();
    s->columns.clear();
    return 0;
}

PLM_CONVERTER_EXPORT int32_t endsave(int32_t handle)
{
    return saves.end(handle);
}

} // extern "C"
