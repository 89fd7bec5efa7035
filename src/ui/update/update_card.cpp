/*
 * Builds one column of labels, notes and buttons once, then follows the updater by changing texts,
 * visibility and actions rather than rebuilding. apply uses the layer state to choose between an
 * offer and plain information, and reads the words from the updater. The button row and the
 * progress line exclude each other: the idle phase shows the first, the other phases the second.
 * The fitted height depends on what is visible, so it has to be asked for after apply.
 */
#include "ui/update/update_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/update/update_button.h"
#include "ui/update/update_notes.h"
#include "ui/update/update_text.h"
#include "update/updater.h"

namespace {

constexpr int kMargin = 16;
constexpr qreal kRadius = 12;

// Sets a label's text and shows it only when there is one, so nothing stale stays behind a key.
void showText(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value() && !text->isEmpty());
}

}  // namespace

UpdateCard::UpdateCard(QWidget* parent)
    : QWidget(parent),
      m_title(UpdateText::label(QStringLiteral("update-title"), 14, QFont::DemiBold)),
      m_notes(new UpdateNotes(kNotesHeight)),
      m_location(UpdateText::label(QStringLiteral("update-location"))),
      m_info(UpdateText::label(QStringLiteral("update-info"))),
      m_error(UpdateText::label(QStringLiteral("update-error"))),
      m_buttons(new QWidget()),
      m_later(new UpdateButton(QStringLiteral("update-later"), QStringLiteral("Later"), false)),
      m_now(new UpdateButton(QStringLiteral("update-now"), QStringLiteral("Update now"), true)),
      m_ok(new UpdateButton(QStringLiteral("update-ok"), QStringLiteral("OK"), false)),
      m_progress(UpdateText::label(QStringLiteral("update-progress"))) {
  setObjectName(QStringLiteral("update-card"));
  setLayoutDirection(Qt::LeftToRight);
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(8);
  // The parts are created without a parent; adding them to a layout makes them children of its
  // widget, which then deletes them.
  for (QWidget* part :
       std::initializer_list<QWidget*>{m_title, m_notes, m_location, m_info, m_error, m_buttons, m_progress})
    column->addWidget(part);

  auto* row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  for (UpdateButton* button : {m_later, m_now, m_ok}) row->addWidget(button);
  // Comes last because it touches the labels, the notes and the buttons, which must exist by then.
  setUpdatePalette(m_palette);
}

void UpdateCard::setUpdatePalette(const UpdatePalette& palette) {
  m_palette = palette;
  UpdateText::setColor(m_title, palette.text);
  m_notes->setColor(palette.secondaryText);
  UpdateText::setColor(m_location, palette.danger);
  UpdateText::setColor(m_info, palette.text);
  UpdateText::setColor(m_error, palette.danger);
  UpdateText::setColor(m_progress, palette.secondaryText);
  for (UpdateButton* button : {m_later, m_now, m_ok}) button->setUpdatePalette(palette);
  update();
}

void UpdateCard::apply(Updater* updater, const UpdateLayerState& state,
                       const std::optional<QString>& locationProblem) {
  const bool offer = state.offer();
  const std::optional<Release>& release = updater->decision().release;
  // Reading the release is valid because offer() requires hasRelease, so the state must come from
  // this same updater with no change in between.
  showText(m_title, offer ? std::optional(UpdateText::title(updater->identity().name, release->version))
                          : std::nullopt);
  const QString notes = offer ? release->notes : QString();
  m_notes->setText(notes);
  m_notes->setVisible(!notes.isEmpty());
  // The inner width is 380 less 16 on each side, so 348.
  if (!notes.isEmpty()) m_notes->fitWidth(kWidth - 2 * kMargin);
  showText(m_location, offer ? locationProblem : std::nullopt);
  // Information waits while an offer is shown, whereas the error may stand under either.
  showText(m_info, offer ? std::nullopt : updater->info());
  showText(m_error, updater->error());

  const bool idle = state.phase == UpdatePhase::Idle;
  m_buttons->setVisible(idle);
  m_later->setVisible(idle && offer);
  m_now->setVisible(idle && offer);
  m_ok->setVisible(idle && !offer);
  // The buttons keep these lambdas beyond this call, and the updater may be gone by the next
  // click.
  const QPointer<Updater> target(updater);
  if (idle && offer) {
    m_later->setAction([target] {
      if (target) target->later();
    });
    // A location problem leaves this button visible but inert, so the operator still sees the
    // offer and the reason and can choose Later.
    m_now->setAction(locationProblem ? std::function<void()>() : std::function<void()>([target] {
      if (target) target->installNow();
    }));
    m_ok->setAction({});
  } else if (idle) {
    m_later->setAction({});
    m_now->setAction({});
    m_ok->setAction([target] {
      if (target) target->clearInfoAndError();
    });
  } else {
    // Clearing the actions as well as hiding the row leaves no button holding a choice from the
    // previous state.
    for (UpdateButton* button : {m_later, m_now, m_ok}) button->setAction({});
  }
  const QString progress = UpdateText::progress(state.phase, updater->progress());
  m_progress->setText(progress);
  m_progress->setVisible(!idle);
}

int UpdateCard::fittedHeight() const {
  // Wrapped labels make the height depend on the width. A negative answer means the layout has no
  // such dependence, and the size hint serves instead.
  const int height = layout()->totalHeightForWidth(kWidth);
  return height >= 0 ? height : sizeHint().height();
}

void UpdateCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(m_palette.border, 1));
  painter.setBrush(m_palette.background);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
