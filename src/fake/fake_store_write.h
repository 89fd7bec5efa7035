#pragma once

// The one path of every write of the demo service; included only by the store's own files.

#include "fake/fake_store.h"

// Before the body: the caller and their role, a repeated idempotency key answered as before, the
// frozen service, the device and version the write is based on. After it: the answer remembered
// for its key, and the listeners told. The body changes records through changeDevice() and
// openProposal(), which leave the journal rows, events and syncs.
template <class Answer, class Request, class Body>
Answer FakeStore::write(const FakeActor& actor, const Request& request, const WriteRules& rules, Body body) {
  const Call call = admit(actor, rules.audience);
  const QString key = QString::fromStdString(request.meta().idempotency_key());
  const std::string fingerprint = FakeIdempotency::fingerprint(rules.method, request);
  if (auto replay = m_idempotency.replay<Answer>(call.actor.operatorId, key, fingerprint)) return *replay;
  if (!rules.whileFrozen) requireWritable();
  if (rules.basedOn) checkBasedOn(call, *rules.basedOn);
  const Answer answer = body(call);
  m_idempotency.remember(call.actor.operatorId, key, fingerprint, answer);
  notify();
  return answer;
}
