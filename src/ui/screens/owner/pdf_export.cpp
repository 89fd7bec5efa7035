#include "ui/screens/owner/pdf_export.h"

#include <map>

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>

#include "core/session.h"
#include "ui/controls/show_toast.h"
#include "ui/format/format.h"

namespace pb = varnet::activation::v1;

namespace {

QString esc(const QString& value) {
  return value.toHtmlEscaped();
}

QString esc(const std::string& value) {
  return QString::fromStdString(value).toHtmlEscaped();
}

QString row(const QString& key, const QString& escapedValue, bool mono = false) {
  const QString value =
      mono ? QStringLiteral("<code>") + escapedValue + QStringLiteral("</code>") : escapedValue;
  return QStringLiteral("<tr><td width=\"28%\"><i>") + esc(key) + QStringLiteral("</i></td><td>") + value +
         QStringLiteral("</td></tr>\n");
}

QString table(const QString& rows) {
  return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n") + rows +
         QStringLiteral("</table>\n");
}

QString heading(int level, const QString& title) {
  return QStringLiteral("<h%1>%2</h%1>\n").arg(level).arg(esc(title));
}

QString releaseHtml(const pb::Release& release) {
  QString rows;
  rows += row(QStringLiteral("verdict"), release.matches()
                                             ? QStringLiteral("MATCHES signed release")
                                             : QStringLiteral("MISMATCH — running an unsigned build"));
  rows += row(QStringLiteral("running"),
              esc(release.running_version()) + QStringLiteral("&nbsp;&nbsp;") + esc(release.running_build()),
              true);
  rows +=
      row(QStringLiteral("signed"),
          esc(release.signed_version()) + QStringLiteral("&nbsp;&nbsp;") + esc(release.signed_build()), true);
  rows += row(QStringLiteral("reviewed by"), esc(release.reviewed_by()));
  rows += row(QStringLiteral("deployed at"), esc(fmtTs(release.deployed_at())));
  return heading(2, QStringLiteral("Release")) + table(rows);
}

QString operatorHtml(const pb::OperatorDigest& op) {
  QString out = heading(2, QString::fromStdString(op.operator_name()) + QStringLiteral(" (") +
                               QString::fromStdString(op.operator_id()) + QLatin1Char(')'));
  out += QStringLiteral("<p>relay: %1 · %2 licensed groups</p>\n")
             .arg(op.relay_connected() ? QStringLiteral("connected") : QStringLiteral("not connected"))
             .arg(op.relay_licensed_groups());
  const pb::Counts& s = op.service_counts();
  const pb::Counts& g = op.gateway_counts();
  QString rows = QStringLiteral(
      "<tr><th align=\"left\"></th><th align=\"right\">service</th>"
      "<th align=\"right\">gateway</th><th></th></tr>\n");
  const auto line = [&rows](const QString& label, qint64 service, qint64 gateway, bool compared) {
    const bool differs = compared && service != gateway;
    rows += QStringLiteral(
                "<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td><td>%4</td></tr>\n")
                .arg(esc(label))
                .arg(differs ? QStringLiteral("<b>%1</b>").arg(service) : QString::number(service))
                .arg(differs ? QStringLiteral("<b>%1</b>").arg(gateway) : QString::number(gateway))
                .arg(differs ? QStringLiteral("differs") : QString());
  };
  line(QStringLiteral("active"), s.active(), g.active(), true);
  line(QStringLiteral("suspended"), s.suspended(), g.suspended(), true);
  line(QStringLiteral("dormant"), s.dormant(), g.dormant(), true);
  line(QStringLiteral("removed (service only)"), s.removed(), g.removed(), false);
  line(QStringLiteral("revoked (service only)"), s.revoked(), g.revoked(), false);
  std::map<std::string, std::pair<qint64, qint64>> packages;
  for (const auto& [name, count] : s.per_package()) packages[name].first = count;
  for (const auto& [name, count] : g.per_package()) packages[name].second = count;
  for (const auto& [name, counts] : packages)
    line(QStringLiteral("\u00a0\u00a0") + QString::fromStdString(name), counts.first, counts.second, true);
  out += heading(3, QStringLiteral("Service vs gateway")) + table(rows);

  out += heading(3, QStringLiteral("Differences (%1)").arg(op.differences_size()));
  if (op.differences_size() == 0)
    out += QStringLiteral("<p>None: the gateway agrees with the service.</p>\n");
  for (const pb::Difference& d : op.differences()) {
    out += QStringLiteral("<p><code>%1</code> %2 — service: \"%3\"&nbsp;&nbsp; gateway: \"%4\"%5</p>\n")
               .arg(esc(d.device_id()), esc(d.field()), esc(d.service_value()), esc(d.gateway_value()),
                    d.repaired() ? QStringLiteral(" (repaired)") : QString());
  }

  out += heading(3, QStringLiteral("Actions today (%1)").arg(op.actions_size()));
  if (op.actions_size() == 0) out += QStringLiteral("<p>No journaled action today.</p>\n");
  for (const pb::JournalEntry& e : op.actions()) {
    QString line = QStringLiteral("#%1 %2 %3 → %4 %5 · %6")
                       .arg(e.seq())
                       .arg(esc(e.action()), esc(e.actor()), esc(e.subject_type()), esc(e.subject_id()),
                            esc(fmtTs(e.at())));
    if (!e.reason().empty()) line += QStringLiteral(" · ") + esc(e.reason());
    line += QStringLiteral(" · from ") + esc(e.remote_addr());
    out += QStringLiteral("<p>") + line + QStringLiteral("</p>\n");
  }

  out += heading(3, QStringLiteral("Anomalies (%1)").arg(op.anomalies_size()));
  if (op.anomalies_size() == 0) out += QStringLiteral("<p>None.</p>\n");
  for (const pb::Anomaly& a : op.anomalies()) {
    out += QStringLiteral("<p>%1 <code>%2</code> — %3 · %4</p>\n")
               .arg(esc(a.kind()), esc(a.subject()), esc(a.detail()), esc(fmtTs(a.at())));
  }
  return out;
}

QString closingHtml(const pb::ChainHead& head, const pb::ResponseMeta& meta, const ExportedBy& by,
                    const QDateTime& exportedAt) {
  QString rows;
  rows += row(QStringLiteral("exported by"), esc(by.operatorName) + QStringLiteral(" (") +
                                                 esc(by.operatorId) + QStringLiteral("), ") +
                                                 esc(by.subject) + QStringLiteral(", ") + esc(by.role));
  rows += row(QStringLiteral("request id"), esc(meta.request_id()), true);
  rows += row(QStringLiteral("served at"), esc(fmtTs(meta.served_at())));
  rows += row(QStringLiteral("exported at"), esc(exportTime(exportedAt)));
  return heading(2, QStringLiteral("Export")) + table(rows) +
         QStringLiteral(
             "<p>To check this head later: Chain tab, From seq %1, expected hash <code>%2</code>.</p>\n")
             .arg(head.seq())
             .arg(esc(head.hash()));
}

QString document(const QString& title, const QString& body) {
  return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + esc(title) +
         QStringLiteral("</title></head><body>\n") + heading(1, title) + body +
         QStringLiteral("</body></html>\n");
}

}  // namespace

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
  const int minutes = qAbs(offset) / 60;
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
         (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString digestDocumentHtml(const pb::Digest& digest, const ExportedBy& by, const QDateTime& exportedAt) {
  QString body;
  QString facts;
  facts += row(QStringLiteral("date"), esc(digest.date()));
  facts += row(QStringLiteral("service"),
               digest.service_reachable() ? QStringLiteral("service reachable")
                                          : QStringLiteral("SERVICE UNREACHABLE — built from gateways and "
                                                           "journal replica"));
  facts +=
      row(QStringLiteral("mode"), digest.frozen() ? QStringLiteral("FROZEN") : QStringLiteral("mode normal"));
  body += table(facts);
  for (const pb::OperatorDigest& op : digest.operators()) body += operatorHtml(op);

  const pb::ChainVerdict& verdict = digest.chain_verdict();
  QString chain;
  chain +=
      row(QStringLiteral("verdict"), verdict.ok() ? QStringLiteral("VERIFIED") : QStringLiteral("BROKEN"));
  chain += row(QStringLiteral("head seq"), QString::number(digest.chain().seq()));
  chain += row(QStringLiteral("head hash"), esc(digest.chain().hash()), true);
  chain += row(QStringLiteral("head at"), esc(fmtTs(digest.chain().at())));
  chain += row(QStringLiteral("detail"), esc(verdict.detail()));
  if (!verdict.ok())
    chain += row(QStringLiteral("first broken row"), QString::number(verdict.first_broken_seq()));
  body += heading(2, QStringLiteral("Journal chain")) + table(chain);

  body += heading(2, QStringLiteral("Credential changes (%1)").arg(digest.credential_changes_size()));
  if (digest.credential_changes_size() == 0) body += QStringLiteral("<p>None today.</p>\n");
  for (const pb::CredentialChange& c : digest.credential_changes()) {
    body += QStringLiteral("<p>%1 (%2) — %3: <b>%4</b> by %5 at %6</p>\n")
                .arg(esc(c.credential().subject()), esc(c.credential().role()), esc(c.credential().owner()),
                     esc(c.change()), esc(c.by()), esc(fmtTs(c.at())));
  }
  body += releaseHtml(digest.release());
  body += closingHtml(digest.chain(), digest.meta(), by, exportedAt);
  return document(QStringLiteral("Daily digest ") + QString::fromStdString(digest.date()), body);
}

QString chainDocumentHtml(const pb::ChainVerdict& verdict, qint64 fromSeq, const QString& expectedHash,
                          const ExportedBy& by, const QDateTime& exportedAt) {
  QString sent;
  sent += row(QStringLiteral("from seq"), QString::number(fromSeq));
  sent += row(QStringLiteral("expected hash"),
              expectedHash.isEmpty() ? QStringLiteral("(none)") : esc(expectedHash), !expectedHash.isEmpty());
  QString rows;
  rows += row(QStringLiteral("verdict"),
              verdict.ok() ? QStringLiteral("CHAIN OK") : QStringLiteral("CHAIN BROKEN"));
  rows += row(QStringLiteral("detail"), esc(verdict.detail()));
  rows += row(QStringLiteral("head seq"), QString::number(verdict.head().seq()));
  rows += row(QStringLiteral("head hash"), esc(verdict.head().hash()), true);
  rows += row(QStringLiteral("head at"), esc(fmtTs(verdict.head().at())));
  if (!verdict.ok()) rows += row(QStringLiteral("first broken"), QString::number(verdict.first_broken_seq()));
  if (!expectedHash.isEmpty())
    rows += row(QStringLiteral("expected hash"),
                verdict.expected_hash_matches()
                    ? QStringLiteral("MATCHES the chain")
                    : QStringLiteral("DOES NOT MATCH — the row at that seq is not the one you hold"));
  const QString body = heading(2, QStringLiteral("Sent")) + table(sent) +
                       heading(2, QStringLiteral("Verdict")) + table(rows) +
                       closingHtml(verdict.head(), verdict.meta(), by, exportedAt);
  return document(QStringLiteral("Chain verification"), body);
}

PdfExport::PdfExport(QWidget* where) : QObject(where), m_where(where) {}

void PdfExport::start(const QString& html, const QString& suggestedName) {
  if (m_busy) return;
  m_busy = true;
  run(html, suggestedName);
}

QCoro::Task<QString> PdfExport::choosePath(QString suggestedName) {
  if (!m_path.isEmpty()) co_return m_path;
  QPointer<QFileDialog> dialog = new QFileDialog(m_where, QStringLiteral("Export PDF"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("pdf-export-dialog"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
  dialog->setDefaultSuffix(QStringLiteral("pdf"));
  dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dialog->selectFile(suggestedName);
  dialog->open();
  QPointer<PdfExport> guard(this);
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!guard || !dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
    co_return QString();
  co_return dialog->selectedFiles().constFirst();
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
  auto error = std::make_shared<QString>();
  QThread* worker = QThread::create([html, path, error] { *error = write(html, path); });
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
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
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(path.section(QLatin1Char('/'), -1));
    writer.setCreator(QStringLiteral("Orvel"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    QTextDocument document;
    document.setHtml(html);
    document.print(&writer);
  }
  if (bytes.isEmpty()) return QStringLiteral("nothing was laid out");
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
