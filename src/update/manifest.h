#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <QString>

#include "update/app_entry.h"

// A verified manifest. Entries are read only when asked for, so a malformed entry of another
// application never fails this one.
class Manifest final {
 public:
  Manifest(qint64 seq, nlohmann::ordered_json apps) : m_seq(seq), m_apps(std::move(apps)) {}

  qint64 seq() const { return m_seq; }
  // None when the manifest has no entry for the id.
  std::optional<AppEntry> app(const QString& appId) const;

 private:
  qint64 m_seq;
  nlohmann::ordered_json m_apps;
};
