/*
 * Shows why the running build cannot be used and offers to install, retry or quit. Updater state
 * comes in through apply, which rewrites the texts, swaps the buttons for a progress line while
 * work is under way, and binds the button actions to the updater. It ends in place, which also
 * runs on each resize and shares the height between the scrolling texts and the fixed part below
 * them. Apply keeps no state of its own beyond the widgets, so it can be called again for each
 * change.
 */
#include "ui/update/update_blocking.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/update/update_button.h"
#include "ui/update/update_notes.h"
#include "ui/update/update_text.h"
#include "update/updater.h"

namespace {

constexpr int kMargin = 24;
constexpr int kGap = 20;

// A missing text and an empty one are treated alike: the label is hidden, so the layout leaves no
// gap for it.
void showText(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value() && !text->isEmpty());
}

}  // namespace

UpdateBlocking::UpdateBlocking(QWidget* parent)
    : QWidget(parent),
      m_column(new QWidget(this)),
      m_scroll(new QScrollArea()),
      m_texts(new QWidget()),
      m_heading(UpdateText::label({}, 22, QFont::DemiBold)),
      m_subtitle(UpdateText::label({}, 14)),
      m_reason(UpdateText::label(QStringLiteral("update-reason"), 14)),
      m_release(UpdateText::label(QStringLiteral("update-release"), 13, QFont::DemiBold)),
      m_notes(new UpdateNotes(kNotesHeight)),
      m_status(UpdateText::label(QStringLiteral("update-status"))),
      m_location(UpdateText::label(QStringLiteral("update-location"))),
      m_error(UpdateText::label(QStringLiteral("update-error"))),
      m_buttons(new QWidget()),
      m_now(new UpdateButton(QStringLiteral("update-now"), QStringLiteral("Update now"), true)),
      m_retry(new UpdateButton(QStringLiteral("update-retry"), QStringLiteral("Try again"), false)),
      m_quit(new UpdateButton(QStringLiteral("update-quit"), QStringLiteral("Quit"), false)),
      m_progress(UpdateText::label(QStringLiteral("update-progress"))) {
  setObjectName(QStringLiteral("update-required"));
  setLayoutDirection(Qt::LeftToRight);
  setFocusPolicy(Qt::NoFocus);
  m_column->setObjectName(QStringLiteral("update-column"));
  m_heading->setText(QStringLiteral("Update required"));

  auto* texts = new QVBoxLayout(m_texts);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(10);
  // The order here is the order on screen. Adding the parts to the layout also gives them m_texts
  // as their parent, which then owns them.
  for (QWidget* part : std::initializer_list<QWidget*>{m_heading, m_subtitle, m_reason, m_release, m_notes,
                                                       m_status, m_location, m_error})
    texts->addWidget(part);
  // Takes up spare height, so the texts stay together at the top.
  texts->addStretch(1);

  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The texts follow the width of the scroll area, so long lines wrap and only vertical scrolling
  // is needed.
  m_scroll->setWidgetResizable(true);
  m_scroll->setWidget(m_texts);
  // After setWidget, which turns the filling on: the screen's own background shows through.
  m_texts->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);

  auto* row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (UpdateButton* button : {m_now, m_retry, m_quit}) row->addWidget(button);
  row->addStretch(1);

  auto* column = new QVBoxLayout(m_column);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGap);
  column->addWidget(m_scroll);
  column->addWidget(m_buttons);
  column->addWidget(m_progress);
  // Comes last because it colours the labels, the notes and the buttons, which must all exist by
  // now.
  setUpdatePalette(m_palette);
}

void UpdateBlocking::setUpdatePalette(const UpdatePalette& palette) {
  m_palette = palette;
  for (QLabel* label : {m_heading, m_subtitle, m_release, m_status})
    UpdateText::setColor(label, palette.text);
  UpdateText::setColor(m_reason, palette.secondaryText);
  m_notes->setColor(palette.secondaryText);
  UpdateText::setColor(m_location, palette.danger);
  UpdateText::setColor(m_error, palette.danger);
  UpdateText::setColor(m_progress, palette.secondaryText);
  for (UpdateButton* button : {m_now, m_retry, m_quit}) button->setUpdatePalette(palette);
  update();
}

