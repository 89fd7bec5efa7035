#pragma once

#include <QDateTime>
#include <QString>

class Session;

// Who made an export, as the printed page names them.
struct ExportedBy {
  QString operatorName{};
  QString operatorId{};
  QString subject{};
  QString role{};

  static ExportedBy of(const Session& session);
};

// When an export was made, as the printed page names it: "2026-12-16 19:30:05 +01:00".
QString exportTime(const QDateTime& time);
