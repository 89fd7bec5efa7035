#include "main/app_theme.h"

#include <optional>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>

namespace {

// An icon of the base style, asked for at its first use. Every menu bar makes its overflow button
// with the style's icon at once, and the style decodes that icon's images there, before the first
// frame, for a button that shows only when the bar is too narrow for its menus.
class DeferredStyleIcon final : public QIconEngine {
 public:
  DeferredStyleIcon(QStyle* style, QStyle::StandardPixmap pixmap) : m_style(style), m_pixmap(pixmap) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  // Asked when a button takes its icon; the base style's images of these buttons are built into Qt.
  bool isNull() override { return m_icon && m_icon->isNull(); }
  QString key() const override { return QStringLiteral("DeferredStyleIcon"); }
  QIconEngine* clone() const override {
    auto* copy = new DeferredStyleIcon(m_style, m_pixmap);
    copy->m_icon = m_icon;
    return copy;
  }

 private:
  QIcon& icon() {
    if (!m_icon) m_icon = m_style ? m_style->standardIcon(m_pixmap) : QIcon();
    return *m_icon;
  }

  QPointer<QStyle> m_style;
  QStyle::StandardPixmap m_pixmap;
  std::optional<QIcon> m_icon;
};

class AppStyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (!option &&
        (pixmap == SP_ToolBarHorizontalExtensionButton || pixmap == SP_ToolBarVerticalExtensionButton))
      return QIcon(new DeferredStyleIcon(baseStyle(), pixmap));
    return QProxyStyle::standardIcon(pixmap, option, widget);
  }
};

}  // namespace

namespace AppTheme {

void install() {
  // The base is the style the application would have had (the platform's, or the one asked for).
  QApplication::setStyle(new AppStyle());
  QPalette palette = QApplication::palette();
  const bool dark = palette.color(QPalette::Window).lightness() < 128;
  const QColor teal = dark ? QColor(0xFF4DB6AC) : QColor(0xFF00796B);
  palette.setColor(QPalette::Highlight, teal);
  palette.setColor(QPalette::HighlightedText, dark ? QColor(Qt::black) : QColor(Qt::white));
  palette.setColor(QPalette::Link, teal);
  QApplication::setPalette(palette);
}

}  // namespace AppTheme
