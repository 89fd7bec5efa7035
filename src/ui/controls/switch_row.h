#pragma once

#include <functional>

#include <QWidget>

class AppTile;
class ToggleSwitch;

// A tile with a switch at its end. It shows the value it is given: tapping the row asks for the
// negated value, the switch for its new value, both through onChanged; the owner then calls
// setValue. No chevron.
class SwitchRow final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString subtitle{};
    bool value = false;
    std::function<void(bool)> onChanged{};
  };

  explicit SwitchRow(const Options& options, QWidget* parent = nullptr);

  bool value() const { return m_value; }
  void setValue(bool value);
  void setOnChanged(std::function<void(bool)> onChanged);
  ToggleSwitch* toggle() const { return m_switch; }
  AppTile* tile() const { return m_tile; }

 private:
  void request(bool value);
  void applyAction();

  bool m_value;
  std::function<void(bool)> m_onChanged{};
  ToggleSwitch* m_switch;
  AppTile* m_tile;
};
