#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// One operating-system tool run to its end without blocking the UI thread. Arguments are passed
// as they are, never through a shell. A tool that outlives its time limit is killed, so a hung
// tool cannot hold the updater in one phase for good.
struct ToolRun {
  static constexpr std::chrono::milliseconds kDefaultLimit = std::chrono::minutes(2);

  int exitCode = -1;  // -1 when the tool could not be started, crashed or ran out of time
  bool timedOut = false;
  QByteArray output;
  QByteArray errorOutput;

  // The error output, trimmed, cut before its first line break.
  QString firstErrorLine() const;

  static QCoro::Task<ToolRun> run(const QString& program, const QStringList& arguments,
                                  std::chrono::milliseconds limit = kDefaultLimit);
};
