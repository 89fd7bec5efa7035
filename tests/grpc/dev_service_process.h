#pragma once

#include <signal.h>

#include <QProcess>
#include <QString>
#include <QTest>

// The development service started for one test on free loopback ports.
class DevServiceProcess final {
 public:
  explicit DevServiceProcess(const QStringList& extraArguments = {}) {
    m_process.setProgram(QStringLiteral(ORVEL_DEVSERVICE_PATH));
    m_process.setArguments(QStringList{QStringLiteral("--activation-port"), QStringLiteral("0"),
                                       QStringLiteral("--assurance-port"), QStringLiteral("0"),
                                       QStringLiteral("--quiet")} +
                           extraArguments);
    m_process.start();
  }

  ~DevServiceProcess() {
    // Set ORVEL_DEVSERVICE_LOG to see what the service said when a test fails.
    if (qEnvironmentVariableIsSet("ORVEL_DEVSERVICE_LOG")) qInfo().noquote() << log();
    m_process.kill();
    m_process.waitForFinished(5000);
  }

  // Waits for the service to report its ports; false when it did not start.
  bool waitReady() {
    QDeadlineTimer limit(20'000);
    while (!m_stdout.contains("ready\n") && !limit.hasExpired() &&
           m_process.state() != QProcess::NotRunning) {
      m_process.waitForReadyRead(100);
      m_stdout += m_process.readAllStandardOutput();
    }
    m_activationPort = value("activation-port=");
    m_assurancePort = value("assurance-port=");
    return m_activationPort != 0 && m_assurancePort != 0;
  }

  quint16 activationPort() const { return m_activationPort; }
  quint16 assurancePort() const { return m_assurancePort; }

  // Moves the service's clock forward.
  void advanceClock(qint64 seconds) {
    m_process.write("advance " + QByteArray::number(seconds) + "\n");
    m_process.waitForBytesWritten(1000);
  }

  // Drops every connection of the activation endpoint and opens it again on the same port.
  void restart() {
    m_process.write("restart\n");
    m_process.waitForBytesWritten(1000);
  }

  // Stops the whole process (SIGSTOP) or lets it go on (SIGCONT): a hung service, whose
  // connections stay open while nothing answers.
  void stopProcess() { ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP); }
  void continueProcess() { ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT); }

  // Switches the demo's gateways off or on: pairing lists go stale, code lookups are refused.
  void setGatewayOffline(bool offline) {
    m_process.write(offline ? "gateway offline\n" : "gateway online\n");
    m_process.waitForBytesWritten(1000);
  }

  // Everything the service wrote on standard error so far.
  QByteArray log() {
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
  }

 private:
  quint16 value(const QByteArray& key) const {
    const qsizetype at = m_stdout.indexOf(key);
    if (at < 0) return 0;
    return static_cast<quint16>(
        m_stdout.mid(at + key.size(), m_stdout.indexOf('\n', at) - at - key.size()).toUInt());
  }

  QProcess m_process;
  QByteArray m_stdout;
  QByteArray m_stderr;
  quint16 m_activationPort = 0;
  quint16 m_assurancePort = 0;
};
