#pragma once

#include <QString>

// Who is calling the demo store. The store never looks the caller up itself, so the same store
// can serve the in-process demo backend (which takes the signed-in session) and a development
// server (which takes the bearer token's owner).
struct FakeActor {
  QString operatorId;
  QString subject;
  QString role;
  // Network address recorded in the journal; empty takes the demo user's usual address.
  QString remoteAddr;
};
