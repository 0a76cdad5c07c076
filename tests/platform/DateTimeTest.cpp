// Date arithmetic, date and time texts, and the random generator.
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

TEST(DateTime, EncodesAndDecodesDayCounts)
{
    // serial counts days from 1899-12-30, and dow runs from 1 for Sunday to 7 for Saturday, so the
    // origin, a Saturday, is 7.
    struct Case {
        int y, m, d;
        double serial;
        int dow;
    } cases[] = {
        {1899, 12, 30, 0, 7},  {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},   {2000, 2, 29, 36585, 3},    {2024, 12, 31, 45657, 3},
        {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6}, {1800, 1, 1, -36522, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        // Decoding at 18:00 keeps clear of the day boundary; before the origin the fraction counts
        // away from zero, so it is subtracted, e.g. -693593 becomes -693593.75.
        DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d); // 18:00 of that day
        // Year, month and day are packed into one number so a failure shows the whole date at
        // once.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
        EXPECT_EQ(DayOfWeek(c.serial), c.dow) << c.serial;
    }
    // Before the origin the date part truncates towards zero and the time is the absolute fraction.
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    // -1.25 truncates to day -1, 1899-12-29, and its time is the absolute fraction 0.25 of a day,
    // 06:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    // A serial far beyond 9999-12-31 cannot be decoded and gives year 0.
    DecodeDate(1e12, y, m, d);
    EXPECT_EQ(y, 0);

    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    TDateTime out = 0;
    // Each tuple breaks one rule: 2023 is no leap year, years 0 and 10000 lie outside 1 to 9999,
    // there is no month 13, and April has 30 days.
    for (auto [yy, mm, dd] : {std::tuple{2023, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2000, 13, 1}, {2000, 4, 31}})
        EXPECT_FALSE(TryEncodeDate(yy, mm, dd, out)) << yy << mm << dd;
    try {
        EncodeDate(2023, 2, 29);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
    // Hours run from 0 to 23, so 24:00 is rejected instead of being taken as the next midnight.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimesRoundToTheMillisecond)
{
    const TDateTime t = EncodeTime(13, 45, 30, 250);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(EncodeDate(2020, 5, 17) + t, h, n, s, ms);
    // 13:45:30.250 packs to 134530250, so every field is checked at once.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530250);
    // A hair before midnight rounds into the next day, never to 24:00.
    int y = 0, m = 0, d = 0;
    // 0.9999999999 of a day is about 8.64 microseconds short of midnight; rounding to the
    // millisecond reaches 00:00:00.000 of 18 May, and date and time must agree on that day.
    const TDateTime almost = EncodeDate(2020, 5, 17) + 0.9999999999;
    DecodeDate(almost, y, m, d);
    DecodeTime(almost, h, n, s, ms);
    EXPECT_EQ(d, 18);
    EXPECT_EQ(h, 0);
}

TEST(DateTime, FormatLetters)
{
    const TDateTime dt = EncodeDate(2007, 3, 4) + EncodeTime(15, 6, 7, 8);
    // "/" stands for FormatSettings.DateSeparator, "-" here as "d/m/yy" giving "4-3-07" shows;
    // "ddddd", "c", "t" and "tt" expand to the stored date and time formats, and an unclosed quote
    // runs to the end of the format.
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd-mmm-yyyy", "04-Mar-2007"},
        {"hh:nn:ss", "15:06:07"},
        {"d/m/yy", "4-3-07"},
        {"dddd, mmmm d", "Sunday, March 4"},
        {"ddd mmm", "Sun Mar"},
        {"h:mm", "15:06"}, // m after h is the minute
        {"hh:mm:ss.zzz", "15:06:07.008"},
        {"z", "8"},
        {"h:nn am/pm", "3:06 pm"},
        {"hh AM/PM", "03 PM"},
        {"h a/p", "3 p"},
        {"h ampm", "3 PM"},
        {"'day' d \"of\" mmmm", "day 4 of March"},
        {"YYYY-MM-DD", "2007-03-04"},
        {"ddddd", "2007-03-04"},
        {"c", "2007-03-04 15:06:07"},
        {"tt", "15:06:07"},
        {"t", "15:06"},
        {"x'unclosed", "xunclosed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, dt), c.expected) << c.format;
    // At 00:30 the 12-hour form shows 12, not 00.
    EXPECT_EQ(FormatDateTime("hh am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
    // At exactly midnight DateTimeToStr leaves the time out.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2007, 3, 4)), "2007-03-04");
    EXPECT_EQ(DateToStr(dt), "2007-03-04");
    EXPECT_EQ(TimeToStr(dt), "15:06:07");
    // "yyyy" pads to four digits, so year 33 prints as 0033.
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(33, 1, 1)), "0033");
}

TEST(DateTime, ReadsDatesAndTimes)
{
    // value is the day serial plus the fraction of a day; 15:06 is 15.1 hours, hence 15.1 / 24.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2007-03-04", true, 39145},
        {"2007/3/4", true, 39145},
        {" 2007.03.04 ", true, 39145},
        {"2007-03-04 15:06", true, 39145 + 15.1 / 24},
        {"2007-03-04 3:06:00 PM", true, 39145 + 15.1 / 24},
        {"2007-03-04 12:00 am", true, 39145},
        {"15:06", true, 15.1 / 24},
        {"2007-02-30", false, 0},
        {"2007-03-04 25:00", false, 0},
        {"2007-03-04x", false, 0},
        {"13:00 PM", false, 0},
        {"", false, 0},
        {"tomorrow", false, 0},
    };
    for (const auto& c : cases) {
        // v starts at -1 and is checked only when both the parse and the case report success.
        TDateTime v = -1;
        const bool ok = TryStrToDateTime(c.text, v);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        }
    }
    int y = 0, m = 0, d = 0;
    // With the year left out only month and day are checked; a two-digit year is read into the
    // 2000s here.
    DecodeDate(StrToDate("12-25"), y, m, d);
    EXPECT_EQ(m * 100 + d, 1225);
    DecodeDate(StrToDate("07-03-04"), y, m, d);
    EXPECT_EQ(y % 100, 7);
    EXPECT_GE(y, 2000);
    try {
        StrToDate("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid date");
    }
    // A lone number is not accepted as a time.
    EXPECT_THROW(StrToTime("1"), EConvertError);
    EXPECT_THROW(StrToDateTime("2007-03-04 x"), EConvertError);

    // Another short date format changes the order of the numbers.
    const TFormatSettings saved = FormatSettings;
    // FormatSettings is global, so it is saved and restored; the order of d, m and y in
    // ShortDateFormat sets the order StrToDate reads, and DateSeparator serves both reading and
    // writing.
    FormatSettings.ShortDateFormat = "dd/mm/yyyy";
    FormatSettings.DateSeparator = '.';
    EXPECT_EQ(StrToDate("4.3.2007"), 39145);
    EXPECT_EQ(DateToStr(39145), "04.03.2007");
    FormatSettings = saved;
}

TEST(DateTime, ClockAndRandomNumbers)
{
    // Each clock reads between two readings of another, however long the reads take.
    const TDateTime before = Now();
    // The margins of 1e-9 of a day, about 86 microseconds, absorb rounding between the separate
    // readings.
    const TDateTime now = Date() + Time();
    const TDateTime after = Now();
    EXPECT_GE(now, before - 1e-9);
    EXPECT_LE(now, after + 1e-9);
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    const auto steadyMs = [] {
        const auto t = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
    };
    const uint32_t from = steadyMs();
    const uint32_t ticks = GetTickCount();
    const uint32_t to = steadyMs();
    // Unsigned subtraction keeps both differences right across a wrap of the 32-bit count, so this
    // requires GetTickCount to count the steady clock's milliseconds, truncated to 32 bits.
    EXPECT_LE(ticks - from, to - from); // milliseconds, in order across a wrap too

    int seen[6] = {};
    // 600 draws give about 100 per value, so requiring more than 50 of each is a loose bound.
    for (int i = 0; i < 600; ++i) {
        const int r = Random(6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        ++seen[r];
    }
    for (int count : seen)
        EXPECT_GT(count, 50);
    EXPECT_EQ(Random(0), 0);
    double sum = 0;
    for (int i = 0; i < 2000; ++i) {
        const double r = Random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // The mean of 2000 draws must land within 0.3 of 10.
        sum += RandG(10, 2);
    }
    EXPECT_NEAR(sum / 2000, 10, 0.3);
    Randomize();
}
