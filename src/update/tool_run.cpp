/*
 * Runs one external program as a coroutine and turns every outcome into a ToolRun instead of an
 * exception. A failed start, a timeout and a crash all leave exitCode at -1; errorOutput then
 * holds Qt's reason, a timeout sentence or whatever the tool itself printed.
 */
#include "update/tool_run.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

QString ToolRun::firstErrorLine() const {
  const QString text = QString::fromUtf8(errorOutput).trimmed();
  const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
  return (lineBreak < 0 ? text : text.left(lineBreak)).trimmed();
}

QCoro::Task<ToolRun> ToolRun::run(const QString& program, const QStringList& arguments,
                                  std::chrono::milliseconds limit) {
  QProcess process;
  // With the null device as input, a tool that asks a question reads end of file instead of
  // waiting for an answer.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProgram(program);
  process.setArguments(arguments);
  ToolRun result;
  if (!co_await qCoro(process).start()) {
    result.errorOutput = process.errorString().toUtf8();
    co_return result;
  }
  // A short tool may have ended while the start was awaited; waiting for it then would report
  // failure, so its results are read directly.
  if (process.state() != QProcess::NotRunning) {
    const bool finished = co_await qCoro(process).waitForFinished(limit);
    // The second state check keeps a tool that ended just at the limit from being counted as timed
    // out.
    if (!finished && process.state() != QProcess::NotRunning) {
      process.kill();
      // This lets the killed process be reaped before the QProcess is destroyed, but for five
      // seconds at most.
      co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
      result.timedOut = true;
      result.output = process.readAllStandardOutput();
      result.errorOutput = QStringLiteral("%1 did not finish within %2 s")
                               .arg(program.section(QLatin1Char('/'), -1))
                               .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())
                               .toUtf8();
      co_return result;
    }
  }
  result.output = process.readAllStandardOutput();
  result.errorOutput = process.readAllStandardError();
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  co_return result;
}
