/*
 * Runs a program as a coroutine and collects its exit code and both output streams. When the start
 * fails, Qt's error text takes the place of the tool's error output, so firstErrorLine() serves
 * both cases.
 */
#include "update/tool_run.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

QString ToolRun::firstErrorLine() const {
  const QString text = QString::fromUtf8(errorOutput).trimmed();
  const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
  return (lineBreak < 0 ? text : text.left(lineBreak)).trimmed();
}

QCoro::Task<ToolRun> ToolRun::run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProgram(program);
  process.setArguments(arguments);
  ToolRun result;
  if (!co_await qCoro(process).start()) {
    result.errorOutput = process.errorString().toUtf8();
    co_return result;
  }
  // A quick tool may have ended before the coroutine resumes from start(); waiting for a signal
  // already sent would never return.
  if (process.state() != QProcess::NotRunning) co_await qCoro(&process, &QProcess::finished);
  result.output = process.readAllStandardOutput();
  result.errorOutput = process.readAllStandardError();
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  co_return result;
}
