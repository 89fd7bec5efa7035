#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// One operating-system tool run to its end without blocking the UI thread. Arguments are passed
// as they are, never through a shell.
struct ToolRun {
  int exitCode = -1;  // -1 when the tool could not be started or crashed
  QByteArray output;
  QByteArray errorOutput;

  // The error output, trimmed, cut before its first line break.
  QString firstErrorLine() const;

  static QCoro::Task<ToolRun> run(const QString& program, const QStringList& arguments);
};
