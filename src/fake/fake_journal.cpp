/*
 * Builds a hash chain in a list and checks it again. append() sets the number, then the previous
 * hash, then the row's own hash, in that order because hashOf() covers the first two. verify()
 * recomputes with the same hashOf(), so a change to the fields or their order there changes the
 * hashes of all rows. The row numbered n sits at index n - 1.
 */
#include "fake/fake_journal.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace {

// Each field is length-prefixed, so no choice of texts can make two different rows hash alike.
void addField(QByteArray& out, const std::string& value) {
  // The length is in bytes: "ab" is written as "2:ab" and an empty text as "0:", each with a line
  // break.
  out += QByteArray::number(qulonglong(value.size()));
  out += ':';
  out += QByteArray::fromStdString(value);
  out += '\n';
}

}  // namespace

QString FakeJournal::genesisHash() {
  // As long as a SHA-256 in hex, so the first row's link has the same form as the others.
  return QString(64, QLatin1Char('0'));
}

QString FakeJournal::hashOf(const JournalEntry& row) {
  QByteArray text;
  addField(text, std::to_string(row.seq()));
  addField(text, row.operator_id());
  addField(text, row.actor());
  addField(text, row.action());
  addField(text, row.subject_type());
  addField(text, row.subject_id());
  addField(text, row.before_json());
  addField(text, row.after_json());
  addField(text, row.reason());
  addField(text, row.request_id());
  addField(text, row.remote_addr());
  addField(text, std::to_string(row.at().seconds()) + "." + std::to_string(row.at().nanos()));
  addField(text, row.prev_hash());
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

const FakeJournal::JournalEntry& FakeJournal::append(JournalEntry row) {
  row.set_seq(m_rows.size() + 1);
  row.set_prev_hash(
      (m_rows.isEmpty() ? genesisHash() : QString::fromStdString(m_rows.constLast().hash())).toStdString());
  row.set_hash(hashOf(row).toStdString());
  m_rows.append(std::move(row));
  // The reference points into m_rows, and a later append may move the rows.
  return m_rows.constLast();
}

const FakeJournal::JournalEntry* FakeJournal::row(qint64 seq) const {
  if (seq < 1 || seq > m_rows.size()) return nullptr;
  return &m_rows.at(seq - 1);
}

FakeJournal::JournalEntry* FakeJournal::editableRow(qint64 seq) {
  if (seq < 1 || seq > m_rows.size()) return nullptr;
  // An edit leaves the stored hash as it was, so verify() stops at this row unless the caller
  // seals it anew.
  return &m_rows[seq - 1];
}

FakeJournal::Verdict FakeJournal::verify(qint64 fromSeq, const QString& expectedHash) const {
  Verdict verdict;
  // A start past the head checks no rows: ok stays true and checked stays 0.
  verdict.fromSeq = std::max<qint64>(fromSeq, 1);
  for (qint64 seq = verdict.fromSeq; seq <= headSeq(); ++seq) {
    const JournalEntry& entry = m_rows.at(seq - 1);
    // Starting at row 5 compares with the stored hash of row 4, which is not recomputed itself.
    const std::string previous = seq == 1 ? genesisHash().toStdString() : m_rows.at(seq - 2).hash();
    ++verdict.checked;
    if (entry.prev_hash() != previous || hashOf(entry).toStdString() != entry.hash()) {
      verdict.ok = false;
      verdict.firstBrokenSeq = seq;
      break;
    }
  }
  const QString wanted = expectedHash.trimmed().toLower();
  if (const JournalEntry* first = row(verdict.fromSeq); first && !wanted.isEmpty())
    verdict.expectedHashMatches = QString::fromStdString(first->hash()).startsWith(wanted);
  return verdict;
}
