/*
 * Turns one daily digest into a printable HTML document. The body is a single string that grows in
 * reading order: the day's facts, a section for each operator, the journal chain, credential
 * changes, the release and the shared closing. operatorHtml() and releaseHtml() each return a
 * finished fragment and share no state, so the order is set by digestDocumentHtml() alone. Lists
 * that are empty print a sentence saying so, which keeps "nothing happened" apart from a section
 * left out.
 */
#include "ui/screens/owner/digest/digest_document.h"

#include <map>

#include "ui/format/format.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/printed_document.h"

namespace pb = varnet::activation::v1;

using Printed::escaped;
using Printed::heading;
using Printed::row;
using Printed::table;

namespace {

// The version and build are escaped one by one and joined with ready-made entities; escaping the
// joined string would print the entities as text.
QString releaseHtml(const pb::Release& release) {
  QString rows;
  rows += row(QStringLiteral("verdict"), release.matches()
                                             ? QStringLiteral("MATCHES signed release")
                                             : QStringLiteral("MISMATCH — running an unsigned build"));
  rows += row(
      QStringLiteral("running"),
      escaped(release.running_version()) + QStringLiteral("&nbsp;&nbsp;") + escaped(release.running_build()),
      true);
  rows += row(
      QStringLiteral("signed"),
      escaped(release.signed_version()) + QStringLiteral("&nbsp;&nbsp;") + escaped(release.signed_build()),
      true);
  rows += row(QStringLiteral("reviewed by"), escaped(release.reviewed_by()));
  rows += row(QStringLiteral("deployed at"), escaped(fmtTs(release.deployed_at())));
  return heading(2, QStringLiteral("Release")) + table(rows);
}

// Compares what the service and the gateway count for one operator, then lists the differences,
// actions and anomalies the digest carries. The counts are compared here, while the differences
// come from the message, so the two parts are independent of each other.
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
  // Adds one row to rows, which it holds by reference. When compared is set and the counts are
  // unequal, both numbers turn bold and the last cell says "differs": 12 against 11 is marked, 12
  // against 12 is not. The label is escaped here, so callers pass it raw.
  const auto line = [&rows](const QString& label, qint64 service, qint64 gateway, bool compared) {
    const bool differs = compared && service != gateway;
    rows += QStringLiteral(
                "<tr><td>%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td><td>%4</td></tr>\n")
                .arg(escaped(label))
                .arg(differs ? QStringLiteral("<b>%1</b>").arg(service) : QString::number(service))
                .arg(differs ? QStringLiteral("<b>%1</b>").arg(gateway) : QString::number(gateway))
                .arg(differs ? QStringLiteral("differs") : QString());
  };
  line(QStringLiteral("active"), s.active(), g.active(), true);
  line(QStringLiteral("suspended"), s.suspended(), g.suspended(), true);
  line(QStringLiteral("dormant"), s.dormant(), g.dormant(), true);
  // Removed and revoked pass false because they are service-only counts: 3 against 0 is expected
  // and must not be marked.
  line(QStringLiteral("removed (service only)"), s.removed(), g.removed(), false);
  line(QStringLiteral("revoked (service only)"), s.revoked(), g.revoked(), false);
  // Merges the two package maps by name. A name found on one side only keeps 0 for the other, so a
  // package with 4 at the service and none at the gateway prints 4 against 0 and is marked. The
  // ordered map also sorts the rows by name, so the printed order does not depend on the message's
  // map.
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
    // All five texts go into one arg() call, which fills the markers in a single pass. With
    // chained calls, a value that itself contains "%2" would be taken for a marker.
    out += QStringLiteral("<p><code>%1</code> %2 — service: \"%3\"&nbsp;&nbsp; gateway: \"%4\"%5</p>\n")
               .arg(escaped(d.device_id()), escaped(d.field()), escaped(d.service_value()),
                    escaped(d.gateway_value()), d.repaired() ? QStringLiteral(" (repaired)") : QString());
  }

  out += heading(3, QStringLiteral("Actions today (%1)").arg(op.actions_size()));
  if (op.actions_size() == 0) out += QStringLiteral("<p>No journaled action today.</p>\n");
  for (const pb::JournalEntry& e : op.actions()) {
    // The number is filled first, and the call with five texts then takes the remaining markers,
    // %2 to %6, in order. Chaining is harmless for the number, as its digits cannot form a marker.
    QString line = QStringLiteral("#%1 %2 %3 → %4 %5 · %6")
                       .arg(e.seq())
                       .arg(escaped(e.action()), escaped(e.actor()), escaped(e.subject_type()),
                            escaped(e.subject_id()), escaped(fmtTs(e.at())));
    // Reason and address are appended, not passed through arg(), so a percent sign in them stays
    // as written. An empty reason drops its separator too.
    if (!e.reason().empty()) line += QStringLiteral(" · ") + escaped(e.reason());
    line += QStringLiteral(" · from ") + escaped(e.remote_addr());
    out += QStringLiteral("<p>") + line + QStringLiteral("</p>\n");
  }

  out += heading(3, QStringLiteral("Anomalies (%1)").arg(op.anomalies_size()));
  if (op.anomalies_size() == 0) out += QStringLiteral("<p>None.</p>\n");
  for (const pb::Anomaly& a : op.anomalies()) {
    out += QStringLiteral("<p>%1 <code>%2</code> — %3 · %4</p>\n")
               .arg(escaped(a.kind()), escaped(a.subject()), escaped(a.detail()), escaped(fmtTs(a.at())));
  }
  return out;
}

}  // namespace