void UpdateBlocking::apply(Updater* updater, const UpdateLayerState& state,
                           const std::optional<QString>& locationProblem) {
  // The updater is used unchecked here, so it must not be null; only the button actions allow for
  // its going away later.
  const AppIdentity& identity = updater->identity();
  const std::optional<Release>& release = updater->decision().release;
  const bool idle = state.phase == UpdatePhase::Idle;
  m_subtitle->setText(identity.name + QLatin1Char(' ') + identity.label() +
                      QStringLiteral(" can no longer be used."));
  showText(m_reason, updater->decision().message);
  // The release line serves as a heading for the notes, so a release without notes shows neither.
  const bool notes = release && !release->notes.isEmpty();
  showText(m_release,
           notes ? std::optional(identity.name + QLatin1Char(' ') + release->version) : std::nullopt);
  m_notes->setText(notes ? release->notes : QString());
  m_notes->setVisible(notes);
  std::optional<QString> status;
  // Says something only while idle with no release to offer: an error means the search failed, no
  // error means it is still going on. In other cases the status stays empty and its label is
  // hidden.
  if (!release && idle)
    status = updater->error() ? QStringLiteral("The new version is not available from the update store yet.")
                              : QStringLiteral("Looking for the new version…");
  showText(m_status, status);
  showText(m_location, locationProblem);
  showText(m_error, updater->error());

  m_buttons->setVisible(idle);
  m_retry->setVisible(idle && !release);
  // The actions stay on the buttons after this call, so they hold a guarded pointer: a click after
  // the updater is destroyed does nothing.
  const QPointer<Updater> target(updater);
  // Installing needs an idle updater, a known release and no location problem. With a release but
  // a location problem, this button has no action and retry is hidden, which leaves quit.
  if (idle && release && !locationProblem) {
    m_now->setAction([target] {
      if (target) target->installNow();
    });
  } else {
    // Clears the action of an earlier call, which would otherwise still start an install.
    m_now->setAction({});
  }
  m_retry->setAction(idle && !release ? std::function<void()>([target] {
    if (target) target->checkNow();
  })
                                      : std::function<void()>());
  m_quit->setAction(idle ? std::function<void()>([target] {
    if (target) target->quit();
  })
                         : std::function<void()>());
  // Progress takes the place of the button row, as the two are shown under opposite conditions.
  m_progress->setText(UpdateText::progress(state.phase, updater->progress()));
  m_progress->setVisible(!idle);
  // Runs after all texts and visibilities are set, because the heights it measures depend on them.
  place();
}

void UpdateBlocking::focusFirstButton() {
  QWidget* focused = focusWidget();
  // focusWidget remembers the last child given focus even when the keyboard is elsewhere, hence
  // the hasFocus test. Focus already on an enabled button is left alone, so repeated calls do not
  // pull the user back to the first one.
  if (focused && focused->hasFocus() && m_buttons->isAncestorOf(focused) && focused->isEnabled()) return;
  for (UpdateButton* button : {m_now, m_retry, m_quit}) {
    // While the button row is hidden, none of its buttons counts as visible, so focus stays where
    // it was.
    if (button->isVisibleTo(this) && button->isEnabled()) {
      button->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void UpdateBlocking::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_palette.secondaryBackground);
}

void UpdateBlocking::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// The column is at most 460 wide and centred; its texts take the height they need while the window
// has it, and scroll once it does not, so the buttons never leave the window.
void UpdateBlocking::place() {
  // A 500 wide window gives a column of 452; one narrower than the two margins gives 0, not a
  // negative width.
  const int width = std::max(0, std::min(kColumnWidth, this->width() - 2 * kMargin));
  // The notes are fitted before the texts are measured, since they are part of that height.
  if (m_notes->isVisibleTo(this)) m_notes->fitWidth(width);
  const int textsHeight = m_texts->layout()->totalHeightForWidth(width);
  const bool idle = m_buttons->isVisibleTo(this);
  const int below = idle ? m_buttons->sizeHint().height() : m_progress->heightForWidth(width);
  // In a 400 high window with 40 below, 400 - 48 - 40 - 20 leaves 292 for texts. Texts of 350 are
  // cut to 292 and scroll, with the column starting at 24; texts of 200 fit, and the column of 260
  // is centred at 70.
  const int room = std::max(0, height() - 2 * kMargin - below - kGap);
  const int scrollHeight = std::min(textsHeight, room);
  m_scroll->setFixedHeight(scrollHeight);
  const int columnHeight = scrollHeight + kGap + below;
  m_column->setGeometry((this->width() - width) / 2, std::max(kMargin, (height() - columnHeight) / 2), width,
                        columnHeight);
}
