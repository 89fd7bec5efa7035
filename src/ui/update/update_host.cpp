/*
 * Stacks the update card and the blocking screen over the application's content and keeps them in
 * step with the updater. Every change runs apply(), which takes a snapshot, stops if it equals the
 * last one, and otherwise shows, fills or hides the two overlays. The content alone sits in the
 * layout; the overlays are placed by hand, so resizeEvent has to place them again. While the
 * blocking screen is up the content is disabled, and it is enabled again when blocking ends or the
 * updater is destroyed.
 */
#include "ui/update/update_host.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QVBoxLayout>

#include "ui/update/update_blocking.h"
#include "ui/update/update_card.h"
#include "ui/update/update_palette.h"
#include "ui/update/update_text.h"
#include "update/updater.h"

UpdateHost::UpdateHost(QWidget* content, Updater* updater, QWidget* parent)
    : QWidget(parent), m_content(content), m_updater(updater), m_layout(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("update-host"));
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  if (content) m_layout->addWidget(content);
  if (!updater) return;

  connect(updater, &Updater::changed, this, &UpdateHost::apply);
  // With the updater gone no further change would arrive to take the overlays down, and the
  // content would stay disabled.
  connect(updater, &QObject::destroyed, this, [this] {
    if (m_card) m_card->hide();
    if (m_blocking) m_blocking->hide();
    block(false);
  });
  // The updater may already have something to show, and its signal reports only later changes.
  apply();
}

// Made on first use and hidden at once, so it cannot appear along with the host before apply() has
// filled it.
UpdateCard* UpdateHost::card() {
  if (!m_card) {
    m_card = new UpdateCard(this);
    m_card->hide();
    m_card->setUpdatePalette(UpdatePalette::from(palette()));
  }
  return m_card;
}

UpdateBlocking* UpdateHost::blocking() {
  if (!m_blocking) {
    m_blocking = new UpdateBlocking(this);
    m_blocking->hide();
    m_blocking->setUpdatePalette(UpdatePalette::from(palette()));
  }
  return m_blocking;
}

UpdateHost::~UpdateHost() = default;

void UpdateHost::apply() {
  if (!m_updater) return;
  const UpdateLayerState state = UpdateLayerState::of(*m_updater);
  // Blocking outranks an offer. A card that carries only information counts as Nothing, so no
  // location is looked up for it.
  const Showing showing = state.blocking()                ? Showing::Blocking
                          : state.card() && state.offer() ? Showing::Offer
                                                          : Showing::Nothing;
  const std::optional<QString> problem = locationProblemFor(showing);

  const UpdateDecision& decision = m_updater->decision();
  // This snapshot decides whether the overlays are refreshed. A value newly displayed there must
  // be added here too, or a change in it alone would be skipped.
  Shown shown{.state = state,
              .progress = UpdateText::progress(state.phase, m_updater->progress()),
              .info = m_updater->info(),
              .error = m_updater->error(),
              .locationProblem = problem,
              .message = decision.message,
              .hasRelease = decision.release.has_value()};
  if (decision.release) {
    shown.version = decision.release->version;
    shown.build = decision.release->build;
    shown.notes = decision.release->notes;
  }
  if (shown == m_shown) {
    // Nothing to redraw, but focus may have left the buttons, so it is offered again.
    if (state.blocking()) m_blocking->focusFirstButton();
    return;
  }
  m_shown = std::move(shown);

  if (state.card()) {
    card()->apply(m_updater, state, problem);
    m_card->show();
    m_card->raise();
    placeCard();
  } else if (m_card) {
    m_card->hide();
  }

  if (state.blocking()) {
    blocking()->apply(m_updater, state, problem);
    m_blocking->setGeometry(rect());
    // Must be read before show(). It asks about the screen's own state, so a host that is not yet
    // visible does not make every pass look like a first appearance.
    const bool appearing = !m_blocking->isVisibleTo(this);
    m_blocking->show();
    m_blocking->raise();
    block(true);
    // Runs only on appearance, after the content is disabled, so closing a dialog cannot hand
    // focus back into it. The button takes focus last.
    if (appearing) dismissContentWindows();
    m_blocking->focusFirstButton();
  } else {
    if (m_blocking) m_blocking->hide();
    block(false);
  }
}

// Asks the updater once per kind of showing and build, and reuses the answer for later changes
// such as progress. An offer of build 12 is looked up once; build 13, or a switch to blocking,
// asks again. Showing nothing clears the memory, so the same offer is looked up afresh when it
// returns.
std::optional<QString> UpdateHost::locationProblemFor(Showing showing) {
  const std::optional<Release>& release = m_updater->decision().release;
  const std::optional<qint64> build = release ? std::optional(release->build) : std::nullopt;
  if (showing == Showing::Nothing) {
    m_lookedUpFor = Showing::Nothing;
    m_lookedUpBuild.reset();
    m_locationProblem.reset();
  } else if (showing != m_lookedUpFor || build != m_lookedUpBuild) {
    m_lookedUpFor = showing;
    m_lookedUpBuild = build;
    m_locationProblem = m_updater->locationProblem();
  }
  return m_locationProblem;
}

// The card sits at the bottom right, with a height that depends on its contents, so this runs
// after apply() has filled it. In a host 1000 wide its left edge is at 620 less the inset.
void UpdateHost::placeCard() {
  if (!m_card || m_card->isHidden()) return;
  const int height = m_card->fittedHeight();
  m_card->setGeometry(width() - kCardInset - UpdateCard::kWidth, this->height() - kCardInset - height,
                      UpdateCard::kWidth, height);
}

// The content beneath takes no pointer, key or focus while blocked; a disabled widget gets none
// of them, and Qt moves focus out of it.
void UpdateHost::block(bool blocked) {
  // Repeated calls with the same value do nothing, so the content's enabled state is touched only
  // on a real change.
  if (blocked == m_blocked || !m_content) return;
  m_blocked = blocked;
  m_content->setEnabled(!blocked);
}

// A screen's dialog is a window of its own that the blocking screen does not cover; it is closed
// as cancelled, as if the operator had dismissed it. So is a popup opened from the content.
void UpdateHost::dismissContentWindows() {
  if (!m_content) return;
  QWidget* popup = QApplication::activePopupWidget();
  // Climbs the popup's parents and closes it only if the content is among them; a popup belonging
  // elsewhere stays open.
  for (QWidget* owner = popup; owner; owner = owner->parentWidget()) {
    if (owner != m_content) continue;
    popup->close();
    break;
  }
  // Guarded: rejecting one dialog may delete others (its own children, or any that close with it).
  QList<QPointer<QDialog>> dialogs;
  for (QDialog* dialog : m_content->findChildren<QDialog*>()) dialogs.append(dialog);
  for (const QPointer<QDialog>& dialog : dialogs) {
    // Visibility is checked at each turn, since an earlier rejection may have closed this dialog
    // already.
    if (dialog && dialog->isVisible()) dialog->reject();
  }
}

void UpdateHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A hidden blocking screen is skipped, because apply() sets its geometry before showing it.
  if (m_blocking && m_blocking->isVisibleTo(this)) m_blocking->setGeometry(rect());
  placeCard();
}

void UpdateHost::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const bool paletteChanged =
      event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
  if (!paletteChanged) return;
  const UpdatePalette palette = UpdatePalette::from(this->palette());
  // Overlays not created yet need nothing here; card() and blocking() read the palette when they
  // make them.
  if (m_card) m_card->setUpdatePalette(palette);
  if (m_blocking) m_blocking->setUpdatePalette(palette);
}
