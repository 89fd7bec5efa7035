#pragma once

#include <QWidget>

#include "activation/v1/activation.pb.h"

class OpenChevron;
class Pressable;
class QVBoxLayout;

// One row of a device's journal: sequence number, action, actor and time, and the reason when
// there is one. Clicking the header, or Space or Enter on it, shows the request's trail (request id,
// remote address, both hashes) and the record before and after the write; again hides them. The
// details are built on first opening, so a long journal costs only its headers.
class JournalTile final : public QWidget {
  Q_OBJECT

 public:
  explicit JournalTile(varnet::activation::v1::JournalEntry entry, QWidget* parent = nullptr);

  qint64 seq() const { return m_entry.seq(); }
  bool isExpanded() const { return m_expanded; }
  void setExpanded(bool expanded);

 signals:
  void expandedChanged(bool expanded);

 private:
  QWidget* buildDetails() const;

  varnet::activation::v1::JournalEntry m_entry;
  Pressable* m_header;
  OpenChevron* m_chevron;
  QVBoxLayout* m_column;
  QWidget* m_details = nullptr;
  bool m_expanded = false;
};
