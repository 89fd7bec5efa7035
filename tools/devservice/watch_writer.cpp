/*
 * Turns store events into a gRPC stream through a queue and three flags. start() checks the caller
 * and fills the queue, enqueue() adds later events, and both hand over to pump(), which starts one
 * write at a time; OnWriteDone() calls it again for the next. finish() records the final status,
 * and pump() sends it once no write is under way.
 */
#include "watch_writer.h"

WatchWriter::WatchWriter(const DevDispatcher* dispatcher, grpc::CallbackServerContext* context,
                         const varnet::activation::v1::WatchDevicesRequest* request)
    : m_dispatcher(dispatcher), m_context(context), m_request(request) {
  m_dispatcher->post([this] { start(); });
}

void WatchWriter::start() {
  m_dispatcher->addSignals(m_context);
  if (const auto refused = m_dispatcher->refusal(m_context)) {
    finish(*refused);
    return;
  }
  const auto caller = m_dispatcher->authenticate(m_context);
  if (const auto* refused = std::get_if<grpc::Status>(&caller)) {
    finish(*refused);
    return;
  }
  const FakeActor& actor = std::get<FakeActor>(caller);
  m_operatorId = actor.operatorId;
  FakeStore* store = m_dispatcher->store();
  try {
    m_queue = store->watchDevices(actor, *m_request);
  } catch (const ApiException& error) {
    finish(statusFrom(error));
    return;
  }
  // Subscribing after the queue is filled keeps new events behind the kept ones.
  m_subscription =
      QObject::connect(store, &FakeStore::eventEmitted, store,
                       [this](const varnet::activation::v1::DeviceEvent& event) { enqueue(event); });
  // The headers go out now, so a client sees the stream open before the first event.
  StartSendInitialMetadata();
  pump();
}

void WatchWriter::enqueue(const varnet::activation::v1::DeviceEvent& event) {
  if (m_finishing || QString::fromStdString(event.device().operator_id()) != m_operatorId) return;
  // A stream lives no longer than the token it was opened with: the next event after the token
  // expires ends it, so the client refreshes and resumes.
  const auto caller = m_dispatcher->authenticate(m_context);
  if (const auto* refused = std::get_if<grpc::Status>(&caller)) {
    finish(*refused);
    return;
  }
  m_queue.append(event);
  pump();
}

void WatchWriter::pump() {
  // gRPC allows one outstanding write, and m_current must stay unchanged until that write is done.
  if (m_writing || m_finished) return;
  if (m_finishing) {
    m_finished = true;
    Finish(m_finalStatus);
    return;
  }
  if (m_queue.isEmpty()) return;
  m_current = m_queue.takeFirst();
  m_writing = true;
  StartWrite(&m_current);
}

void WatchWriter::finish(const grpc::Status& status) {
  // The first status wins: a cancel that follows a refusal changes nothing.
  if (m_finishing) return;
  m_finishing = true;
  m_finalStatus = status;
  QObject::disconnect(m_subscription);
  m_queue.clear();
  pump();
}

void WatchWriter::OnWriteDone(bool ok) {
  m_dispatcher->post([this, ok] {
    m_writing = false;
    if (!ok) finish(grpc::Status::CANCELLED);
    pump();
  });
}

void WatchWriter::OnCancel() {
  m_dispatcher->post([this] { finish(grpc::Status::CANCELLED); });
}

void WatchWriter::OnDone() {
  // Deleting in a posted call keeps the object from vanishing on gRPC's thread while the main
  // thread is using it.
  m_dispatcher->post([this] {
    QObject::disconnect(m_subscription);
    delete this;
  });
}
