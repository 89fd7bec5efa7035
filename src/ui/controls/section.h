#pragma once

#include <QWidget>

class QVBoxLayout;

// A card with a title row (the title filling the width, an optional trailing control at its end)
// and the content below.
class Section final : public QWidget {
  Q_OBJECT

 public:
  explicit Section(const QString& title, QWidget* content = nullptr, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);

  // The column below the title row; more content can be added to it.
  QVBoxLayout* body() const { return m_body; }

 private:
  QVBoxLayout* m_body;
};
