// Dates and times as TDateTime (days since 1899-12-30, time of day as the fraction), their texts, the tick
// count and the random number generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;

// The texts dates and times are written and read with. No locale is consulted: the names are English and
// the formats fixed here (short date "yyyy-mm-dd", long time "hh:nn:ss").
struct TFormatSettings {
    // The decimal separator of numbers read the user's way (the script's XML filters); "." by default.
    char DecimalSeparator = '.';
    char DateSeparator = '-';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};
// The settings in force; "/" in a format writes DateSeparator and ":" TimeSeparator.
extern TFormatSettings FormatSettings;

TDateTime Now();
TDateTime Date();
TDateTime Time();

bool IsLeapYear(int Year) noexcept;
// Raises EConvertError "Invalid argument to date encode" for a date outside 0001-01-01..9999-12-31.
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) noexcept;
// Raises EConvertError "Invalid argument to time encode" outside 0:00:00.000..23:59:59.999.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) noexcept;
// Values are taken to the nearest millisecond first; a date outside the years 1-9999 decodes as 0, 0, 0.
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) noexcept;
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) noexcept;
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Date) noexcept;

// Format letters (case ignored): d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes
// right after h or hh), yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time), c (date and, when
// not midnight, time), am/pm a/p ampm (also make h a 12-hour clock), "/" and ":" separators; text in single
// or double quotes is copied; every other character stands for itself.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime);
std::string DateToStr(TDateTime Date);
std::string TimeToStr(TDateTime Time);
std::string DateTimeToStr(TDateTime DateTime);

// Dates are numbers in the order of ShortDateFormat separated by "/", "-" or "."; a missing year is the
// current one and a two-digit year lies in the current century. Times are h:n[:s[.z]] with an optional AM
// or PM. Raise EConvertError "'%s' is not a valid date" (time, date and time).
bool TryStrToDate(std::string_view S, TDateTime& Value);
bool TryStrToTime(std::string_view S, TDateTime& Value);
bool TryStrToDateTime(std::string_view S, TDateTime& Value);
TDateTime StrToDate(std::string_view S);
TDateTime StrToTime(std::string_view S);
TDateTime StrToDateTime(std::string_view S);

// Milliseconds from a steady clock (wraps after 49 days, as a 32-bit count does).
uint32_t GetTickCount() noexcept;

// The process's pseudo-random generator: the same sequence every run until Randomize.
// Random(Range): 0..Range-1 (0 when Range <= 0); Random(): a real in [0, 1).
int Random(int Range);
double Random();
// Seeds the generator from the milliseconds of the day.
void Randomize();
// A normally distributed real.
double RandG(double Mean, double StdDev);
