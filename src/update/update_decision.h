#pragma once

#include <optional>

#include <QString>

#include "update/app_entry.h"
#include "update/app_identity.h"
#include "update/release.h"

enum class UpdateNeed { None, Optional, Mandatory };

// Whether the operator is left alone, offered a release, or stopped until the program is updated.
struct UpdateDecision {
  UpdateNeed need = UpdateNeed::None;
  QString message;  // empty unless mandatory
  std::optional<Release> release;

  // Pure: the same inputs always give the same decision.
  static UpdateDecision decide(const AppIdentity& identity, const std::optional<AppEntry>& entry,
                               std::optional<qint64> serverMinimum,
                               const std::optional<QString>& serverRefusal);
};
