#pragma once

#include <memory>

#include <QByteArray>

class Backend;
class Session;

// The backend the build chose: the demo store, or the live service with the pinned authority. Only
// the chosen one is compiled, so a demo build carries no live service access.
std::unique_ptr<Backend> makeBackend(Session* session, const QByteArray& certificateAuthority);
