#pragma once

#include <QWidget>

// One line of a key/value list: the key in footnote style in a 150-wide column, the value in the
// body style (monospace when asked) filling the rest, both aligned to the top.
class KV final : public QWidget {
  Q_OBJECT

 public:
  explicit KV(const QString& key, const QString& value, bool mono = false, QWidget* parent = nullptr);
};
