#pragma once

#include <QString>
#include <QStringList>

// Appends one block (separator, date and time, separator, the lines) to the log file
// <application-data folder>/Quorvine/log.txt. On Windows the installer makes the folder and a
// missing one is a failure; elsewhere the folder is made when it is missing. A folder, a pipe or
// a device in the file's place is a failure without being opened. A failure is raised as a
// Failure and leaves the old file as it was.
void saveWorkLog(const QStringList& lines);
// Where the log file is: <application-data folder>/Quorvine/log.txt.
QString workLogFilePath();
