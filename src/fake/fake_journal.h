#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "activation/v1/activation.pb.h"

// The append-only journal: every row carries the hash of the row before it and its own hash, a
// SHA-256 over its fields, so that rewriting any past row breaks the chain from that row on.
class FakeJournal final {
 public:
  using JournalEntry = varnet::activation::v1::JournalEntry;

  // What recomputing the chain found.
  struct Verdict {
    bool ok = true;
    qint64 firstBrokenSeq = 0;
    qint64 fromSeq = 0;
    qint64 checked = 0;
    bool expectedHashMatches = false;
  };

  // prevHash of the first row.
  static QString genesisHash();
  static QString hashOf(const JournalEntry& row);

  // Numbers the row, links it to the head and seals it; returns the stored row.
  const JournalEntry& append(JournalEntry row);

  const QList<JournalEntry>& rows() const { return m_rows; }
  const JournalEntry* row(qint64 seq) const;
  qint64 headSeq() const { return m_rows.size(); }
  const JournalEntry* head() const { return m_rows.isEmpty() ? nullptr : &m_rows.constLast(); }

  // Recomputes every row from fromSeq (at least the first row) to the head. expectedHash, when
  // not empty, is compared case-insensitively as a prefix of the hash of the first row checked.
  Verdict verify(qint64 fromSeq, const QString& expectedHash = {}) const;

  // Direct access to a stored row, for showing what a rewritten history looks like.
  JournalEntry* editableRow(qint64 seq);

 private:
  QList<JournalEntry> m_rows;
};
