#pragma once

#include <functional>

#include <QAbstractButton>

#include "ui/controls/app_colors.h"
#include "ui/controls/icons.h"

class KeyboardFocus;
class QVariantAnimation;

// The drawing and behaviour shared by the kit's labelled buttons: a row of minimal width holding a
// spinner (while busy) or the icon, then the label on one line, cut with an ellipsis. The button
// is disabled while it has no action or is busy, so a busy button cannot be pressed twice.
class ButtonBase : public QAbstractButton {
  Q_OBJECT

 public:
  void setAction(std::function<void()> action);
  bool hasAction() const { return bool(m_action); }

  void setBusy(bool busy);
  bool isBusy() const { return m_busy; }

  void setLabel(const QString& label);
  QString label() const { return text(); }
  void setGlyph(IconGlyph glyph);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  struct Look {
    QColor fill{};     // transparent for plain buttons
    QColor content{};  // label, icon and spinner
  };
  struct Metrics {
    int height{};
    int paddingH{};
    qreal radius{};
    qreal fontSize{};
    int fontWeight{};
  };
  // The primary and the secondary button: the kit's two filled ones.
  static constexpr Metrics kFilledMetrics{
      .height = 40, .paddingH = 18, .radius = 10, .fontSize = 15, .fontWeight = QFont::DemiBold};

  ButtonBase(const QString& label, IconGlyph glyph, std::function<void()> action, Metrics metrics,
             QWidget* parent);

  virtual Look look(const AppColors& colors) const = 0;

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void updateEnabled();
  void runAction();
  QFont labelFont() const;

  std::function<void()> m_action{};
  IconGlyph m_glyph;
  Metrics m_metrics;
  bool m_busy = false;
  bool m_hovered = false;
  QVariantAnimation* m_spin;
  KeyboardFocus* m_focus;
};
