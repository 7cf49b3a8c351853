#pragma once

#include <QDateTime>

#include <functional>

// The local time of the program, replaceable so that backup names and log headers can be
// tested at a fixed moment.
namespace Clock {
QDateTime now();
void setNow(std::function<QDateTime()> source); // an empty function restores the system clock
} // namespace Clock
