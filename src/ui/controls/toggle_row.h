#pragma once

#include <functional>

#include <QWidget>

class AppTile;
class ValueToggle;

// A tile with a checkbox or a switch. It shows the value it is given: tapping the row asks for the
// negated value, the control for its new value, both through onChanged; the owner then calls
// setValue. No chevron; without onChanged the row and its control are inert.
class ToggleRow : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString subtitle{};
    bool value = false;
    std::function<void(bool)> onChanged{};
  };

  bool value() const { return m_value; }
  void setValue(bool value);
  void setOnChanged(std::function<void(bool)> onChanged);
  AppTile* tile() const { return m_tile; }

 protected:
  enum class Place { Leading, Trailing };
  // Takes the control, which shows the options' value.
  ToggleRow(const Options& options, ValueToggle* control, Place place, QWidget* parent);

  ValueToggle* control() const { return m_control; }

 private:
  void request(bool value);
  void applyAction();

  bool m_value;
  std::function<void(bool)> m_onChanged{};
  ValueToggle* m_control;
  AppTile* m_tile;
};
