#pragma once

#include <optional>

#include <QLabel>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"

// A label drawn in one of the kit's text styles. It re-resolves its font and colour whenever the
// palette or the application font changes, so it follows the light and dark appearance.
class StyledLabel : public QLabel {
  Q_OBJECT

 public:
  struct Options {
    TextRole role = TextRole::Body;
    std::optional<qreal> pixelSize{};      // overrides the style's size
    std::optional<int> weight{};           // overrides the style's weight (QFont::Weight values)
    std::optional<qreal> letterSpacing{};  // overrides the style's letter spacing
    ColorFn color{};                       // overrides the style's colour
    bool upperCase = false;
    bool elide = false;  // one line, cut with an ellipsis when too long
    bool wrap = false;
  };

  explicit StyledLabel(const QString& text, const Options& options, QWidget* parent = nullptr);
  explicit StyledLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setColor(ColorFn color);
  void setStyledText(const QString& text);

  QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyStyle();

  Options m_options;
  bool m_applying = false;
};
