#pragma once

#include <functional>

#include <QVariant>
#include <QWidget>

class AppTile;
class IconView;

// A tile of a single-choice list: a check mark in a circle (22, tint) at its end when its value
// equals the group's value, an empty ring (22, secondary) otherwise. Tapping it reports its own value. Values
// are QVariants so that any comparable type can be used (QVariant::fromValue for custom types).
class ChoiceRow final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QVariant value{};
    QVariant groupValue{};
    std::function<void(const QVariant&)> onSelected{};
    QString title{};
    QString subtitle{};
  };

  explicit ChoiceRow(const Options& options, QWidget* parent = nullptr);

  QVariant value() const { return m_value; }
  bool isSelected() const;
  void setGroupValue(const QVariant& groupValue);
  void setOnSelected(std::function<void(const QVariant&)> onSelected);
  AppTile* tile() const { return m_tile; }

 private:
  void refresh();

  QVariant m_value;
  QVariant m_groupValue;
  QString m_title;
  IconView* m_check;
  AppTile* m_tile;
};
