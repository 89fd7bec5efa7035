/*
 * Builds the HTML of one printed verification from a finished verdict and the inputs sent for it.
 * Two tables are filled row by row, then joined under headings with the shared closing and wrapped
 * as a document. Nothing is read from the tab or fetched here, so later edits to the fields cannot
 * change what is printed.
 */
#include "ui/screens/owner/chain/chain_document.h"

#include "ui/format/format.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/printed_document.h"

namespace pb = varnet::activation::v1;

using Printed::escaped;
using Printed::heading;
using Printed::row;
using Printed::table;

QString chainDocumentHtml(const pb::ChainVerdict& verdict, qint64 fromSeq, const QString& expectedHash,
                          const ExportedBy& by, const QDateTime& exportedAt) {
  QString sent;
  sent += row(QStringLiteral("from seq"), QString::number(fromSeq));
  sent +=
      row(QStringLiteral("expected hash"),
          expectedHash.isEmpty() ? QStringLiteral("(none)") : escaped(expectedHash), !expectedHash.isEmpty());
  QString rows;
  // Same test as ChainTab::hashMismatch, and the two must stay in step or screen and paper will
  // disagree. An ok verdict with a sent hash that did not match prints "CHAIN OK · HASH MISMATCH".
  const bool mismatch = !expectedHash.isEmpty() && !verdict.expected_hash_matches();
  rows += row(QStringLiteral("verdict"),
              (verdict.ok() ? QStringLiteral("CHAIN OK") : QStringLiteral("CHAIN BROKEN")) +
                  (mismatch ? QStringLiteral(" · HASH MISMATCH") : QString()));
  rows += row(QStringLiteral("detail"), escaped(verdict.detail()));
  rows += row(QStringLiteral("head seq"), QString::number(verdict.head().seq()));
  rows += row(QStringLiteral("head hash"), escaped(verdict.head().hash()), true);
  rows += row(QStringLiteral("head at"), escaped(fmtTs(verdict.head().at())));
  // The sequence number is printed only for a broken chain, as on the tab.
  if (!verdict.ok()) rows += row(QStringLiteral("first broken"), QString::number(verdict.first_broken_seq()));
  if (!expectedHash.isEmpty())
    rows += row(QStringLiteral("expected hash"),
                verdict.expected_hash_matches()
                    ? QStringLiteral("MATCHES the chain")
                    : QStringLiteral("DOES NOT MATCH — the row at that seq is not the one you hold"));
  const QString body = heading(2, QStringLiteral("Sent")) + table(sent) +
                       heading(2, QStringLiteral("Verdict")) + table(rows) +
                       Printed::closing(verdict.head(), verdict.meta(), by, exportedAt);
  return Printed::document(QStringLiteral("Chain verification"), body);
}
