#pragma once

class Backend;
class QByteArray;
class Session;

// The live module (AppLive), which holds the live service access with grpc++ and which a live App
// opens after the first frame: its file name beside App, and its one export, the factory of the
// live backend.
namespace LiveBackendModule {

inline constexpr const char* kFileName = ORVEL_LIVE_MODULE_FILE;

// The form of this interface (Backend, the service interfaces, Session) the module was built
// against; the factory of a module built against another answers null.
inline constexpr int kAbi = 1;

// Makes the live backend for session with the pinned authority; null when abi is not the module's.
// Called on the UI thread, where the backend lives; the caller owns what it returns.
using Create = Backend* (*)(int abi, Session* session, const QByteArray& authorityPem);
inline constexpr const char* kCreateSymbol = "orvelCreateLiveBackend";

}  // namespace LiveBackendModule
