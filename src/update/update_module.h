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

// The opened module's factory, or why there is none.
struct Opened {
  QString path;
  void* handle = nullptr;
  CreateUpdateEngine create = nullptr;
  QString problem;
};

// The module's absolute path, or none (with the reason in problem) when the library's own place
// is not an absolute path.
std::optional<QString> fixedPath(QString* problem);
// Checks the file at path and opens it with the dynamic loader. It reads files and may take a
// while, and makes no object of Qt's: it may run on any thread.
Opened open(const QString& path);
// open() from fixedPath().
Opened openFromFixedPath();
// Makes an engine for identity with the opened module's factory, on the thread the engine is to
// live on (it makes QObjects).
Loaded create(const Opened& opened, const AppIdentity& identity);
// Opens the module at path and makes an engine for identity.
Loaded load(const QString& path, const AppIdentity& identity);
// load() from fixedPath().
Loaded loadFromFixedPath(const AppIdentity& identity);

}  // namespace UpdateModule
