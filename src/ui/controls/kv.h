#pragma once

#include <QWidget>

class StyledLabel;

// One line of a key/value list: the key in footnote style in a 150-wide column, the value in the
// body style (monospace when asked) filling the rest, both from the top, the key lowered so the
// two first lines share a baseline.
class KV final : public QWidget {
  Q_OBJECT

 public:
  explicit KV(const QString& key, const QString& value, bool mono = false, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  void alignBaselines();

  StyledLabel* m_key;
  StyledLabel* m_value;
};
