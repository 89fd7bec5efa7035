#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Saves documents as PDF: asks where (a non-native save dialog, "pdf-export-dialog"), then lays
// the document out and writes it on a worker thread, replacing the file only once the whole
// of it is written. A failure is an error toast and leaves no file; the UI thread never waits.
class PdfExport final : public QObject {
  Q_OBJECT

 public:
  explicit PdfExport(QWidget* where);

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
  bool m_busy = false;
};
