/*
 * Runs each call through a reactor of its own: it reads one request message, records the call,
 * asks the script for a reply, writes the messages one by one and finishes with the reply's status
 * unless the call is held open. gRPC's threads and the test's thread share the script, the call
 * list and the cancel count, all under one mutex.
 */
#include "grpc_test_server.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include "test_certs.h"

namespace {

// A buffer may be split into several slices, which are joined in order; one that cannot be dumped
// gives an empty string.
std::string bytesOf(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string out;
  if (!buffer.Dump(&slices).ok()) return out;
  for (const auto& slice : slices) out.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return out;
}

}  // namespace

class GrpcTestServer::Reactor final : public grpc::ServerGenericBidiReactor {
 public:
  Reactor(GrpcTestServer* server, grpc::GenericCallbackServerContext* context)
      : m_server(server), m_context(context) {
    StartRead(&m_in);
  }

  void OnReadDone(bool ok) override {
    if (!ok) {
      finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request"));
      return;
    }
    Call call{.method = m_context->method(),
              .request = bytesOf(m_in),
              .metadata = {},
              .peer = m_context->peer(),
              .deadline = m_context->deadline()};
    for (const auto& [name, value] : m_context->client_metadata()) {
      call.metadata.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
    }
    Script script;
    {
      // The call is recorded before the script runs, so a test can see it while the script blocks.
      // The script is copied and run outside the lock, or a blocking one would also block calls()
      // and setScript().
      std::lock_guard lock(m_server->m_mutex);
      m_server->m_calls.push_back(call);
      script = m_server->m_script;
    }
    m_reply = script(call);
    for (const auto& [name, value] : m_reply.headers) m_context->AddInitialMetadata(name, value);
    for (const auto& [name, value] : m_reply.trailers) m_context->AddTrailingMetadata(name, value);
    if (m_reply.headersFirst) {
      // Writing goes on from OnSendInitialMetadataDone. Without this step the headers travel with
      // the first message or the final status.
      StartSendInitialMetadata();
      return;
    }
    writeNext();
  }

  void OnSendInitialMetadataDone(bool ok) override {
    if (ok) writeNext();
  }

  void OnWriteDone(bool ok) override {
    if (ok) writeNext();
  }

  void OnCancel() override {
    {
      std::lock_guard lock(m_server->m_mutex);
      ++m_server->m_cancelled;
    }
    finish(grpc::Status::CANCELLED);
  }

  // CreateReactor allocates the reactor with new; this is the last callback, so it frees itself
  // here.
  void OnDone() override { delete this; }

 private:
  void writeNext() {
    // Indexes run through messages first, then stream: with 2 and 3 entries, index 2 is stream[0]
    // and index 4 is stream[2]. Only one write is under way at a time, the next starting from
    // OnWriteDone.
    const std::size_t shared = m_reply.stream ? m_reply.stream->size() : 0;
    if (m_next < m_reply.messages.size() + shared && m_reply.status.ok()) {
      const std::size_t index = m_next++;
      const std::string& message = index < m_reply.messages.size()
                                       ? m_reply.messages[index]
                                       : (*m_reply.stream)[index - m_reply.messages.size()];
      grpc::Slice slice(message.data(), message.size());
      m_out = grpc::ByteBuffer(&slice, 1);
      StartWrite(&m_out);
      return;
    }
    if (!m_reply.holdOpen) finish(m_reply.status);
  }

  void finish(const grpc::Status& status) {
    // OnCancel can run alongside the other callbacks and both may get here, but Finish may be
    // called only once.
    std::lock_guard lock(m_finishMutex);
    if (m_finished) return;
    m_finished = true;
    Finish(status);
  }

  GrpcTestServer* m_server;
  grpc::GenericCallbackServerContext* m_context;
  grpc::ByteBuffer m_in;
  grpc::ByteBuffer m_out;
  Reply m_reply;
  std::size_t m_next = 0;
  std::mutex m_finishMutex;
  bool m_finished = false;
};

class GrpcTestServer::Service final : public grpc::CallbackGenericService {
 public:
  explicit Service(GrpcTestServer* server) : m_server(server) {}

  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return new Reactor(m_server, context);
  }

 private:
  GrpcTestServer* m_server;
};

GrpcTestServer::GrpcTestServer(const std::string& chain, const std::string& key, Script script)
    : m_script(std::move(script)), m_service(std::make_unique<Service>(this)) {
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({testcerts::read(QString::fromStdString(key)).toStdString(),
                                    testcerts::read(QString::fromStdString(chain)).toStdString()});
  grpc::ServerBuilder builder;
  // Port 0 lets the system pick a free port, which is stored in m_port when the server starts.
  builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &m_port);
  builder.RegisterCallbackGenericService(m_service.get());
  m_server = builder.BuildAndStart();
  if (!m_server || m_port == 0) qFatal("test gRPC server did not start");
}

GrpcTestServer::~GrpcTestServer() {
  // Calls still open after one second, such as held ones, are cancelled so that Wait can return.
  m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
  m_server->Wait();
}

void GrpcTestServer::setScript(Script script) {
  std::lock_guard lock(m_mutex);
  m_script = std::move(script);
}

std::vector<GrpcTestServer::Call> GrpcTestServer::calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::vector<GrpcTestServer::Call> GrpcTestServer::calls(const std::string& method) const {
  std::vector<Call> matching;
  // calls() takes the lock and returns a copy; locking here as well would deadlock, as the mutex
  // is not recursive.
  for (const Call& call : calls()) {
    if (call.method == method) matching.push_back(call);
  }
  return matching;
}

int GrpcTestServer::cancelled() const {
  std::lock_guard lock(m_mutex);
  return m_cancelled;
}
