#pragma once

#include <QDateTime>
#include <QWidget>

#include "activation/v1/assurance.pb.h"
#include "ui/frame/app_context.h"

class LoaderBase;
class PillToggle;
class QVBoxLayout;

// The credential inventory: every credential a person or an application holds, with role, owner,
// expiry and last use, never a secret. "include revoked" is on at start; toggling it fetches the
// list again from scratch.
class CredentialsTab final : public QWidget {
  Q_OBJECT

 public:
  // An expiry earlier than this far ahead of the moment the table is drawn shows in red.
  static constexpr qint64 kExpiryWarningSeconds = 14 * 24 * 3600;

  explicit CredentialsTab(const AppContext& context, QWidget* parent = nullptr);

  bool includeRevoked() const { return m_includeRevoked; }
  LoaderBase* loader() const { return m_loader; }

  // Whether an expiry shows as due soon, seen from now. An absent expiry never is.
  static bool expiresSoon(const google::protobuf::Timestamp& expiresAt, const QDateTime& now);

 private:
  void setIncludeRevoked(bool includeRevoked);
  void replaceLoader();

  AppContext m_context;
  bool m_includeRevoked = true;
  PillToggle* m_toggle;
  QVBoxLayout* m_slot;
  LoaderBase* m_loader = nullptr;
};
