#pragma once

#include <QString>

// Who is calling the demo store: the owner of the caller's bearer token, which the in-process
// demo backend and the development server both look up with FakeStore::lookupToken. The store
// takes the caller as given, so that it can serve either.
struct FakeActor {
  QString operatorId;
  QString subject;
  QString role;
  // Network address recorded in the journal; empty takes the demo user's usual address.
  QString remoteAddr;
};
