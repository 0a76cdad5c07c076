// Date and time arithmetic on TDateTime, date and time texts, the tick count and random numbers.
#include "platform/core/DateTime.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

// Every formatting and reading routine below shares this object, so changing a separator, a name
// or a format affects all of them at once.
TFormatSettings FormatSettings;

namespace {

// Day number of 1899-12-30 when 0001-01-01 is day 1.
constexpr int64_t kDateDelta = 693594;
// Row 0 is a common year and row 1 a leap year; the row is chosen with IsLeapYear.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// A TDateTime split into whole days (from 1899-12-30; truncated towards zero, as the class library does)
// and milliseconds of the day (of the absolute fraction).
struct Stamp {
    int64_t Days;
    int64_t MSecs;
};

Stamp ToStamp(TDateTime dt)
{
    // Infinite, NaN or huge values get a day far outside the years 1-9999. CivilFromDays then
    // rejects it and the date decodes as zeros, while the time part reads 00:00.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e10)
        return {INT64_MIN / 2, 0};
    // Example: -1.25 is -108000000 ms, which splits into day -1 and 21600000 ms, that is 06:00.
    // The time of a negative value counts forward from the start of its day, as if the sign
    // applied to the day only.
    const int64_t ms = std::llround(dt * MSecsPerDay);
    return {ms / MSecsPerDay, (ms < 0 ? -ms : ms) % MSecsPerDay};
}

// Civil date of a day count from 0001-01-01 (day 0); false outside the years 1-9999.
bool CivilFromDays(int64_t days, int& y, int& m, int& d)
{
    // 3652058 is 9999-12-31: 9999 years hold 9999*365 + 2424 leap days = 3652059 days, counted
    // from 0.
    if (days < 0 || days > 3652058)
        return false;
    int64_t t = days;
    int64_t year = 1;
    // Whole 400-, 100- and 4-year cycles (146097, 36524 and 1461 days) are stripped first, then
    // single years of 365 days.
    const int64_t d400 = 146097, d100 = 36524, d4 = 1461;
    year += (t / d400) * 400;
    t %= d400;
    int64_t i = t / d100;
    t %= d100;
    // A quotient of 4 happens only on the last day of a 400-year cycle, day 146096, the 31
    // December of its leap year. It is folded back into the fourth century with its offset
    // restored.
    if (i == 4) {
        i = 3;
        t += d100;
    }
    year += i * 100;
    year += (t / d4) * 4;
    t %= d4;
    i = t / 365;
    t %= 365;
    // In the same way, the 1461st day of a four-year block is 31 December of its leap year: i is
    // held at 3 and t becomes 365, which is day 366 of that year.
    if (i == 4) {
        i = 3;
        t += 365;
    }
    year += i;
    const auto& table = kMonthDays[IsLeapYear(static_cast<int>(year)) ? 1 : 0];
    int month = 0;
    // Month lengths are subtracted until the remaining days fit. Day 59 of a common year passes
    // January (31) and February (28) and lands on 1 March.
    while (t >= table[month]) {
        t -= table[month];
        ++month;
    }
    y = static_cast<int>(year);
    m = month + 1;
    d = static_cast<int>(t) + 1;
    return true;
}

} // namespace

