#pragma once

#include <functional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "activation/v1/assurance.pb.h"

class QTextDocument;
class QWidget;
class Session;

// Who made an export, as the printed page names them.
struct ExportedBy {
  QString operatorName{};
  QString operatorId{};
  QString subject{};
  QString role{};

  static ExportedBy of(const Session& session);
};

// The printed digest: everything the digest tab shows, every action in full, then who exported it,
// when (with the offset from UTC) and how to check its chain head later.
QString digestDocumentHtml(const varnet::activation::v1::Digest& digest, const ExportedBy& by,
                           const QDateTime& exportedAt);
// The printed verification: the inputs sent with it, the verdict and the head it reached, then the
// same closing lines as the digest.
QString chainDocumentHtml(const varnet::activation::v1::ChainVerdict& verdict, qint64 fromSeq,
                          const QString& expectedHash, const ExportedBy& by, const QDateTime& exportedAt);
// "2026-12-16 19:30:05 +01:00".
QString exportTime(const QDateTime& time);

// Saves documents as PDF: asks where (a non-native save dialog, unless a path was set ahead), then
// lays the document out and writes it on a worker thread, replacing the file only once the whole
// of it is written. A failure is an error toast and leaves no file; the UI thread never waits.
class PdfExport final : public QObject {
  Q_OBJECT

 public:
  explicit PdfExport(QWidget* where);

  // Exports go to this path without asking; empty asks each time.
  void setPath(const QString& path) { m_path = path; }
  bool isBusy() const { return m_busy; }

  // Starts an export of html; nothing while one runs.
  void start(const QString& html, const QString& suggestedName);

  // Lays html out as a PDF and writes it to path, on the calling thread. Empty on success, else
  // what failed; a failure leaves no file behind.
  static QString write(const QString& html, const QString& path);

 signals:
  // path is empty when the operator cancelled; error is empty on success.
  void finished(const QString& path, const QString& error);

 private:
  QCoro::Task<> run(QString html, QString suggestedName);
  QCoro::Task<QString> choosePath(QString suggestedName);

  QPointer<QWidget> m_where;
  QString m_path;
  bool m_busy = false;
};
