#pragma once

#include <QWidget>

// Stands in for a destination whose screen is not part of this build yet; it names the destination.
class PlaceholderPage final : public QWidget {
  Q_OBJECT

 public:
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
