// The device page's actions: their controls, the inputs each gathers, and the write each sends
// through run.
#include <utility>

#include <QApplication>
#include <QVBoxLayout>

#include "api/activation_api.h"
#include "api/backend.h"
#include "core/session.h"
#include "ui/controls/flow_layout.h"
#include "ui/controls/hint.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/section.h"
#include "ui/controls/styled_label.h"
#include "ui/format/format.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/device/device_detail_screen.h"
#include "ui/screens/device/dialogs/device_dialogs.h"

namespace pb = varnet::activation::v1;

namespace {

// Chooses the kind of button, the icon and the destructive look; the text comes from the caller.
// Remove leaves the switch and takes the last return, which also gives the function a result on
// every path.
ButtonBase* makeButton(DeviceAction action, const QString& label) {
  switch (action) {
    case DeviceAction::ChangePackage:
      return new PrimaryButton(PrimaryButton::Options{.label = label, .icon = IconGlyph::Inventory});
    case DeviceAction::Suspend:
      return new SecondaryButton(
          SecondaryButton::Options{.label = label, .icon = IconGlyph::Pause, .destructive = true});
    case DeviceAction::Resume:
      return new PrimaryButton(PrimaryButton::Options{.label = label, .icon = IconGlyph::PlayArrow});
    case DeviceAction::Replace:
      return new SecondaryButton(SecondaryButton::Options{.label = label, .icon = IconGlyph::SwapHoriz});
    case DeviceAction::Revoke:
      return new SecondaryButton(
          SecondaryButton::Options{.label = label, .icon = IconGlyph::NoEntry, .destructive = true});
    case DeviceAction::Remove:
      break;
  }
  return new SecondaryButton(
      SecondaryButton::Options{.label = label, .icon = IconGlyph::Delete, .destructive = true});
}

}  // namespace

