// TSearchParams: the parameters of the grid's find (TDataGrid::Find). The
// find dialog and the main window fill them and hand them through a group
// window to its grid. The flag values are stored in the profile
// ("srchflags"), so they never change.
#pragma once

#include <QString>
#include <cstdint>

constexpr uint32_t sfCaseSensitive = 1;   // letters compared as they are
constexpr uint32_t sfWordsOnly = 2;       // the text stands as a whole word
constexpr uint32_t sfForward = 4;         // down the table (else up)
constexpr uint32_t sfFromCursor = 8;      // from the selected row (else from the first or last)
constexpr uint32_t sfAllGroups = 16;      // on through the other groups (the main window's driver)

struct TSearchParams {
    QString SearchText;         // at most 255 characters
    uint32_t SearchFlags = 0;
};
