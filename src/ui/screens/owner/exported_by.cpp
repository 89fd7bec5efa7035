/*
 * Supplies the printed pages with the exporter's identity, left empty when the session has no
 * state, and the export time.
 */
#include "ui/screens/owner/exported_by.h"

#include "core/session.h"

ExportedBy ExportedBy::of(const Session& session) {
  if (!session.state()) return {};
  const SessionState& state = *session.state();
  return {.operatorName = state.operatorName,
          .operatorId = state.operatorId,
          .subject = state.subject,
          .role = state.role};
}

QString exportTime(const QDateTime& time) {
  const int offset = time.offsetFromUtc();
  // The sign is written separately, so the division works on the absolute value: -12600 seconds
  // give 210 minutes, printed as "-03:30".
  const int minutes = qAbs(offset) / 60;
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
         (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