// Builds a control for every action once, whatever the device's status; showActions decides later
// what is visible and usable. The controls are filed by action in m_actionButtons, which
// showActions and returnFocus read, so this has to run before either of them.
QWidget* DeviceDetailScreen::buildActions() {
  auto* row = new QWidget;
  auto* wrap = new FlowLayout(row, 8, 8);
  for (const DeviceActionLook& look : deviceActionLooks()) {
    ButtonBase* button = makeButton(look.action, look.label);
    button->setObjectName(QStringLiteral("action-") + look.name);
    button->setShortcut(look.shortcut);
    // NativeText writes the keys as the platform does, so on Windows the hint of Suspend reads
    // "Suspend (Ctrl+Shift+S)".
    Hint::wrap(button, look.label + QStringLiteral(" (") + look.shortcut.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    wrap->addWidget(button);
    m_actionButtons.emplace(look.action, button);
  }
  auto* section = new Section(QStringLiteral("Actions"), row);
  section->setObjectName(QStringLiteral("detail-actions"));
  m_ownerHint =
      new StyledLabel(QStringLiteral("The auditor and witness roles watch the service and never "
                                     "operate devices: these actions are for the operator's staff."),
                      StyledLabel::Options{.role = TextRole::Footnote, .wrap = true});
  m_ownerHint->setObjectName(QStringLiteral("detail-actions-hint"));
  // Stays hidden until showActions has looked at the session's role.
  m_ownerHint->hide();
  section->body()->addWidget(m_ownerHint);
  return section;
}

// Brings every control in line with the device's status, the busy flag and the session's role. It
// has to run after a change to any of them: load calls it for a new record and setBusy for the
// flag. Before the first record there is no status to go by, so it does nothing.
void DeviceDetailScreen::showActions() {
  if (!m_device) return;
  // The service refuses every device write of an owner: none is offered, and the hint says why.
  const bool owner = m_context.session && m_context.session->isOwner();
  m_ownerHint->setVisible(owner);
  for (const auto& [action, button] : m_actionButtons) {
    const DeviceActionState state = deviceActionState(action, m_device->status(), m_busy);
    button->setVisible(state.shown);
    button->setToolTip(owner ? m_ownerHint->text() : QString());
    // A control gets a handler only while its action is allowed and the user is not an owner;
    // otherwise an empty function takes the place of the earlier handler. The lambda holds its own
    // copy of the action, so it does not depend on the loop variable.
    if (state.enabled && !owner)
      button->setAction([this, action = action] { gather(action); });
    else
      button->setAction({});
  }
  // Both flags must be down. A write that ends while gather is still on its way out does not move
  // the focus from here; gather does so itself as its last step.
  if (!m_busy && !m_gathering) returnFocus();
}

// Gives the keyboard back at most once for each opener: the exchange empties m_focusReturn, so
// further calls stop at the next line until gather stores a new one.
void DeviceDetailScreen::returnFocus() {
  QPointer<ButtonBase> opener = std::exchange(m_focusReturn, nullptr);
  if (!opener) return;
  // Only when the keyboard is nowhere on this page; a field or another control keeps it.
  const QWidget* focused = QApplication::focusWidget();
  // Focus on the window itself, in another window or outside this page does not count as being
  // here, so the search goes on. It also goes on when the opener still has the focus, because that
  // control may no longer be offered.
  if (focused && focused != window() && focused->window() == window() && isAncestorOf(focused) &&
      focused != opener)
    return;
  ButtonBase* target = opener->isVisible() && opener->isEnabled() ? opener.data() : nullptr;
  // An action that changed the status gives its place to the nearest one now offered after it
  // (Suspend to Resume), else before it.
  const QList<DeviceActionLook>& looks = deviceActionLooks();
  // Position of the opener in the table of looks, from which both searches below start.
  qsizetype at = 0;
  while (at < looks.size() && m_actionButtons.at(looks.at(at).action) != opener) ++at;
  const auto offered = [this](const DeviceActionLook& look) {
    ButtonBase* button = m_actionButtons.at(look.action);
    return button->isVisible() && button->isEnabled() ? button : nullptr;
  };
  // After a suspend the opener, at index 1, is hidden, and index 2, Resume, is tried first and
  // taken. After a resume the opener is at index 2, so Replace at index 3 comes before Suspend at
  // index 1. If nothing is offered in either direction, the focus stays as it is.
  for (qsizetype i = at + 1; !target && i < looks.size(); ++i) target = offered(looks.at(i));
  for (qsizetype i = at - 1; !target && i >= 0; --i) target = offered(looks.at(i));
  if (target) target->setFocus(Qt::ActiveWindowFocusReason);
}

// Takes one action from the press to the start of its write: it marks the page as gathering,
// remembers the opener and waits for the action's own method, which returns early if the user
// gives no input.
QCoro::Task<> DeviceDetailScreen::gather(DeviceAction action) {
  // One action at a time gathers its inputs: a second press while the packages load is ignored.
  if (m_gathering || m_busy || !m_device) co_return;
  // The page can be deleted during any wait below, so members may be touched after one only when
  // this guard is still set.
  QPointer guard(this);
  m_gathering = true;
  // The keyboard comes back to the opener when its dialog and its write are done: the opener is
  // inert while the write runs, which sends the focus elsewhere.
  if (const auto opener = m_actionButtons.find(action); opener != m_actionButtons.end())
    m_focusReturn = opener->second;
  switch (action) {
    case DeviceAction::ChangePackage:
      co_await changePackage();
      break;
    case DeviceAction::Suspend:
      co_await suspend();
      break;
    case DeviceAction::Resume:
      co_await resume();
      break;
    case DeviceAction::Replace:
      co_await replace();
      break;
    case DeviceAction::Revoke:
      co_await revoke();
      break;
    case DeviceAction::Remove:
      co_await remove();
      break;
  }
  if (!guard) co_return;
  // Cleared before the check that follows. If a write is running, the focus is left to setBusy
  // when it ends; if none was started, or it has already ended, the focus goes back here.
  m_gathering = false;
  // Left without a write: the focus goes back at once.
  if (!m_busy) returnFocus();
}

// Each action below ends once its inputs are in and its write has started: from there the write
// marks the page busy, which keeps every action control disabled until it ends.

QCoro::Task<> DeviceDetailScreen::changePackage() {
  // The packages are loaded first because the dialog chooses among them. This wait comes before
  // any write, so m_busy is not set yet and only m_gathering keeps a second action out.
  QPointer guard(this);
  ActivationApi* api = m_context.backend->activation();
  QList<pb::Package> packages;
  std::exception_ptr failure;
  try {
    packages = co_await api->listPackages();
  } catch (...) {
    // C++ does not allow an await inside a catch block, so the exception is kept and presented
    // further down, once the guard has been checked.
    failure = std::current_exception();
  }
  if (!guard || !m_device) co_return;
  if (failure) {
    co_await presentError(this, m_context, failure);
    co_return;
  }
  // Read after the packages have arrived, so the dialog starts from the record as it is now, even
  // if a reload replaced it during the wait.
  const QString base = text(m_device->base_package());
  QStringList addons;
  for (const std::string& addon : m_device->addons()) addons.append(text(addon));
  const std::optional<PackageChoice> choice = co_await choosePackage(this, packages, base, addons);
  if (!guard || !choice) co_return;

  const PackageChoice chosen = *choice;
  // Started but not awaited. The lambda is a coroutine that reads its captures from the lambda
  // object, so that object must live until the write ends; run keeps it in a parameter taken by
  // value. It captures no pointer to the page, so it can finish after the page is gone.
  run(
      packageActionKey(chosen.basePackage, chosen.addons, chosen.reason),
      [api, chosen](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        // Id and version come from the device that run passes in, the same copy its fingerprint
        // was made from. The service can thus compare the expected version with the record the
        // operator saw.
        const SetPackageArgs args{.deviceId = text(device.id()),
                                  .expectedVersion = device.version(),
                                  .basePackage = chosen.basePackage,
                                  .addons = chosen.addons,
                                  .reason = chosen.reason,
                                  .idempotencyKey = key};
        const pb::SetPackageResponse answer = co_await api->setPackage(args);
        WriteOutcome outcome;
        // A proposal in the answer is handed on, and run shows it as a card.
        if (answer.has_proposal()) outcome.proposal = answer.proposal();
        co_return outcome;
      },
      packageChangedNote());
}

// Asks for a reason and starts the write with it. Cancelling leaves the reason unset, so nothing
// is sent.
QCoro::Task<> DeviceDetailScreen::suspend() {
  QPointer guard(this);
  const QString confirm = QStringLiteral("Suspend");
  const QString title = QStringLiteral("Suspend device");
  const std::optional<QString> reason = co_await askReason(this, confirm, title);
  if (!guard || !reason) co_return;
  ActivationApi* api = m_context.backend->activation();
  const QString why = *reason;
  // The empty note at the end means no notice appears; the new status becomes visible when run
  // reloads the record.
  run(reasonActionKey(QStringLiteral("suspend"), why),
      [api, why](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        const DeviceWriteArgs args{.deviceId = text(device.id()),
                                   .expectedVersion = device.version(),
                                   .reason = why,
                                   .idempotencyKey = key};
        // The answer is not used. Returning an outcome without content is enough to tell run that
        // the write succeeded.
        co_await api->suspendDevice(args);
        co_return WriteOutcome{};
      },
      {});
}

// Serves suspended and dormant devices alike, since deviceActionState offers Resume for both and
// the same call is sent for either.
QCoro::Task<> DeviceDetailScreen::resume() {
  QPointer guard(this);
  const QString confirm = QStringLiteral("Resume");
  const QString title = QStringLiteral("Resume device");
  const std::optional<QString> reason = co_await askReason(this, confirm, title, false);
  if (!guard || !reason) co_return;
  ActivationApi* api = m_context.backend->activation();
  const QString why = *reason;
  run(reasonActionKey(QStringLiteral("resume"), why),
      [api, why](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        const DeviceWriteArgs args{.deviceId = text(device.id()),
                                   .expectedVersion = device.version(),
                                   .reason = why,
                                   .idempotencyKey = key};
        // An exception from this call is not caught here; it travels to run, which settles the key
        // and presents the error.
        co_await api->resumeDevice(args);
        co_return WriteOutcome{};
      },
      {});
}

// Sends the pairing code, reason, reference and label of one dialog as a single write against the
// old device.
QCoro::Task<> DeviceDetailScreen::replace() {
  QPointer guard(this);
  const std::optional<ReplaceChoice> choice = co_await chooseReplacement(this);
  if (!guard || !choice) co_return;
  ActivationApi* api = m_context.backend->activation();
  const ReplaceChoice chosen = *choice;
  // All four inputs are part of the key, so correcting only the pairing code after a failure makes
  // this a new write rather than a repeat.
  run(replaceActionKey(chosen.pairingCode, chosen.reason, chosen.reference, chosen.label),
      [api, chosen](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        const ReplaceDeviceArgs args{.oldDeviceId = text(device.id()),
                                     .expectedVersion = device.version(),
                                     .pairingCode = chosen.pairingCode,
                                     .reason = chosen.reason,
                                     .reference = chosen.reference,
                                     .label = chosen.label,
                                     .idempotencyKey = key};
        const pb::ReplaceDeviceResponse answer = co_await api->replaceDevice(args);
        WriteOutcome outcome;
        // With a proposal the outcome has no replacement, so run stays on this page, shows the
        // card and reloads. Otherwise the new device makes run move to that device's page, after a
        // toast about the key rotation if one was proposed.
        if (answer.has_proposal()) {
          outcome.proposal = answer.proposal();
        } else {
          outcome.replacement = answer.new_device();
          if (answer.has_key_rotation_proposal()) outcome.keyRotation = answer.key_rotation_proposal();
        }
        co_return outcome;
      },
      {});
}

QCoro::Task<> DeviceDetailScreen::revoke() {
  QPointer guard(this);
  const std::optional<RevokeChoice> choice = co_await chooseRevocation(this);
  if (!guard || !choice) co_return;
  ActivationApi* api = m_context.backend->activation();
  const RevokeChoice chosen = *choice;
  // The note is fixed here from the chosen reason, before the write is sent, but run shows it only
  // if the write succeeds.
  run(
      revokeActionKey(chosen.reason, chosen.reference),
      [api, chosen](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        const RevokeDeviceArgs args{.deviceId = text(device.id()),
                                    .expectedVersion = device.version(),
                                    .reason = chosen.reason,
                                    .reference = chosen.reference,
                                    .idempotencyKey = key};
        co_await api->revokeDevice(args);
        co_return WriteOutcome{};
      },
      revokedNote(chosen.reason));
}

// Success here means that a proposal exists, not that the device is gone; the reload afterwards
// shows whatever status the service then reports.
QCoro::Task<> DeviceDetailScreen::remove() {
  QPointer guard(this);
  const QString confirm = QStringLiteral("Propose");
  const QString title = QStringLiteral("Propose removal (two-person action)");
  const std::optional<QString> reason = co_await askReason(this, confirm, title);
  if (!guard || !reason) co_return;
  ActivationApi* api = m_context.backend->activation();
  const QString why = *reason;
  run(
      reasonActionKey(QStringLiteral("remove"), why),
      [api, why](Device device, QString key) -> QCoro::Task<WriteOutcome> {
        const DeviceWriteArgs args{.deviceId = text(device.id()),
                                   .expectedVersion = device.version(),
                                   .reason = why,
                                   .idempotencyKey = key};
        const Proposal proposal = co_await api->removeDevice(args);
        // The proposal is always set, so a success shows the note and, below it, the proposal's
        // card.
        co_return WriteOutcome{.proposal = proposal};
      },
      removalProposedNote());
}
