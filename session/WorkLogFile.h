#pragma once

#include <QStringList>

// Appends one block (separator, date and time, separator, the lines) to the log file
// <application-data folder>/Quorvine/log.txt. The folder is never created. A failure is raised
// as a Failure and leaves the old file as it was.
void saveWorkLog(const QStringList& lines);
