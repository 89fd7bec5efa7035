#pragma once

#include <optional>

#include <QString>

// Opens a module of the program (the update module, the live module) from beside the library
// holding this code (App in the program, AppDev in the tests), at a path taken from where the
// dynamic loader put that library, never from the working folder or a search path. The file is
// checked before the loader maps it: a file that is not a regular one, is not a library for this
// machine or is cut short is refused, as one that lacks the entry the program looks up.
namespace ModuleFile {

struct Opened {
  QString path;
  // Never closed once it serves: the module's code must outlive every task and object it made.
  void* handle = nullptr;
  // The looked-up entry; null with a problem.
  void* entry = nullptr;
  // Why there is no entry, as a sentence for the operator; empty with one.
  QString problem;
};

// The absolute path of fileName beside this library, or none (with the reason in problem) when the
// library's own place is not an absolute path.
std::optional<QString> besideOwnLibrary(const QString& fileName, QString* problem);
// Checks the file at path, opens it with the dynamic loader and looks up symbol; what names the
// module in the problem ("the update module"). It reads files and may take a while, and makes no
// object of Qt's: it may run on any thread.
Opened open(const QString& path, const char* symbol, const QString& what);
// Gives back a module that was opened but is not to serve (its entry refused this program); a null
// handle is none.
void close(void* handle);

}  // namespace ModuleFile
