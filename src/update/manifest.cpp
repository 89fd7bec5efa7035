/*
 * Finds one application's entry when asked: an absent id gives no entry, while an entry that is
 * not an object throws.
 */
#include "update/manifest.h"

#include "update/manifest_exception.h"

std::optional<AppEntry> Manifest::app(const QString& appId) const {
  const auto it = m_apps.find(appId.toStdString());
  if (it == m_apps.end()) return std::nullopt;
  if (!it->is_object())
    throw ManifestException(QStringLiteral("The entry for %1 is not readable.").arg(appId));
  return AppEntry::fromJson(*it);
}
