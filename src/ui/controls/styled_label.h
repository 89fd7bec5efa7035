#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <QLabel>
#include <QTextOption>

#include "ui/controls/app_colors.h"
#include "ui/controls/app_text.h"

class QTextDocument;
class QTextLayout;

// A label drawn in one of the kit's text styles. It re-resolves its font and colour whenever the
// palette or the application font changes, so it follows the light and dark appearance. A wrapped
// label breaks at word boundaries and, where a single word (an identifier, a hash, a long name) is
// wider than the label, inside that word, so that no text is cut off however narrow the window.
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

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyStyle();
  bool wrapsAnywhere() const { return m_options.wrap && !m_options.elide; }
  // The document QLabel keeps while the text is selectable, laid out for the label's size and set
  // to break inside words, so that presses and drags select the characters drawn under them; null
  // when the text is not selectable. QLabel lays its document out again with plain word wrap after
  // any change of text, font, size, margins or style, so this is asked before each input event and
  // sets the document up again only when one of those changed since. The label always draws its
  // lines itself: a paint never touches the document, whose every new layout asks for a paint.
  QTextDocument* documentForInput();
  // Lays the text out in lines of the given width, breaking inside words where needed (or as the
  // wrap mode says); returns the height of the lines.
  qreal layOut(QTextLayout& layout, qreal width,
               QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere) const;
  // The indent QLabel leaves on the sides the text is aligned to.
  QMargins indentMargins() const;
  int horizontalExtra() const;
  int verticalExtra() const;

  Options m_options;
  bool m_applying = false;
  // What the label measured while its text, font and margins stay as they were: layouts ask again
  // and again for the same two or three widths while a page is first laid out, and a page of many
  // labels is laid out anew whenever one of its rows changes size. A change of any input drops it
  // all (see measuredInputsCurrent).
  struct Measured {
    QString text;
    QFont font;
    int horizontal = -1;
    int vertical = -1;
    int minimumWidth = -1;
    int maximumWidth = -1;
    int indent = 0;
    Qt::TextFormat format = Qt::PlainText;
    bool wordWrap = false;
    bool selectable = false;
    int dpi = 0;  // a point-size font measures differently on a screen of another density
    std::array<std::pair<int, int>, 4> heights{
        {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};  // width, height; unused: -1
    int next = 0;
    // The text on one line per paragraph: its widest line, its widest unbreakable run, its height.
    struct Natural {
      qreal width = 0;
      qreal widestWord = 0;
      qreal height = 0;
    };
    std::optional<Natural> natural{};
    std::optional<QSize> sizeHint{};
    std::optional<QSize> minimumSizeHint{};
    // The lines last laid out for a width, kept with their shaped glyphs so that painting at that
    // width draws them without shaping the text again.
    std::shared_ptr<QTextLayout> lines{};
    qreal linesWidth = -1;
    int linesAlignment = 0;  // as drawn: the layout direction is part of it
    qreal linesHeight = 0;
  };
  // Whether m_measured still holds for the label's inputs; when not, it starts it again.
  bool measuredInputsCurrent() const;
  const Measured::Natural& natural() const;
  // The lines at a width (shaped once per width while the inputs stay) and their height.
  std::pair<QTextLayout*, qreal> linesFor(qreal width) const;
  std::optional<int> measuredHeight(int width) const;
  void rememberHeight(int width, int height) const;
  mutable Measured m_measured;
  // What the document was last set up for (see documentForInput).
  struct Primed {
    const QTextDocument* document = nullptr;
    QString text;
    QFont font;
    QRect contents;
    int margin = 0;
    int indent = 0;
    int alignment = 0;
    bool wordWrap = false;
    int styleChanges = 0;
    bool operator==(const Primed&) const = default;
  };
  Primed primedFor(const QTextDocument* document) const;
  Primed m_primed;
  int m_styleChanges = 0;
};