QString digestDocumentHtml(const pb::Digest& digest, const ExportedBy& by, const QDateTime& exportedAt) {
  QString body;
  QString facts;
  facts += row(QStringLiteral("date"), escaped(digest.date()));
  facts += row(QStringLiteral("service"),
               digest.service_reachable() ? QStringLiteral("service reachable")
                                          : QStringLiteral("SERVICE UNREACHABLE — built from gateways and "
                                                           "journal replica"));
  facts +=
      row(QStringLiteral("mode"), digest.frozen() ? QStringLiteral("FROZEN") : QStringLiteral("mode normal"));
  body += table(facts);
  for (const pb::OperatorDigest& op : digest.operators()) body += operatorHtml(op);

  // The verdict supplies the result, the detail and the first broken row, while the head printed
  // here comes from digest.chain(), the same head that is passed to the closing.
  const pb::ChainVerdict& verdict = digest.chain_verdict();
  QString chain;
  chain +=
      row(QStringLiteral("verdict"), verdict.ok() ? QStringLiteral("VERIFIED") : QStringLiteral("BROKEN"));
  chain += row(QStringLiteral("head seq"), QString::number(digest.chain().seq()));
  chain += row(QStringLiteral("head hash"), escaped(digest.chain().hash()), true);
  chain += row(QStringLiteral("head at"), escaped(fmtTs(digest.chain().at())));
  chain += row(QStringLiteral("detail"), escaped(verdict.detail()));
  // Printed only when the chain is broken.
  if (!verdict.ok())
    chain += row(QStringLiteral("first broken row"), QString::number(verdict.first_broken_seq()));
  body += heading(2, QStringLiteral("Journal chain")) + table(chain);

  body += heading(2, QStringLiteral("Credential changes (%1)").arg(digest.credential_changes_size()));
  if (digest.credential_changes_size() == 0) body += QStringLiteral("<p>None today.</p>\n");
  for (const pb::CredentialChange& c : digest.credential_changes()) {
    body += QStringLiteral("<p>%1 (%2) — %3: <b>%4</b> by %5 at %6</p>\n")
                .arg(escaped(c.credential().subject()), escaped(c.credential().role()),
                     escaped(c.credential().owner()), escaped(c.change()), escaped(c.by()),
                     escaped(fmtTs(c.at())));
  }
  body += releaseHtml(digest.release());
  body += Printed::closing(digest.chain(), digest.meta(), by, exportedAt);
  return Printed::document(QStringLiteral("Daily digest ") + QString::fromStdString(digest.date()), body);
}
