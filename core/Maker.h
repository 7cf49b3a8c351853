#pragma once

#include <QString>

// The maker's credit line and web page, shown at the bottom of the window.
namespace Maker {
inline const QString CreditLine = QStringLiteral("Разработчик: pu3merge");
inline const QString WebAddress = QStringLiteral("https://pu3merge.example.org");
inline const QString WebCaption = QStringLiteral("pu3merge.example.org");
} // namespace Maker
