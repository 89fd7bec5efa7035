/*
 * Runs one export as a chain: start sets the busy flag, run waits for a path, and a worker thread
 * calls write, whose outcome comes back to this object's thread as a toast and the finished
 * signal. The flag is cleared before finished is emitted, after a cancel as after a write, so a
 * handler may start the next export.
 */
#include "ui/screens/owner/pdf_export.h"

#include <memory>

#include <QBuffer>
#include <QFileDialog>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>

#include "ui/controls/show_toast.h"
#include "ui/screens/common/dialog_wait.h"

PdfExport::PdfExport(QWidget* where) : QObject(where), m_where(where) {}

void PdfExport::start(const QString& html, const QString& suggestedName) {
  if (m_busy) return;
  m_busy = true;
  run(html, suggestedName);
}

QCoro::Task<QString> PdfExport::choosePath(QString suggestedName) {
  QPointer<PdfExport> guard(this);
  auto* opened = new QFileDialog(m_where, QStringLiteral("Export PDF"));
  QPointer<QFileDialog> dialog(opened);
  dialog->setObjectName(QStringLiteral("pdf-export-dialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
  dialog->setDefaultSuffix(QStringLiteral("pdf"));
  dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dialog->selectFile(suggestedName);
  // The dialog is not deleted on close: its end reaches this wait through an object of the wait's
  // own, and the chosen file is read from the dialog before it goes.
  const int result = co_await openDialog(opened, m_where);
  if (!dialog) co_return QString();
  const QStringList chosen = dialog->selectedFiles();
  dialog->deleteLater();
  // Tested only after the dialog is marked for deletion, so that it goes even when the exporter no
  // longer exists.
  if (!guard || result != QDialog::Accepted || chosen.isEmpty()) co_return QString();
  co_return chosen.constFirst();
}

QCoro::Task<> PdfExport::run(QString html, QString suggestedName) {
  QPointer<PdfExport> guard(this);
  const QString path = co_await choosePath(suggestedName);
  if (!guard) co_return;
  if (path.isEmpty()) {
    m_busy = false;
    emit finished(QString(), QString());
    co_return;
  }
  // Shared by both lambdas: the worker fills it before its thread finishes, and the finished
  // handler reads it after that, so no lock is needed.
  auto error = std::make_shared<QString>();
  QThread* worker = QThread::create([html, path, error] { *error = write(html, path); });
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  // With this as the receiver the handler runs on the exporter's own thread, and is not called
  // once the exporter is gone; the worker does not depend on it and carries on.
  connect(worker, &QThread::finished, this, [this, path, error] {
    m_busy = false;
    if (m_where) {
      if (error->isEmpty())
        showToast(m_where, QStringLiteral("Saved ") + path);
      else
        showToast(m_where, QStringLiteral("Could not export the PDF: ") + *error,
                  ToastOptions{.error = true});
    }
    emit finished(path, *error);
  });
  worker->start();
}

QString PdfExport::write(const QString& html, const QString& path) {
  // The PDF is built in memory; the inner block ends the writer and the buffer before bytes is
  // read.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(path.section(QLatin1Char('/'), -1));
    writer.setCreator(QStringLiteral("Orvel"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // QTextDocument::print sets 2 cm margins of its own inside the page's: the page keeps almost
    // none, so that those 2 cm are the margins and a line holds a whole hash.
    writer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Millimeter);
    QTextDocument document;
    document.setHtml(html);
    document.print(&writer);
  }
  if (bytes.isEmpty()) return QStringLiteral("nothing was laid out");
  // QSaveFile writes to a temporary file and puts it in place on commit; a return before that
  // discards it.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return QString();
}
