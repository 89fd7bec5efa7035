#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "update/app_identity.h"
#include "update/update_engine.h"

// Opens the update module (AppUpdate) and makes its engine. The module lies beside the library
// holding this code (App in the program, AppDev in the tests), at a path taken from where the
// dynamic loader put that library, never from the working folder or a search path.
namespace UpdateModule {

// The module's file name in that folder.
inline constexpr const char* kFileName = ORVEL_UPDATE_MODULE_FILE;

struct Loaded {
  std::unique_ptr<UpdateEngine> engine;
  // Why there is no engine, as a sentence for the operator; empty with one.
  QString problem;
};

// The module's absolute path, or none (with the reason in problem) when the library's own place
// is not an absolute path.
std::optional<QString> fixedPath(QString* problem);
// Opens the module at path and makes an engine for identity.
Loaded load(const QString& path, const AppIdentity& identity);
// load() from fixedPath().
Loaded loadFromFixedPath(const AppIdentity& identity);

}  // namespace UpdateModule
