#pragma once

#include <QWidget>

class QPainter;

#include "ui/controls/icons.h"

// A rounded capsule in a tone's colours holding an optional icon (13) and the label in semibold
// caption. The hint, when given, is its tooltip. Tones: "good", "warn", "bad", "info", else grey.
class ToneChip final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString label{};
    QString tone = QStringLiteral("neutral");
    IconGlyph icon = IconGlyph::None;
    QString hint{};
    // What the label is the value of, for assistive technology: "status" reads "status: suspended".
    QString meaning{};
  };

  explicit ToneChip(const Options& options, QWidget* parent = nullptr);

  QString label() const { return m_options.label; }
  QString tone() const { return m_options.tone; }
  QString meaning() const { return m_options.meaning; }
  QString hint() const { return m_options.hint; }
  IconGlyph icon() const { return m_options.icon; }
  // Shows other options in place (a countdown that moves, a tone that changes); the hint stays as
  // it was built.
  void setOptions(const Options& options);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The same look without a widget, for item delegates that paint many chips: the size a chip
  // with these options takes in the style of context (measured once per label and font), and
  // painting it into rect.
  static QSize sizeFor(const Options& options, const QWidget* context);
  static void paint(QPainter& painter, const QRect& rect, const Options& options, const QWidget* context);
  // The same pixels as paint over an opaque backdrop colour, drawn once per look, size, backdrop
  // and scale and then copied: a list paints the same few chips on every row. A backdrop that is
  // not opaque, or a painter off the pixel grid, paints as paint does.
  static void paintOver(QPainter& painter, const QRect& rect, const Options& options, const QWidget* context,
                        const QColor& backdrop);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont labelFont() const;

  Options m_options;
};
