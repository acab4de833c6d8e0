// A small owner for the data grid in tests: rows of field texts and a 64-bit
// key per row. Its comparison is that of the group window (Row2 against
// Row1), counting calls; selections are recorded.
#pragma once

#include "DataGrids.h"

#include <QString>
#include <cstdint>
#include <vector>

struct GridOwner {
    std::vector<std::vector<QString>> Rows;
    std::vector<int64_t> Keys;
    std::vector<int32_t> Selected;   // data rows passed to OnRowSelect
    int64_t Compares = 0;

    void attach(TDataGrid &grid)
    {
        grid.OnGetFields = [this](TObject *, int32_t row, TDGLine *line) {
            const auto &r = Rows.at(size_t(row));
            for (int32_t i = 0; i < line->FieldCount() && size_t(i) < r.size(); ++i)
                line->SetField(i, r[size_t(i)]);
        };
        grid.OnCompare = [this](TObject *, int32_t row1, int32_t row2, int32_t, int32_t &result) {
            ++Compares;
            const int64_t a = Keys.at(size_t(row1)), b = Keys.at(size_t(row2));
            result = b < a ? -1 : (b > a ? 1 : 0);
        };
        grid.OnRowSelect = [this](TObject *, int32_t row) { Selected.push_back(row); };
    }

    // Rows "name<i>" with the given keys.
    void setKeys(const std::vector<int64_t> &keys)
    {
        Keys = keys;
        Rows.clear();
        for (size_t i = 0; i < keys.size(); ++i)
            Rows.push_back({QStringLiteral("name%1").arg(i), QString::number(keys[i])});
    }
};

inline void addColumns(TDataGrid &grid, std::initializer_list<int> widths)
{
    for (int w : widths)
        grid.Columns().Add()->SetWidth(w);
}
