#pragma once

#include "pack/PackFormat.h"

#include <array>

// The amounts of a month line as numbers, in the order of its amount fields: what the walk reads
// and writes of a month, and what the reports total and the check measures.
inline constexpr int AmountCount = PackFormat::Month::AmountCount;
using Amounts = std::array<double, AmountCount>;
// Amounts of the months 1 to 12, at 0 to 11.
using MonthAmounts = std::array<Amounts, 12>;

// The amounts' titles, as the reports and the check name them, in the same order.
inline constexpr std::array<const char*, AmountCount> AmountTitles{
    "Сумма выплат",
    "Сумма пособий",
    "Начислено взносов работником",
    "Начислено взносов на пенсионное",
    "Начислено взносов на социальное",
    "Уплачено взносов работником",
    "Уплачено взносов плательщиком",
};
