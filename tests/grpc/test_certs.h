/*
 * Finds and reads the test certificates in the directory named by ORVEL_TEST_CERT_DIR, which must
 * be a string literal, and aborts the run if a file can not be opened.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The certificates made at build time by make_test_certs.sh.
namespace testcerts {

inline QString path(const QString& name) {
  return QStringLiteral(ORVEL_TEST_CERT_DIR "/") + name;
}

inline QByteArray read(const QString& name) {
  QFile file(path(name));
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing test certificate %s", qPrintable(name));
  return file.readAll();
}

inline QByteArray pinnedAuthority() {
  return read(QStringLiteral("pinned-ca.crt"));
}

}  // namespace testcerts
