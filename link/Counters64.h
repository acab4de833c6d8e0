// Counter64: the unsigned 64-bit byte counters of courses and groups, held as
// two 32-bit halves (low half first, as the protocol library writes them),
// and the texts the windows show for byte totals and speeds.
//
// Everything here is a pure function without state and may be called from
// any thread; FormatSpeed reads the decimal separator that the platform
// fixed at start.
#pragma once

#include <QString>
#include <cstdint>

struct Counter64 {
    uint32_t Low = 0;
    uint32_t High = 0;
};

// The high half FIRST, then the low half.
Counter64 MakeCounter64(uint32_t High, uint32_t Low);

// Replaces Value by Value div Divisor and returns Value mod Divisor.
// Divisor must not be 0.
uint32_t DivModCounter64(Counter64 &Value, uint32_t Divisor);

// Decimal figures without sign, separators or leading zeros ("0" for 0).
QString Counter64ToStr(const Counter64 &Value);

// -1 when A < B, 0 when equal, 1 when A > B.
int32_t CompareCounter64(const Counter64 &A, const Counter64 &B);

// One blank before every group of three characters counted from the right
// ("1234567" gives "1 234 567"); every character counts, a sign too. The
// text must not be longer than 192 characters.
QString GroupThousands(const QString &S);

// A byte count with its unit: "b", "Kb" (÷ 1024) from 102,400 on, "Mb"
// (÷ 1,024,000) from 102,400,000 on; whole units, figures grouped by three.
QString FormatBytes(const Counter64 &Value);

// A speed in bytes per second with its unit: "b/s" up to 1024, "Kb/s" above
// 1024, "Mb/s" above 1,024,000; the divided values with two decimals,
// rounded half up, and the platform's decimal separator.
QString FormatSpeed(int32_t Speed);
