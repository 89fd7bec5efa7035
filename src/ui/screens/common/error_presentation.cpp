/*
 * Turns exceptions into text for the operator and, where needed, into a dialog or a change of
 * service mode. refusalIn() extracts the service's refusal; decide() maps it to a text and an
 * Effect without acting on it, so errorToastText() can reuse the wording free of side effects,
 * while presentError() carries the effect out. The two coroutines that open dialogs watch their
 * widgets through QPointer, since these may vanish while the coroutine is suspended.
 */
#include "ui/screens/common/error_presentation.h"

#include <algorithm>
#include <optional>

#include <QDialog>
#include <QPointer>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "ui/controls/show_toast.h"
#include "ui/screens/common/dialog_wait.h"
#include "ui/screens/common/reason_dialog.h"
#include "ui/screens/common/stale_version_dialog.h"

namespace pb = varnet::activation::v1;

namespace {

// The refusal inside error, or none when the failure did not come from the service.
std::optional<ApiException> refusalIn(const std::exception_ptr& error) {
  // The refusal is copied out of the handler, so callers can test an optional instead of writing
  // their own catch blocks; a null error gives nullopt.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& refusal) {
    return refusal;
  } catch (...) {
  }
  return std::nullopt;
}

enum class Effect { None, MarkFrozen, OfferSignOut };

struct Presented {
  QString text;
  Effect effect = Effect::None;
};

// The first rule that matches wins: the refusal's reason first, whatever status code carries it,
// then the status code.
Presented decide(const std::exception_ptr& error) {
  const std::optional<ApiException> refusal = refusalIn(error);
  if (!refusal) return {QStringLiteral("Something went wrong. Try again.")};
  const QString& message = refusal->message();
  // For example, a refusal with the rate-limited reason and the unavailable code gets the retry
  // text, not the service-unavailable one. Reasons not listed here, such as a stale version, go on
  // to the code.
  switch (refusal->reason()) {
    case pb::ERROR_REASON_FROZEN:
      return {QStringLiteral("Refused: service frozen (") + message + QLatin1Char(')'), Effect::MarkFrozen};
    case pb::ERROR_REASON_RATE_LIMITED:
      return {QStringLiteral("Rate limited — retry after %1 s. ").arg(refusal->retryAfterSeconds()) +
              message};
    case pb::ERROR_REASON_CAP_REACHED:
      return {QStringLiteral("Daily cap reached: ") + message};
    case pb::ERROR_REASON_SELF_APPROVAL:
      return {QStringLiteral("self-approval refused: ") + message};
    case pb::ERROR_REASON_IDEMPOTENCY_CONFLICT:
      return {QStringLiteral("Idempotency conflict: this request key was already used for a different "
                             "request. Start the action again. ") +
              message};
    case pb::ERROR_REASON_GATEWAY_UNREACHABLE:
      return {QStringLiteral("Gateway unreachable: this step needs the operator's gateway (pairing code "
                             "lookup). Writes that only push to it are accepted and queued. ") +
              message};
    default:
      break;
  }
  switch (refusal->code()) {
    case ApiException::kUnauthenticated:
      return {QStringLiteral("Session ended. Sign in again. ") + message, Effect::OfferSignOut};
    case ApiException::kUnavailable:
      return {QStringLiteral("Service unavailable. Gateways keep enforcing from their own store. ") +
              message};
    default:
      return {ApiException::codeName(refusal->code()) + QLatin1Char(' ') + refusal->reasonSlug() +
              QStringLiteral(": ") + message};
  }
}

}  // namespace

QString cappedEcho(const QString& typed) {
  if (typed.size() <= kEchoLimit) return typed;
  // With the limit of 80, a text of 81 units whose unit at index 79 opens a surrogate pair is cut
  // to 79 units plus the ellipsis; otherwise 80 are kept.
  qsizetype keep = kEchoLimit;
  // Never half of a character made of two UTF-16 units.
  if (typed.at(keep - 1).isHighSurrogate()) --keep;
  return typed.left(keep) + QStringLiteral("…");
}

QString errorFormLine(const std::exception_ptr& error, const QString& otherwise, QStringList typed) {
  const std::optional<ApiException> refusal = refusalIn(error);
  if (!refusal) return otherwise;
  QString line = refusal->message();
  // The longest first, so that a shorter input inside a longer one does not cut it apart.
  std::sort(typed.begin(), typed.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  // Inputs of up to 80 units are left as they are. For a longer one, replace() changes each
  // occurrence, and does nothing where the line does not echo it.
  for (const QString& input : typed)
    if (input.size() > kEchoLimit) line.replace(input, cappedEcho(input));
  if (refusal->reason() == pb::ERROR_REASON_RATE_LIMITED)
    line += QStringLiteral(" (retry after %1 s)").arg(refusal->retryAfterSeconds());
  return line;
}

QString errorToastText(const std::exception_ptr& error) {
  return decide(error).text;
}

QCoro::Task<bool> presentError(QWidget* where, AppContext context, std::exception_ptr error) {
  const std::optional<ApiException> refusal = refusalIn(error);
  // The dialog needs the current record to show, so a version conflict that came without one falls
  // through to the ordinary toast.
  if (refusal && refusal->current() &&
      (refusal->reason() == pb::ERROR_REASON_STALE_VERSION || refusal->code() == ApiException::kAborted)) {
    QPointer<QWidget> guard(where);
    auto* opened =
        new StaleVersionDialog(*refusal->current(), refusal->message(), where ? where->window() : nullptr);
    QPointer<StaleVersionDialog> dialog = opened;
    const int result = co_await openDialog(opened, where);
    // Null here means the dialog was destroyed during the wait, for instance with its parent
    // window, so there is nothing left to delete.
    if (!dialog) co_return false;
    // Deferred, since the coroutine may be resumed from inside the dialog's own finished signal.
    dialog->deleteLater();
    // Acceptance counts only if the screen that would reload still exists.
    co_return guard&& result == QDialog::Accepted;
  }

  const Presented presented = decide(error);
  ToastOptions options{.error = true};
  if (presented.effect == Effect::MarkFrozen) {
    if (context.serviceMode) context.serviceMode->setFrozen(true);
  } else if (presented.effect == Effect::OfferSignOut) {
    // The toast's action can run long after this coroutine has ended, so it holds the session
    // weakly.
    QPointer<Session> session = context.session;
    options.actionLabel = QStringLiteral("Sign out");
    options.onAction = [session] {
      if (session) session->signOut();
    };
  }
  showToast(where, presented.text, options);
  co_return false;
}

QCoro::Task<std::optional<QString>> askReason(QWidget* where, QString confirmLabel, QString title,
                                              bool required) {
  QPointer<QWidget> guard(where);
  auto* opened = new ReasonDialog(title, confirmLabel, required, where ? where->window() : nullptr);
  QPointer<ReasonDialog> dialog = opened;
  const int result = co_await openDialog(opened, where);
  if (!dialog) co_return std::nullopt;
  // Read before deletion is scheduled, though used only if the dialog was accepted and where still
  // exists.
  const QString reason = dialog->reason();
  dialog->deleteLater();
  if (!guard || result != QDialog::Accepted) co_return std::nullopt;
  co_return reason;
}
