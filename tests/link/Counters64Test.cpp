// The 64-bit counters and the byte and speed texts.
#include "Counters64.h"
#include "National.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>

namespace {

// The cast to 32 bits keeps the low half. In to64 the high half is widened before the shift,
// because shifting a 32-bit value by 32 is undefined.
Counter64 from64(uint64_t v) { return MakeCounter64(uint32_t(v >> 32), uint32_t(v)); }
uint64_t to64(const Counter64 &c) { return (uint64_t(c.High) << 32) | c.Low; }

constexpr uint64_t Max64 = ~uint64_t(0);

} // namespace

TEST(Counter64, MakeTakesTheHighHalfFirstAndStoresTheLowHalfFirst)
{
    EXPECT_EQ(to64(MakeCounter64(0, 102400000)), 102400000u);
    EXPECT_EQ(to64(MakeCounter64(1, 0)), 4294967296u);
    const Counter64 c = MakeCounter64(0x11223344, 0x55667788);
    // The copy reads the halves in memory order, low half first; the size check rules out padding
    // between or after them.
    uint32_t halves[2];
    static_assert(sizeof halves == sizeof c);
    std::memcpy(halves, &c, sizeof c);
    EXPECT_EQ(halves[0], 0x55667788u);
    EXPECT_EQ(halves[1], 0x11223344u);
}

// The counter is divided in place and the remainder returned. In 0x3FFFFFFFF / 4 the high half 3
// gives 0 and its remainder 3 must carry into the low half. Max64 / 0xFFFFFFFF is 4294967297, a
// quotient that needs both halves.
TEST(Counter64, DivModIsExactOverTheWholeRange)
{
    struct Case { uint64_t value; uint32_t divisor; uint64_t quotient; uint32_t remainder; };
    const Case cases[] = {
        {4294967296u, 10, 429496729u, 6},
        {Max64, 1024000, 18014398509481u, uint32_t(Max64 % 1024000)},
        {Max64, 10, Max64 / 10, 5},
        {Max64, 0xFFFFFFFFu, Max64 / 0xFFFFFFFFu, 0},
        {0x00000003FFFFFFFFu, 4, 0xFFFFFFFFu, 3},
        {0, 7, 0, 0},
        {12345, 1, 12345, 0},
    };
    for (const Case &c : cases) {
        Counter64 v = from64(c.value);
        EXPECT_EQ(DivModCounter64(v, c.divisor), c.remainder) << c.value << " / " << c.divisor;
        EXPECT_EQ(to64(v), c.quotient) << c.value << " / " << c.divisor;
    }
}

TEST(Counter64, ToStrGivesPlainDecimalFigures)
{
    struct Case { uint64_t value; const char *text; };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {4294967296u, "4294967296"},
        {Max64, "18446744073709551615"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Counter64ToStr(from64(c.value)), QString::fromLatin1(c.text));
}

TEST(Counter64, CompareIsUnsignedAndHighHalfFirst)
{
    struct Case { Counter64 a, b; int32_t result; };
    // The braces give the low half first, so the first pair is 4294967295 against 4294967296. The
    // pairs around 0x80000000 would come out reversed if a half were compared as signed.
    const Case cases[] = {
        {{0xFFFFFFFFu, 0}, {0, 1}, -1},
        {{0, 1}, {0xFFFFFFFFu, 0}, 1},
        {{5, 3}, {5, 3}, 0},
        {{0, 0x80000000u}, {0, 0x7FFFFFFFu}, 1},
        {{0x80000000u, 0}, {0x7FFFFFFFu, 0}, 1},
        {{1, 0}, {2, 0}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareCounter64(c.a, c.b), c.result) << to64(c.a) << " vs " << to64(c.b);
}

// Characters are counted, not digits: the sign in "-123" is a fourth character and gets a blank
// after it.
TEST(Counter64, GroupThousandsPutsBlanksBeforeEachGroupOfThreeFromTheRight)
{
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"", ""}, {"1", "1"}, {"12", "12"}, {"123", "123"}, {"1234", "1 234"},
        {"123456", "123 456"}, {"1234567", "1 234 567"},
        {"18446744073709551615", "18 446 744 073 709 551 615"}, {"-123", "- 123"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupThousands(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Counter64, FormatBytesChangesUnitAtOneHundredOfTheNextUnit)
{
    struct Case { uint64_t value; const char *text; };
    // The limits are 100 * 1024 = 102400 for Kb and 100 * 1024000 = 102400000 for Mb. Fractions
    // are cut off: 102399999 / 1024 is 99999.99 and shows as 99 999.
    const Case cases[] = {
        {0, "0 b"},
        {102399, "102 399 b"},
        {102400, "100 Kb"},
        {1048576, "1 024 Kb"},
        {102399999, "99 999 Kb"},
        {102400000, "100 Mb"},
        {4294967296u, "4 194 Mb"},
        {Max64, "18 014 398 509 481 Mb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatBytes(from64(c.value)), QString::fromLatin1(c.text)) << c.value;
}

class FormatSpeedTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        // The separator is shared by the whole program, so the old one is kept and put back after
        // each test.
        saved = DecimalSeparator();
        SetDecimalSeparator(QChar::fromLatin1(GetParam()));
    }
    void TearDown() override { SetDecimalSeparator(saved); }
    QChar saved;
};

TEST_P(FormatSpeedTest, TwoDecimalsRoundedHalfUpWithTheNationalSeparator)
{
    struct Case { int32_t speed; const char *text; };   // "." stands for the separator
    // Kb/s starts above 1024 and Mb/s above 1024000, not at them. 2000 / 1024 = 1.953 gives 1.95,
    // and 1152 / 1024 = 1.125 rounds up to 1.13. Negative speeds stay in b/s, and no figures are
    // grouped.
    const Case cases[] = {
        {0, "0 b/s"},
        {1024, "1024 b/s"},
        {1025, "1.00 Kb/s"},
        {2000, "1.95 Kb/s"},
        {1024000, "1000.00 Kb/s"},
        {1024001, "1.00 Mb/s"},
        {1536000, "1.50 Mb/s"},
        {123456789, "120.56 Mb/s"},
        {-1, "-1 b/s"},
        {-2000000, "-2000000 b/s"},
        {1152, "1.13 Kb/s"},          // exactly 1.125
        {1029, "1.00 Kb/s"},          // 1.0048...
        {1030, "1.01 Kb/s"},          // 1.0058...
        {2147483647, "2097.15 Mb/s"},
    };
    const QChar separator = QChar::fromLatin1(GetParam());
    for (const Case &c : cases) {
        QString expected = QString::fromLatin1(c.text);
        expected.replace(u'.', separator);
        EXPECT_EQ(FormatSpeed(c.speed), expected) << c.speed;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatSpeedTest, ::testing::Values('.', ','),
                         [](const auto &info) { return info.param == '.' ? "Point" : "Comma"; });
