/*
 * Builds HTML by joining strings, with no state between calls. Plain text is escaped where it
 * enters: heading, document and row's key take raw text and escape it themselves, while row's
 * value, table's rows and document's body go in as HTML. A title escaped beforehand would be
 * escaped twice, and A & B would print as A &amp; B.
 */
#include "ui/screens/owner/printed_document.h"

#include "ui/format/format.h"
#include "ui/screens/owner/exported_by.h"

namespace pb = varnet::activation::v1;

namespace Printed {

QString escaped(const QString& value) {
  return value.toHtmlEscaped();
}

QString escaped(const std::string& value) {
  return QString::fromStdString(value).toHtmlEscaped();
}

QString row(const QString& key, const QString& escapedValue, bool mono) {
  const QString cell = mono ? QStringLiteral("<td><code style=\"font-size: 9pt\">") + escapedValue +
                                  QStringLiteral("</code></td>")
                            : QStringLiteral("<td>") + escapedValue + QStringLiteral("</td>");
  return QStringLiteral("<tr><td width=\"20%\"><i>") + escaped(key) + QStringLiteral("</i></td>") + cell +
         QStringLiteral("</tr>\n");
}

QString table(const QString& rows) {
  return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n") + rows +
         QStringLiteral("</table>\n");
}

QString heading(int level, const QString& title) {
  // %1 stands twice and one arg fills both: level 2 with Export gives an h2 element around it. The
  // title goes in last, so a %1 inside it is left as it is.
  return QStringLiteral("<h%1>%2</h%1>\n").arg(level).arg(escaped(title));
}

QString closing(const pb::ChainHead& head, const pb::ResponseMeta& meta, const ExportedBy& by,
                const QDateTime& exportedAt) {
  QString rows;
  // The values are escaped one by one and joined with fixed punctuation, which reads as name (id),
  // subject, role.
  rows += row(QStringLiteral("exported by"),
              escaped(by.operatorName) + QStringLiteral(" (") + escaped(by.operatorId) +
                  QStringLiteral("), ") + escaped(by.subject) + QStringLiteral(", ") + escaped(by.role));
  rows += row(QStringLiteral("request id"), escaped(meta.request_id()), true);
  rows += row(QStringLiteral("served at"), escaped(fmtTs(meta.served_at())));
  rows += row(QStringLiteral("exported at"), escaped(exportTime(exportedAt)));
  return heading(2, QStringLiteral("Export")) + table(rows) +
         QStringLiteral(
             "<p>To check this head later: Chain tab, From seq %1, expected hash <code>%2</code>.</p>\n")
             .arg(head.seq())
             .arg(escaped(head.hash()));
}

QString document(const QString& title, const QString& body) {
  return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + escaped(title) +
         QStringLiteral("</title></head><body style=\"font-size: 10pt\">\n") + heading(1, title) + body +
         QStringLiteral("</body></html>\n");
}

}  // namespace Printed
