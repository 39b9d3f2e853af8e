#pragma once

#include <cstdint>
#include <optional>

namespace jet {

// A Date/Time value split into its calendar fields (proleptic Gregorian calendar).
struct CivilTime {
    std::int64_t year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Jet counts days from 1899-12-30; the fraction is the time of day, and for dates before the
// epoch the fraction counts forward from midnight of the day (its sign is the whole value's).
// Values beyond about ±3,000,000 days (year ±6300) have no meaningful calendar date: nullopt.
std::optional<CivilTime> civilFromDays(double days);
// The inverse; nullopt for fields out of range.
std::optional<double> daysFromCivil(const CivilTime& time);

} // namespace jet
