/*
 * Builds a centred column that explains a failed load and offers to run it again. The constructor
 * has the exception examined twice: textFor() words it, and isUnavailable() decides whether the
 * reassuring note appears. The retry callback moves into the button, so the pane itself keeps
 * neither the error nor the callback.
 */
#include "ui/screens/common/error_pane.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/styled_label.h"

namespace {

constexpr int kMaxWidth = 480;

// Whether error is the service being unreachable, which the gateways ride out on their own.
bool isUnavailable(const std::exception_ptr& error) {
  // An exception_ptr reveals its type only when rethrown, and rethrowing a null one is undefined,
  // hence the test. Null and other types fall through to false.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    return refusal.code() == ApiException::kUnavailable;
  } catch (...) {
  }
  return false;
}

}  // namespace

ErrorPane::ErrorPane(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("error-pane"));

  auto* column = new QWidget(this);
  column->setMaximumWidth(kMaxWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addWidget(new IconView(IconGlyph::Warning, 40, [](const AppColors& c) { return c.danger; }), 0,
                    Qt::AlignHCenter);

  auto* text = new StyledLabel(textFor(error), StyledLabel::Options{.wrap = true});
  text->setObjectName(QStringLiteral("error-pane-text"));
  text->setAlignment(Qt::AlignHCenter);
  layout->addWidget(text);

  if (isUnavailable(error)) {
    auto* note = new StyledLabel(
        QStringLiteral("The gateways keep enforcing from their own store; viewers are not affected."),
        StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
    note->setObjectName(QStringLiteral("error-pane-note"));
    note->setAlignment(Qt::AlignHCenter);
    layout->addWidget(note);
  }

  auto* button = new SecondaryButton(SecondaryButton::Options{
      .label = QStringLiteral("Retry"), .onPressed = std::move(retry), .icon = IconGlyph::Refresh});
  button->setObjectName(QStringLiteral("error-retry"));
  layout->addWidget(button, 0, Qt::AlignHCenter);

  // Stretches rather than an alignment centre the column, so its wrapped text gets the height it
  // needs at the width it has.
  column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* across = new QHBoxLayout;
  across->addStretch(1);
  // The large stretch gives the column nearly all the width until its cap: at 408 px it gets about
  // 400, while at 1000 px it stops at 480 and the side stretches share the other 520.
  across->addWidget(column, 100);
  across->addStretch(1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  outer->addLayout(across);
  outer->addStretch(1);
}

QString ErrorPane::textFor(const std::exception_ptr& error) {
  // A null error, or a thrown value that is not a std::exception, ends at the fallback text.
  // what() is read as bytes in the local encoding.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    return ApiException::codeName(refusal.code()) + QLatin1Char(' ') + refusal.reasonSlug() +
           QStringLiteral(": ") + refusal.message();
  } catch (const std::exception& failure) {
    return QString::fromLocal8Bit(failure.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}
