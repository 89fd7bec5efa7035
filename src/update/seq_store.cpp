#include "update/seq_store.h"

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

#include "update/manifest_values.h"

QString SeqStore::path() const {
  return m_updateDir + QStringLiteral("/seq.json");
}

qint64 SeqStore::highest() const {
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const auto document = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
  if (!document.is_object()) return 0;
  const auto seq = document.find("seq");
  if (seq == document.end() || !ManifestValues::isInteger(*seq)) return 0;
  return ManifestValues::toInteger(*seq);
}

void SeqStore::accept(qint64 n) const {
  if (n <= highest()) return;
  if (!QDir().mkpath(m_updateDir))
    throw std::runtime_error("cannot create the update folder " + m_updateDir.toStdString());
  const QString temporary = path() + QStringLiteral(".tmp");
  QFile file(temporary);
  const QByteArray content = QByteArray::fromStdString(nlohmann::ordered_json{{"seq", n}}.dump());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
      !file.flush())
    throw std::runtime_error("cannot write " + temporary.toStdString() + ": " +
                             file.errorString().toStdString());
  file.close();
  // rename(2) replaces the old file in one step, so a crash leaves either number, never half of one.
  std::filesystem::rename(temporary.toStdString(), path().toStdString());
}
