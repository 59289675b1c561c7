// Days of the Gregorian calendar, as the command line gives them
// (YYYY-MM-DD), for the magnetic model's date and the sun's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalderun {

struct CalendarDate {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..the month's days
};

// "2027-01-03": four digits, two, two, a day that exists (2028-02-29 does,
// 2027-02-29 does not), years 1900 to 2199. nullopt otherwise.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);

// "2027-01-03".
std::string IsoDate(const CalendarDate& date);

bool IsLeapYear(int year);
// 1 for 1 January.
int DayOfYear(const CalendarDate& date);

// Today in UTC, from the seconds since 1970-01-01 00:00 UTC.
CalendarDate DateOfUnixTime(long long seconds);
// The days from 1970-01-01 to `date` (negative before it).
long long UnixDay(const CalendarDate& date);

// "2027-06-22T01:29Z": `minutes` after 0 h UTC of `date` (any number of
// days on), to the nearest minute.
std::string UtcTime(const CalendarDate& date, double minutes);

// "2027-01-03T05:40:12Z": the moment `seconds` after 1970-01-01 00:00 UTC,
// to the second (negative seconds lie before 1970).
std::string UtcTimeOfUnixTime(long long seconds);

}  // namespace kalderun