// 1900 is not a leap year; 2000 is.
bool IsLeapYear(int Year) noexcept { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) noexcept
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12)
        return false;
    const auto& table = kMonthDays[IsLeapYear(Year) ? 1 : 0];
    if (Day < 1 || Day > table[Month - 1])
        return false;
    // Days are counted from 0001-01-01 as day 1, then kDateDelta is subtracted. 1899-12-30 gives
    // 30 + 334 + 1898*365 + 460 = 693594, so 0.
    int64_t days = Day;
    for (int i = 0; i < Month - 1; ++i)
        days += table[i];
    const int64_t y = Year - 1;
    days += y * 365 + y / 4 - y / 100 + y / 400;
    Date = static_cast<double>(days - kDateDelta);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime d = 0;
    if (!TryEncodeDate(Year, Month, Day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) noexcept
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        return false;
    // The product is taken in double: 12:00 gives 43200000 / MSecsPerDay = 0.5.
    Time = ((Hour * 60 + Min) * 60 + Sec) * 1000.0 + MSec;
    Time /= MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime t = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) noexcept
{
    // The value becomes a day count with 0001-01-01 as day 0, so TDateTime 0 becomes 693593, which
    // is 1899-12-30. Outside the years 1-9999 all three outputs are 0.
    if (!CivilFromDays(ToStamp(Date).Days + kDateDelta - 1, Year, Month, Day))
        Year = Month = Day = 0;
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) noexcept
{
    // The time uses the fraction's absolute value, so 0.75 and -1.75 both decode as 18:00.
    int64_t ms = ToStamp(Time).MSecs;
    MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    Sec = static_cast<int>(ms % 60);
    ms /= 60;
    Min = static_cast<int>(ms % 60);
    Hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime Date) noexcept
{
    // 1899-12-30 was a Saturday.
    const int64_t days = ToStamp(Date).Days;
    // The double modulo keeps negative day numbers in range: day 0 gives 7 (Saturday), day 1 gives
    // 1 (Sunday) and day -1 gives 6.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now()
{
    const auto now = std::chrono::system_clock::now();
    // Local time comes from localtime_r, and the milliseconds come from the same clock reading, so
    // the seconds and milliseconds agree.
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tm {};
    localtime_r(&secs, &tm);
    // A leap second (tm_sec 60) is clamped to 59, because TryEncodeTime rejects 60.
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), static_cast<int>(ms % 1000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time()
{
    const TDateTime n = Now();
    // Only the fraction remains.
    return n - std::trunc(n);
}

// --- Formatting ---

namespace {

std::string Pad(int v, int width)
{
    // Pad only adds zeros: Pad(7, 2) gives "07", and a value wider than width is kept whole.
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what)
{
    // Callers pass an at within s, so s.size() - at does not wrap.
    return s.size() - at >= what.size() && SameText(s.substr(at, what.size()), what);
}

// True when an am/pm marker follows position at in the format (outside quotes): h is then a 12-hour clock.
bool TwelveHourAhead(std::string_view f, size_t at)
{
    // Quoted text is skipped, so a literal "am/pm" inside quotes does not switch the clock. Only
    // markers after the h are seen.
    char quote = 0;
    for (size_t i = at; i < f.size(); ++i) {
        if (quote) {
            if (f[i] == quote)
                quote = 0;
        } else if (f[i] == '"' || f[i] == '\'')
            quote = f[i];
        else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm"))
            return true;
    }
    return false;
}

void AppendFormat(std::string& out, std::string_view f, TDateTime dt, int depth)
{
    if (depth > 2)
        return; // "ddddd" inside ShortDateFormat cannot nest for ever
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(dt, year, month, day);
    // The date and time are decoded once, and every token below reads these fields.
    DecodeTime(dt, hour, minute, second, msec);
    const TFormatSettings& fs = FormatSettings;
    char lastLetter = 0;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        // ASCII upper-casing, used only to recognise format letters regardless of case.
        const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        size_t run = 1;
        // Counts how often the same letter repeats in either case: "MMmm" is one run of 4.
        while (i + run < f.size() && ((f[i + run] & ~0x20) == u) && u >= 'A' && u <= 'Z')
            ++run;
        char token = u;
        // An m that comes after an h run means minutes, and separators in between do not reset
        // this. In "hh:mm" it becomes N, while in "dd/mm" it stays the month.
        if (token == 'M' && lastLetter == 'H')
            token = 'N';
        // Only letters update the remembered letter, which is why the ":" in "hh:mm" keeps H as
        // the last one.
        if (u >= 'A' && u <= 'Z')
            lastLetter = token;
        switch (token) {
        case '"':
        case '\'': {
            // Text between matching quotes is copied literally; an unclosed quote copies the rest
            // of the format.
            const size_t end = f.find(c, i + 1);
            out.append(f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1));
            i = end == std::string_view::npos ? f.size() : end + 1;
            continue;
        }
        case '/': out += fs.DateSeparator; break;
        case ':': out += fs.TimeSeparator; break;
        case 'Y':
            // One or two y give the year modulo 100 in two digits, and three or more give the
            // four-digit year; the whole run is consumed.
            out += run <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            i += run;
            continue;
        case 'M':
            // A date that cannot be decoded gives month 0, which prints nothing here.
            if (month >= 1 && month <= 12) {
                if (run == 1)
                    out += std::to_string(month);
                else if (run == 2)
                    out += Pad(month, 2);
                else if (run == 3)
                    out += fs.ShortMonthNames[month - 1];
                else
                    out += fs.LongMonthNames[month - 1];
            }
            // At most four letters are consumed, so "MMMMM" prints the long name and then treats
            // the fifth m as a new run.
            i += std::min<size_t>(run, 4);
            continue;
        case 'D': {
            // A zero-based index into the day-name arrays, Sunday first.
            const int dow = DayOfWeek(dt) - 1;
            if (run == 1)
                out += std::to_string(day);
            else if (run == 2)
                out += Pad(day, 2);
            else if (run == 3)
                out += fs.ShortDayNames[dow];
            else if (run == 4)
                out += fs.LongDayNames[dow];
            else if (run == 5)
                AppendFormat(out, fs.ShortDateFormat, dt, depth + 1);
            else
                AppendFormat(out, fs.LongDateFormat, dt, depth + 1);
            i += std::min<size_t>(run, 6);
            continue;
        }
        case 'H': {
            int h = hour;
            // The hour becomes a 12-hour clock only when an am/pm marker follows: 0 shows as 12
            // and 13 as 1.
            if (TwelveHourAhead(f, i + run)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? std::to_string(h) : Pad(h, 2);
            i += std::min<size_t>(run, 2);
            continue;
        }
        case 'N':
            out += run == 1 ? std::to_string(minute) : Pad(minute, 2);
            i += std::min<size_t>(run, 2);
            continue;
        case 'S':
            out += run == 1 ? std::to_string(second) : Pad(second, 2);
            i += std::min<size_t>(run, 2);
            continue;
        case 'Z':
            // One or two z print the milliseconds without padding; three or more print three
            // digits.
            out += run < 3 ? std::to_string(msec) : Pad(msec, 3);
            i += std::min<size_t>(run, 3);
            continue;
        case 'T':
            // t is ShortTimeFormat and tt is LongTimeFormat.
            AppendFormat(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
            i += std::min<size_t>(run, 2);
            continue;
        case 'C':
            AppendFormat(out, fs.ShortDateFormat, dt, depth + 1);
            // The time is appended only when it is not midnight, so a whole day prints as the date
            // alone.
            if (hour || minute || second || msec) {
                out += ' ';
                AppendFormat(out, fs.LongTimeFormat, dt, depth + 1);
            }
            break;
        case 'A':
            if (StartsWithNoCase(f, i, "am/pm")) {
                // The case of the output follows only the first letter: "Am/pm" prints "AM" or
                // "PM".
                const bool lower = f[i] == 'a';
                out += hour >= 12 ? (lower ? "pm" : "PM") : (lower ? "am" : "AM");
                i += 5;
                continue;
            }
            if (StartsWithNoCase(f, i, "a/p")) {
                const bool lower = f[i] == 'a';
                out += hour >= 12 ? (lower ? 'p' : 'P') : (lower ? 'a' : 'A');
                i += 3;
                continue;
            }
            if (StartsWithNoCase(f, i, "ampm")) {
                // The ampm token takes its text from the settings rather than from fixed strings.
                out += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
            // An a that starts none of the markers is copied as it stands.
            out += c;
            break;
        default: out += c; break;
        }
        // Tokens that did not consume their own run advance by one character, so "cc" prints the
        // date and time twice.
        ++i;
    }
}

} // namespace

std::string FormatDateTime(std::string_view Format, TDateTime DateTime)
{
    std::string out;
    // An empty format means "c": the date, plus the time when it is not midnight.
    AppendFormat(out, Format.empty() ? std::string_view("c") : Format, DateTime, 0);
    return out;
}

// "ddddd" expands to ShortDateFormat.
std::string DateToStr(TDateTime Date) { return FormatDateTime("ddddd", Date); }

// "tt" expands to LongTimeFormat.
std::string TimeToStr(TDateTime Time) { return FormatDateTime("tt", Time); }

std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }

// --- Reading ---

namespace {

struct Scanner {
    // The scanner reads the text without owning it, so the text passed to the Try functions must
    // outlive it.
    std::string_view s;
    size_t pos = 0;

    void SkipBlanks()
    {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
    }
    // Up to Max digits; -1 when none stand here.
    int Number(int& digits, int max = 9)
    {
        SkipBlanks();
        int v = 0;
        digits = 0;
        // The default cap of 9 digits keeps v within int.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < max) {
            v = v * 10 + (s[pos++] - '0');
            ++digits;
        }
        return digits ? v : -1;
    }
    bool Char(std::string_view any)
    {
        SkipBlanks();
        // After blanks, one character from the set is taken; the set lists alternatives and is not
        // matched as a sequence.
        if (pos < s.size() && any.find(s[pos]) != std::string_view::npos) {
            ++pos;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        SkipBlanks();
        // Trailing blanks are allowed.
        return pos >= s.size();
    }
};

// The order of year, month and day in the short date format: "YMD", "DMY" or "MDY".
std::string DateOrder()
{
    std::string order;
    // Only the first y, m and d count: "dd.mm.yyyy" gives "DMY". A format that lacks one of them
    // falls back to "YMD".
    for (char c : FormatSettings.ShortDateFormat) {
        const char u = static_cast<char>(c & ~0x20);
        if ((u == 'Y' || u == 'M' || u == 'D') && order.find(u) == std::string::npos)
            order += u;
    }
    return order.size() == 3 ? order : "YMD";
}

bool ScanDate(Scanner& sc, TDateTime& value)
{
    constexpr std::string_view seps = "/-.";
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    int count = 0;
    for (; count < 3; ++count) {
        // Any of / - . may separate the numbers, and the separators need not match: "1-2/2024" is
        // read as three numbers.
        if (count > 0 && !sc.Char(seps))
            break;
        // Each number has at most four digits; a fifth digit stays in the text and makes AtEnd
        // fail.
        n[count] = sc.Number(digits[count], 4);
        if (n[count] < 0)
            return false;
    }
    // A single number is never a date, which lets TryStrToDateTime fall back to reading a time
    // such as "12:30".
    if (count < 2)
        return false;
    const std::string order = DateOrder();
    int year = 0, month = 0, day = 0;
    int yearDigits = 4;
    // Numbers are assigned by the format's order, not by their size: with "DMY", "2024-03-05"
    // gives day 2024 and fails.
    if (count == 3) {
        for (int i = 0; i < 3; ++i) {
            if (order[static_cast<size_t>(i)] == 'Y') {
                year = n[i];
                yearDigits = digits[i];
            } else if (order[static_cast<size_t>(i)] == 'M')
                month = n[i];
            else
                day = n[i];
        }
    } else {
        // Two numbers: month and day in the format's order, this year.
        int y = 0, d = 0, ms = 0;
        // With two numbers the current year is taken, and yearDigits stays 4, so no century is
        // added.
        DecodeDate(Now(), y, ms, d);
        year = y;
        const bool monthFirst = order.find('M') < order.find('D');
        month = monthFirst ? n[0] : n[1];
        day = monthFirst ? n[1] : n[0];
    }
    // A one- or two-digit year joins the current century: with the current year y, 24 becomes y -
    // y % 100 + 24, which is 2024 for any y in 2000..2099.
    if (yearDigits <= 2) {
        int y = 0, m = 0, d = 0;
        DecodeDate(Now(), y, m, d);
        year += y - y % 100;
    }
    // The final check rejects impossible days such as 31 February.
    return TryEncodeDate(year, month, day, value);
}

bool ScanTime(Scanner& sc, TDateTime& value)
{
    int digits = 0;
    // The hour has at most two digits, so "123:00" reads 12 and then fails on "3".
    const int hour = sc.Number(digits, 2);
    if (hour < 0 || !sc.Char(":"))
        return false;
    const int minute = sc.Number(digits, 2);
    if (minute < 0)
        return false;
    int second = 0, msec = 0;
    // Seconds, and milliseconds after them, are optional.
    if (sc.Char(":")) {
        second = sc.Number(digits, 2);
        if (second < 0)
            return false;
        if (sc.Char(".")) {
            msec = sc.Number(digits, 3);
            if (msec < 0)
                return false;
            // Milliseconds are scaled by the number of digits read: ".5" is 500 and ".05" is 50.
            for (; digits < 3; ++digits)
                msec *= 10;
        }
    }
    sc.SkipBlanks();
    int h = hour;
    const std::string_view rest = sc.s.substr(sc.pos);
    auto marker = [&](std::string_view m) {
        return !m.empty() && rest.size() >= m.size() && SameText(rest.substr(0, m.size()), m);
    };
    // Both the settings' strings and plain AM/PM are accepted, case ignored; an empty settings
    // string never matches.
    if (marker(FormatSettings.TimeAMString) || marker("AM") || marker("PM") || marker(FormatSettings.TimePMString)) {
        const bool pm = marker(FormatSettings.TimePMString) || marker("PM");
        sc.pos += pm ? (marker(FormatSettings.TimePMString) ? FormatSettings.TimePMString.size() : 2)
                     : (marker(FormatSettings.TimeAMString) ? FormatSettings.TimeAMString.size() : 2);
        // With a marker the hour must be 1..12.
        if (h < 1 || h > 12)
            return false;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    return TryEncodeTime(h, minute, second, msec, value);
}

} // namespace

bool TryStrToDate(std::string_view S, TDateTime& Value)
{
    Scanner sc{S};
    TDateTime d = 0;
    // The whole text must be a date, apart from blanks around it.
    if (!ScanDate(sc, d) || !sc.AtEnd())
        return false;
    Value = d;
    return true;
}

bool TryStrToTime(std::string_view S, TDateTime& Value)
{
    Scanner sc{S};
    TDateTime t = 0;
    if (!ScanTime(sc, t) || !sc.AtEnd())
        return false;
    Value = t;
    return true;
}

bool TryStrToDateTime(std::string_view S, TDateTime& Value)
{
    Scanner sc{S};
    TDateTime d = 0, t = 0;
    // A time may follow the date after blanks. If either part fails, the whole text is read again
    // as a time alone.
    if (ScanDate(sc, d) && (sc.AtEnd() || (ScanTime(sc, t) && sc.AtEnd()))) {
        // For a negative date the time is subtracted, to match ToStamp, which reads the absolute
        // fraction: day -1 with 06:00 becomes -1.25.
        Value = d < 0 ? d - t : d + t;
        return true;
    }
    return TryStrToTime(S, Value);
}

TDateTime StrToDate(std::string_view S)
{
    TDateTime v = 0;
    if (!TryStrToDate(S, v))
        throw EConvertError(Format("'%s' is not a valid date", S));
    return v;
}

TDateTime StrToTime(std::string_view S)
{
    TDateTime v = 0;
    if (!TryStrToTime(S, v))
        throw EConvertError(Format("'%s' is not a valid time", S));
    return v;
}

TDateTime StrToDateTime(std::string_view S)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(S, v))
        throw EConvertError(Format("'%s' is not a valid date and time", S));
    return v;
}

// --- Ticks and random numbers ---

uint32_t GetTickCount() noexcept
{
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds on the steady clock, truncated to 32 bits, so the count wraps after 2^32 ms,
    // about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

namespace {

std::mt19937& Generator()
{
    // The fixed seed 0 gives the same sequence in every run until Randomize reseeds it.
    static std::mt19937 g(0);
    return g;
}

} // namespace

int Random(int Range)
{
    // A Range of 0 or below yields 0 without drawing.
    if (Range <= 0)
        return 0;
    // Each value in 0..Range-1 is equally likely.
    return std::uniform_int_distribution<int>(0, Range - 1)(Generator());
}

double Random()
{
    // 53 random bits make a real strictly below 1.
    const uint64_t hi = Generator()();
    const uint64_t lo = Generator()();
    // Two 32-bit draws make 64 bits. The top 53 of them, scaled by 2^-53, give a multiple of 2^-53
    // in [0, 1).
    return static_cast<double>(((hi << 32) | lo) >> 11) * 0x1.0p-53;
}

void Randomize()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The seed is the milliseconds since the clock's epoch modulo one day, so it is always below
    // MSecsPerDay.
    Generator().seed(static_cast<uint32_t>(ms % MSecsPerDay));
}

double RandG(double Mean, double StdDev)
{
    // Box-Muller; 1 - Random() lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - Random();
    const double u2 = Random();
    // Only the cosine half of the Box-Muller pair is used, so each call draws two reals for one
    // result.
    return Mean + StdDev * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}
