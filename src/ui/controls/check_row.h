#pragma once

#include <functional>

#include <QWidget>

class AppTile;
class TickBox;

// A tile with a checkbox at its start. It shows the value it is given: tapping the row asks for the
// negated value, the checkbox for its new value, both through onChanged; the owner then calls
// setValue. No chevron.
class CheckRow final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    bool value = false;
    std::function<void(bool)> onChanged{};
    QString title{};
    QString subtitle{};
  };

  explicit CheckRow(const Options& options, QWidget* parent = nullptr);

  bool value() const { return m_value; }
  void setValue(bool value);
  void setOnChanged(std::function<void(bool)> onChanged);
  TickBox* checkBox() const { return m_box; }
  AppTile* tile() const { return m_tile; }

 private:
  void request(bool value);
  void applyAction();

  bool m_value;
  std::function<void(bool)> m_onChanged{};
  TickBox* m_box;
  AppTile* m_tile;
};
