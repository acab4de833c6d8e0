// What the shipped converters share: splitting a row text by counting the
// columns, the table of open saves behind the handles, and the columns of
// the grid being written.
#pragma once

#include "ConverterPlugin.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace converter {

// The texts of a row of columnCount columns: each up to its NUL; nothing
// beyond the last column's NUL is read.
inline std::vector<std::string> splitRow(const char *row, int32_t columnCount)
{
    std::vector<std::string> fields;
    if (row == nullptr)
        return fields;
    for (int32_t i = 0; i < columnCount; ++i) {
        const size_t n = std::strlen(row);
        fields.emplace_back(row, n);
        row += n + 1;
    }
    return fields;
}

struct Column {
    int alignment = PLM_ALIGN_LEFT;
    int width = 0;
    std::string caption;
};

inline std::vector<Column> takeColumns(const PlmColumn *const *columns, int32_t count)
{
    std::vector<Column> out;
    for (int32_t i = 0; columns != nullptr && i < count; ++i) {
        const PlmColumn *c = columns[i];
        if (c == nullptr) {
            out.push_back(Column{});
            continue;
        }
        const size_t n = strnlen(c->Text, sizeof c->Text);
        out.push_back(Column{c->Alignment, c->Width, std::string(c->Text, n)});
    }
    return out;
}

// Copies text into a getinfo buffer of PLM_INFO_SIZE bytes.
inline void info(char *buffer, const char *text)
{
    if (buffer == nullptr)
        return;
    std::strncpy(buffer, text, PLM_INFO_SIZE - 1);
    buffer[PLM_INFO_SIZE - 1] = '\0';
}

inline void write(std::FILE *f, const std::string &s)
{
    std::fwrite(s.data(), 1, s.size(), f);
}

// Open saves by handle (0, 1, 2, ...). A Save has a member std::FILE *file.
template <class Save>
class Saves {
public:
    // Creates the file, writes the preamble and opens a save on it; -1 when
    // the file cannot be created.
    int32_t begin(const char *fileName, const std::string &preamble = std::string())
    {
        if (fileName == nullptr)
            return -1;
        std::FILE *f = std::fopen(fileName, "wb");
        if (!f)
            return -1;
        write(f, preamble);
        auto save = std::make_unique<Save>();
        save->file = f;
        const int32_t h = m_next++;
        m_saves[h] = std::move(save);
        return h;
    }
    // Writes the closing text and closes the file; -1 for an unknown handle,
    // a write that failed on the way (a full disk) or a failed close.
    int32_t end(int32_t handle, const std::string &closing = std::string())
    {
        std::unique_ptr<Save> s = take(handle);
        if (!s)
            return -1;
        write(s->file, closing);
        const bool written = std::fflush(s->file) == 0 && std::ferror(s->file) == 0;
        return std::fclose(s->file) == 0 && written ? 0 : -1;
    }
    Save *find(int32_t handle)
    {
        const auto it = m_saves.find(handle);
        return it == m_saves.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<Save> take(int32_t handle)
    {
        const auto it = m_saves.find(handle);
        if (it == m_saves.end())
            return nullptr;
        std::unique_ptr<Save> s = std::move(it->second);
        m_saves.erase(it);
        return s;
    }

private:
    std::map<int32_t, std::unique_ptr<Save>> m_saves;
    int32_t m_next = 0;
};

} // namespace converter
