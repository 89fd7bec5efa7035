#pragma once

#include <functional>

#include <QAbstractButton>

class KeyboardFocus;
class QVariantAnimation;

// A pill that is on or off: on, the primary teal with a white check mark and white label; off, the
// fill colour with the label in the label colour. It shows the value it is given: a press calls
// onChanged with the negated value and the owner calls setSelected.
class PillToggle final : public QAbstractButton {
  Q_OBJECT

 public:
  struct Options {
    QString label{};
    bool selected = false;
    std::function<void(bool)> onChanged{};
  };

  explicit PillToggle(const Options& options, QWidget* parent = nullptr);

  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected);
  void setOnChanged(std::function<void(bool)> onChanged);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;

 private:
  QFont labelFont() const;

  std::function<void(bool)> m_onChanged{};
  QVariantAnimation* m_fade;
  qreal m_level;
  KeyboardFocus* m_focus;
};
