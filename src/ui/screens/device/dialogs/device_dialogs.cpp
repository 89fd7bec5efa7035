/*
 * Runs the package, replacement and revocation dialogs as coroutines. Each function creates its
 * dialog and passes it to ask, which waits for the result and copies the inputs into a plain
 * struct, so the caller gets values and never a pointer to the dialog.
 */
#include "ui/screens/device/dialogs/device_dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "ui/screens/common/dialog_wait.h"
#include "ui/screens/device/dialogs/package_dialog.h"
#include "ui/screens/device/dialogs/replace_dialog.h"
#include "ui/screens/device/dialogs/revoke_dialog.h"

namespace pb = varnet::activation::v1;

namespace {

// Tolerates a null widget, in which case the dialog is created without a parent.
QWidget* windowOf(QWidget* where) {
  return where ? where->window() : nullptr;
}

// Opens the dialog over where's window and, when the operator confirmed while where still exists,
// yields what read takes from it. The dialog is gone afterwards either way.
template <typename Dialog, typename Read>
QCoro::Task<std::optional<std::invoke_result_t<Read, const Dialog&>>> ask(Dialog* opened, QWidget* where,
                                                                          Read read) {
  // Both widgets can be destroyed while the coroutine is suspended, for example when the page
  // closes. The QPointers then read null, where the raw pointers would dangle.
  QPointer<QWidget> guard(where);
  QPointer<Dialog> dialog(opened);
  const int result = co_await openDialog(opened, where);
  if (!dialog) co_return std::nullopt;
  // Deletion is deferred to the event loop, so the dialog is still alive when read takes its
  // values below, and code of the dialog still on the call stack can finish. This comes before the
  // result test so that a cancelled dialog is freed too.
  dialog->deleteLater();
  if (!guard || result != QDialog::Accepted) co_return std::nullopt;
  co_return read(*dialog);
}

}  // namespace

QCoro::Task<std::optional<PackageChoice>> choosePackage(QWidget* where, QList<pb::Package> packages,
                                                        QString basePackage, QStringList addons) {
  auto* dialog = new PackageDialog(packages, basePackage, addons, windowOf(where));
  co_return co_await ask(dialog, where, [](const PackageDialog& chosen) {
    return PackageChoice{
        .basePackage = chosen.basePackage(), .addons = chosen.addons(), .reason = chosen.reason()};
  });
}

QCoro::Task<std::optional<ReplaceChoice>> chooseReplacement(QWidget* where) {
  auto* dialog = new ReplaceDialog(windowOf(where));
  const auto read = [](const ReplaceDialog& chosen) {
    return ReplaceChoice{.pairingCode = chosen.pairingCode(),
                         .reason = chosen.reason(),
                         .reference = chosen.reference(),
                         .label = chosen.label()};
  };
  std::optional<ReplaceChoice> choice = co_await ask(dialog, where, read);
  co_return choice;
}

QCoro::Task<std::optional<RevokeChoice>> chooseRevocation(QWidget* where) {
  auto* dialog = new RevokeDialog(windowOf(where));
  const auto read = [](const RevokeDialog& chosen) {
    return RevokeChoice{.reason = chosen.reason(), .reference = chosen.reference()};
  };
  std::optional<RevokeChoice> choice = co_await ask(dialog, where, read);
  co_return choice;
}
