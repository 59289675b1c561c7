/*
 * Converts Gregorian dates between ISO text, a day count from 1970-01-01 and UTC timestamps.
 * UnixDay and DateOfUnixTime undo each other and carry the arithmetic: both count years from
 * March, so a leap day ends the counted year. UtcTime goes through both, date to day number and
 * back, so its minutes may cross month and year ends. No state is kept, and only ParseIsoDate
 * rejects a date.
 */
#include "calc/calendar.h"

#include <cmath>

namespace kalderun {

namespace {

// `month` must be 1 to 12: it indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DayOfYear(const CalendarDate& date) {
  int day = date.day;
  for (int m = 1; m < date.month; ++m) day += DaysInMonth(date.year, m);
  return day;
}

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  // Tested first, so that every index used below lies inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  CalendarDate date;
  if (!number(0, 4, date.year) || !number(5, 2, date.month) || !number(8, 2, date.day)) {
    return std::nullopt;
  }
  // The month is tested before DaysInMonth is reached: month 00 or 13 ends the chain before the
  // table is read.
  if (date.year < 1900 || date.year > 2199 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

std::string IsoDate(const CalendarDate& date) {
  if (date.year >= 1000 && date.year <= 9999 && date.month >= 0 && date.month <= 99 &&
      date.day >= 0 && date.day <= 99) {
    // Every run's answers name their date: written without a string made
    // for each part.
    const char text[] = {static_cast<char>('0' + date.year / 1000),
                         static_cast<char>('0' + date.year / 100 % 10),
                         static_cast<char>('0' + date.year / 10 % 10),
                         static_cast<char>('0' + date.year % 10),
                         '-',
                         static_cast<char>('0' + date.month / 10),
                         static_cast<char>('0' + date.month % 10),
                         '-',
                         static_cast<char>('0' + date.day / 10),
                         static_cast<char>('0' + date.day % 10)};
    return std::string(text, sizeof text);
  }
  const auto two = [](int x) { return std::string(x < 10 ? "0" : "") + std::to_string(x); };
  return std::to_string(date.year) + "-" + two(date.month) + "-" + two(date.day);
}

long long UnixDay(const CalendarDate& date) {
  const long long y = date.year - (date.month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  // Days since 1 March: (153 * m + 2) / 5, with March as m = 0, gives 31 for April and 61 for May.
  const long long dayOfYear =
      (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years, 146097 days. 1970-01-01 has era 4 and dayOfEra 135080: 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

std::string UtcTime(const CalendarDate& date, double minutes) {
  const long long whole = std::llround(minutes);
  // Rounds the day down, as division truncates toward zero: -1 minute gives day -1 and inDay 1439,
  // so 23:59 of the day before.
  const long long dayOffset = whole / 1440 - (whole % 1440 < 0 ? 1 : 0);
  const long long inDay = whole - dayOffset * 1440;
  const CalendarDate day = DateOfUnixTime((UnixDay(date) + dayOffset) * 86400);
  const auto two = [](long long x) { return std::string(x < 10 ? "0" : "") + std::to_string(x); };
  return IsoDate(day) + "T" + two(inDay / 60) + ":" + two(inDay % 60) + "Z";
}

std::string UtcTimeOfUnixTime(long long seconds) {
  // The same rounding down, in seconds: -1 gives 86399, which is 23:59:59.
  const long long inDay = seconds - (seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0)) * 86400;
  const auto two = [](long long x) { return std::string(x < 10 ? "0" : "") + std::to_string(x); };
  return IsoDate(DateOfUnixTime(seconds)) + "T" + two(inDay / 3600) + ":" + two(inDay / 60 % 60) +
         ":" + two(inDay % 60) + "Z";
}

CalendarDate DateOfUnixTime(long long seconds) {
  // Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
  long long days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // The corrections take out the leap days before dividing by 365. On an era's last day, 146096,
  // they give 145999 / 365 = 399; without the last term it would be year 400.
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
  // civil year.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

}  // namespace kalderun
